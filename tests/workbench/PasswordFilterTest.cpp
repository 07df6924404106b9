// Statements that give a password are never kept, whatever literal form carries it.
#include "workbench/PasswordFilter.h"
#include "workbench/StatementHistory.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Each case pairs a statement with whether mentionsPassword must find a password in it. The word
// counts only as a keyword outside string literals, quoted names and comments, and only as a whole
// word, which is why the PASSWORDS case is false. After the keyword, any literal form counts: an
// introducer, a q-quoted or hex literal, or a comment in between.
TEST(PasswordFilter, EveryLiteralFormAfterPassword)
{
    const struct
    {
        const char *sql;
        bool password;
    } cases[] = {
        // Each form Firebird 3 accepts in CREATE and ALTER USER.
        {"create user NOVAK password 'tajne'", true},
        {"CREATE USER NOVAK PASSWORD q'{tajne}'", true},
        {"create user NOVAK password Q'#taj'ne#'", true},
        {"create user NOVAK password _UTF8 'tajne'", true},
        {"create user NOVAK password _UTF8'tajne'", true},
        {"create user NOVAK password x'74616A6E65'", true},
        {"create user NOVAK password /* c */ 'tajne'", true},
        {"create user NOVAK password -- c\n'tajne'", true},
        {"alter user NOVAK set\r\nPassword\t'tajne'", true},
        {"execute statement 'x' on external 'db' as user 'U' password 'p'", true},
        // The word only in a literal, a quoted name or a comment gives nothing.
        {"select 'password' from rdb$database", false},
        {"select q'{password 'x'}' from rdb$database", false},
        {"select \"PASSWORD\" from T", false},
        {"select 1 from T -- password 'x'", false},
        {"select 1 /* password 'x' */ from T", false},
        {"select PASSWORDS from T", false},
    };
    // The statement is printed with any mismatch, so the failing case can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(mentionsPassword(QString::fromUtf8(c.sql)), c.password) << c.sql;
}

TEST(PasswordFilter, TheHistoryFileNeverHoldsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A new temporary directory gives each run an empty history file.
    StatementHistory history(dir.filePath(StatementHistory::fileName()));
    const QDateTime now = QDateTime::currentDateTime();
    // An ordinary statement is kept and append returns true, so the file exists when it is read
    // below.
    EXPECT_TRUE(history.append(QStringLiteral("db"), QStringLiteral("select 1 from rdb$database"), now));
    // Every password statement, one per literal form, must be refused with false.
    for (const char *sql :
         {"CREATE USER NOVAK PASSWORD q'{tajne1}'", "create user N password x'74616A6E6532'",
          "create user N password _UTF8 'tajne3'", "create user N password /* c */ 'tajne4'"})
        EXPECT_FALSE(history.append(QStringLiteral("db"), QString::fromUtf8(sql), now)) << sql;
    QFile f(history.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file is searched as bytes, so neither the plain secrets nor their hex form may
    // appear anywhere in it.
    const QByteArray kept = f.readAll();
    EXPECT_FALSE(kept.contains("tajne")) << kept.toStdString();
    EXPECT_FALSE(kept.contains("74616A6E65")) << kept.toStdString();
}

} // namespace
