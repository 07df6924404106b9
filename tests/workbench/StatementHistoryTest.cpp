// The statement history's file: per database the newest 500, newest first, a filter, a new
// process reading what an old one wrote, and a damaged file.
#include "workbench/StatementHistory.h"

#include "database/Error.h"
#include "support/QtPrinting.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Entries are grouped by this exact database string. The second key has the server and port form,
// so the two keys never match each other.
const QString kKnihovna = QStringLiteral("/data/knihovna.fdb");
const QString kSklad = QStringLiteral("server/3051:/srv/sklad.fdb");

class StatementHistoryTest : public ::testing::Test
{
protected:
    // The history file sits in the per-test temporary folder under the name the class itself
    // chooses.
    QString path() const { return m_dir.filePath(StatementHistory::fileName()); }
    // The fixed start carries milliseconds, so the round trip through the file can be checked to
    // the millisecond.
    QDateTime at(int second) const { return m_start.addSecs(second); }

    // texts keeps the order of the entries, so the comparisons below also check newest-first
    // order.
    QStringList texts(const QList<StatementHistory::Entry> &entries)
    {
        QStringList list;
        for (const StatementHistory::Entry &e : entries)
            list << e.sql;
        return list;
    }

    // Writing raw bytes imitates a file left by another process. A failed ASSERT here returns only
    // from this helper, and the test goes on.
    void writeFile(const QByteArray &bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // QTemporaryDir removes the folder and the file when each test ends.
    QTemporaryDir m_dir;
    const QDateTime m_start = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589));
};

TEST_F(StatementHistoryTest, KeepsTheNewest500OfEachDatabaseNewestFirst)
{
    StatementHistory history(path());
    // 501 appends is one more than the 500 kept for a database, so exactly the oldest, "select 0",
    // must go.
    for (int i = 0; i < 501; ++i)
        ASSERT_TRUE(history.append(kKnihovna, QStringLiteral("select %1 from rdb$database").arg(i), at(i)));
    // The other database's entries get later times (600 and up), so they are the newest of all.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(history.append(kSklad, QStringLiteral("select 'sklad %1' from rdb$database").arg(i),
                                   at(600 + i)));

    // A new reader of the file, as after a restart.
    const QList<StatementHistory::Entry> all = StatementHistory(path()).entries();
    // 503 is the 500 kept for the first database plus 3 for the second, already trimmed when a new
    // reader loads the file.
    ASSERT_EQ(all.size(), 503);
    EXPECT_EQ(all.first().sql, QStringLiteral("select 'sklad 2' from rdb$database"));
    EXPECT_EQ(all.first().database, kSklad);
    // Equality of QDateTime here covers both the milliseconds and the time zone after the reload.
    EXPECT_EQ(all.first().time, at(602)) << "milliseconds and the local time survive";
    // Entries come back in descending time order, whichever database they belong to.
    for (int i = 1; i < all.size(); ++i)
        ASSERT_GE(all.at(i - 1).time, all.at(i).time) << i;

    // An empty filter with a database key selects only that database's entries.
    const QList<StatementHistory::Entry> knihovna = StatementHistory::filtered(all, QString(), kKnihovna);
    ASSERT_EQ(knihovna.size(), StatementHistory::kPerDatabase);
    EXPECT_EQ(knihovna.first().sql, QStringLiteral("select 500 from rdb$database"));
    EXPECT_EQ(knihovna.last().sql, QStringLiteral("select 1 from rdb$database")) << "the oldest went";
    EXPECT_EQ(StatementHistory::filtered(all, QString(), kSklad).size(), 3);

    // The file is plain JSON, a line for each statement.
    QProcess python;
    // An outside JSON reader checks the format. It needs python3 on the path, and waitForFinished
    // returns false if the program never started.
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json,sys\n"
                        "rows=[json.loads(l) for l in open(sys.argv[1],encoding='utf-8')]\n"
                        "print(len(rows), sorted(rows[-1].keys()), rows[-1]['sql'], rows[-1]['time'])"),
         path()});
    ASSERT_TRUE(python.waitForFinished());
    // On disk the last row is the newest entry, the reverse of entries(), and its time is written
    // in UTC ISO form with milliseconds, as built from at(602) here.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("503 ['database', 'sql', 'time'] select 'sklad 2' from rdb$database ") +
                  at(602).toUTC().toString(Qt::ISODateWithMs));
}

TEST_F(StatementHistoryTest, SameTextMovesUpAndWhatIsNotKept)
{
    StatementHistory history(path());
    // The same text for the same database is appended again at(4). Instead of a second copy, the
    // existing entry moves to the top.
    history.append(kKnihovna, QStringLiteral("select 1 from rdb$database"), at(1));
    history.append(kKnihovna, QStringLiteral("select 2 from rdb$database"), at(2));
    // The identical text for the other database is kept as an entry of its own.
    history.append(kSklad, QStringLiteral("select 1 from rdb$database"), at(3));
    history.append(kKnihovna, QStringLiteral("select 1 from rdb$database"), at(4));
    EXPECT_EQ(texts(StatementHistory::filtered(history.entries(), QString(), kKnihovna)),
              (QStringList{"select 1 from rdb$database", "select 2 from rdb$database"}));
    EXPECT_EQ(history.entries().size(), 3) << "the same text of another database is its own";

    // The cases refused are whitespace only, statements that set a user's password, a statement
    // carrying external credentials, and text just over kMaxLength.
    const QString notKept[] = {
        QStringLiteral("  \r\n "),
        QStringLiteral("create user NOVAK password 'tajne'"),
        QStringLiteral("alter user NOVAK set Password  'tajne'"),
        QStringLiteral("execute block as begin execute statement 'select 1 from rdb$database' on external "
                       "'db' as user 'SYSDBA' password 'masterkey'; end"),
        QString(StatementHistory::kMaxLength + 1, QLatin1Char('x')),
    };
    // A refused statement makes append return false rather than throw, and the file must stay
    // unchanged.
    for (const QString &sql : notKept)
        EXPECT_FALSE(history.append(kKnihovna, sql, at(5))) << sql.left(60).toStdString();
    EXPECT_EQ(history.entries().size(), 3);
    // The password text from the refused statements must not appear anywhere in the file.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("tajne"));
}

TEST_F(StatementHistoryTest, FilterTakesEveryWordInAnyCase)
{
    StatementHistory history(path());
    history.append(kKnihovna, QStringLiteral("select NAZEV from KNIHY where ID = 1"), at(1));
    history.append(kKnihovna, QStringLiteral("update KNIHY set NAZEV = 'Babička'"), at(2));
    history.append(kSklad, QStringLiteral("select * from ZBOZI"), at(3));
    const QList<StatementHistory::Entry> all = history.entries();
    // A filter is split at whitespace, and every word must occur in the statement in any case,
    // non-ASCII letters included (BABIČKA finds Babička). A database key narrows the search
    // further, and the results keep newest-first order.
    const struct
    {
        const char *filter;
        const QString database;
        QStringList found;
    } cases[] = {
        {"",
         QString(),
         {"select * from ZBOZI", "update KNIHY set NAZEV = 'Babička'",
          "select NAZEV from KNIHY where ID = 1"}},
        {"knihy", QString(), {"update KNIHY set NAZEV = 'Babička'", "select NAZEV from KNIHY where ID = 1"}},
        {"  nazev   SELECT ", QString(), {"select NAZEV from KNIHY where ID = 1"}},
        {"BABIČKA", QString(), {"update KNIHY set NAZEV = 'Babička'"}},
        {"select", kSklad, {"select * from ZBOZI"}},
        {"zbozi", kKnihovna, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts(StatementHistory::filtered(all, QString::fromUtf8(c.filter), c.database)), c.found)
            << c.filter;
}

TEST_F(StatementHistoryTest, DamagedLinesAreSkippedAndDroppedAtTheNextChange)
{
    // This is the only line in the written file that is a whole entry.
    const QByteArray good =
        R"({"time":"2025-03-14T08:00:00.000Z","database":"/data/knihovna.fdb","sql":"select 1 from rdb$database"})";
    // Around the good line sit garbage, a cut-off entry, a line with a time that does not parse
    // and a JSON array, none of which is an entry.
    writeFile(
        "garbage\n" + good + "\n{\"time\":\"2025-03-14T08:00:01.000Z\",\"database\":\"x\",\"sql\":\"sel" +
        "\n\x00\xff\xfe binary\n{\"time\":\"not a time\",\"database\":\"x\",\"sql\":\"select 2\"}\n[1,2]\n");
    StatementHistory history(path());
    QList<StatementHistory::Entry> entries = history.entries();
    // Reading skips every damaged line without throwing.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().sql, QStringLiteral("select 1 from rdb$database"));

    // The first change rewrites the file, and only valid entries survive it.
    ASSERT_TRUE(history.append(kKnihovna, QStringLiteral("select 3 from rdb$database"), at(0)));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting at '\n' gives three parts for two lines ending in a newline, the last part being
    // empty.
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the end
    // The entry is compared as parsed JSON, so a rewrite may change the order of keys and the
    // spacing.
    EXPECT_EQ(QJsonDocument::fromJson(lines.at(0)), QJsonDocument::fromJson(good));
    EXPECT_TRUE(lines.at(2).isEmpty());
    EXPECT_EQ(history.entries().size(), 2);
}

TEST_F(StatementHistoryTest, FileThatCannotBeReadIsNeverReplaced)
{
    // A folder at the file's path makes the history unreadable as a file.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(StatementHistory::fileName()));
    StatementHistory history(path());
    // An unreadable file raises FileError instead of reading as an empty history.
    EXPECT_THROW(history.entries(), FileError);
    // append has to throw too, because writing a fresh file would replace what could not be read.
    try {
        history.append(kKnihovna, QStringLiteral("select 1 from rdb$database"), at(0));
        ADD_FAILURE() << "no error";
    } catch (const FileError &e) {
        // The message begins with the fixed prefix that ends in a quotation mark, ahead of the
        // quoted path.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Historii příkazů \"")))
            << e.message().toStdString();
    }
    // The folder is still there, untouched by the failed append.
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(StatementHistoryTest, BesideTheSettingsOrInTheUsersDataFolder)
{
    // Test mode points QStandardPaths at test locations, so the user's real data folder is left
    // alone.
    QStandardPaths::setTestModeEnabled(true);
    // When the given settings folder exists, the history file goes inside it.
    EXPECT_EQ(StatementHistory::defaultPath(m_dir.path()), path());
    // For a folder that does not exist, the path falls back to AppDataLocation.
    const QString elsewhere = StatementHistory::defaultPath(m_dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(QFileInfo(elsewhere).absolutePath(),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    EXPECT_EQ(QFileInfo(elsewhere).fileName(), StatementHistory::fileName());
    // The fallback folder is created, so a later append can write there.
    EXPECT_TRUE(QFileInfo(QFileInfo(elsewhere).absolutePath()).isDir());
}

TEST_F(StatementHistoryTest, TwoProcessesAppendingAtOnceKeepEveryEntry)
{
    // One entry is present before both helpers start, which is where the extra 1 in 2001 comes
    // from.
    StatementHistory(path()).append(kKnihovna, QStringLiteral("select 'before' from rdb$database"), at(0));
    QProcess first;
    QProcess second;
    // HISTORY_APPENDER is the helper program; its arguments are the file, a name used in the
    // statements, and how many statements to append.
    first.start(QStringLiteral(HISTORY_APPENDER), {path(), QStringLiteral("a"), QStringLiteral("1000")});
    second.start(QStringLiteral(HISTORY_APPENDER), {path(), QStringLiteral("b"), QStringLiteral("1000")});
    // Each helper has two minutes to finish its 1000 appends.
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    // Four databases of 250 statements from each: nothing is over the limit, nothing may be lost.
    const QList<StatementHistory::Entry> all = StatementHistory(path()).entries();
    // 2001 is the 1 earlier entry plus 1000 from each helper. The per-database limit is never
    // reached, so any shortfall means an append was lost.
    ASSERT_EQ(all.size(), 2001);
    QSet<QString> texts;
    for (const StatementHistory::Entry &e : all)
        texts.insert(e.sql);
    // Every text of both helpers is looked for by name, so a single lost or overwritten entry
    // shows which one.
    for (const char *name : {"a", "b"}) {
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(texts.contains(
                QStringLiteral("select '%1-%2' from rdb$database").arg(QLatin1String(name)).arg(i)))
                << name << i;
    }
    // Each line whole: trimming and appending never cut into each other.
    StatementHistory(path()).trim();
    // After a trim the newline count must still equal the entry count, and a torn or merged line
    // would change it.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count('\n'), 2001);
}

TEST_F(StatementHistoryTest, FullDiskLosesNothingThatWasThere)
{
    SmallDisk disk(64);
    // The test is skipped, with the reason, where the small disk cannot be set up.
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString file = disk.filePath(StatementHistory::fileName());
    StatementHistory history(file);
    // Twenty short entries still fit before the disk is filled.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(history.append(kKnihovna, QStringLiteral("select %1 from rdb$database").arg(i), at(i)));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are kept as a snapshot to compare after the failures.
    const QByteArray before = f.readAll();
    f.close();
    disk.fill();

    // A long statement does not fit: an error that says so, and the file as it was, to the byte.
    const QString big = QStringLiteral("select '%1' from rdb$database").arg(QString(30000, QLatin1Char('x')));
    try {
        history.append(kKnihovna, big, at(100));
        ADD_FAILURE() << "a full disk went unnoticed";
    } catch (const FileError &e) {
        // The error must say that space ran out, through its fixed message prefix.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Na disku není dost místa pro historii příkazů")))
            << e.message().toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The failed append must leave the file identical to the byte, not shortened or half written.
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // A trim that cannot write its copy leaves the file whole too.
    EXPECT_THROW(StatementHistory(file).trim(), FileError);
    // A trim writes a copy first, and when the copy cannot be written the original stays as it
    // was.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // A fresh reader still finds all 20 entries.
    EXPECT_EQ(StatementHistory(file).entries().size(), 20);
}

TEST_F(StatementHistoryTest, IsReadableByItsOwnerOnly)
{
    // The mask holds every permission bit except read and write for the owner, so any group or
    // other bit left on the file shows up below.
    const auto others = ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    StatementHistory history(path());
    ASSERT_TRUE(history.append(kKnihovna, QStringLiteral("select 1 from rdb$database"), at(0)));
    // A newly created file carries no permission for group or others.
    EXPECT_EQ(QFile::permissions(path()) & others, QFileDevice::Permissions());

    // A file an older version left readable by everyone becomes private at the next trim.
    ASSERT_TRUE(
        QFile::setPermissions(path(), QFile::permissions(path()) | QFile::ReadOther | QFile::ReadGroup));
    // Before this trim the file is readable by group and others.
    history.trim();
    // The trim takes those permissions away again.
    EXPECT_EQ(QFile::permissions(path()) & others, QFileDevice::Permissions());
    // The trim keeps the single entry.
    EXPECT_EQ(history.entries().size(), 1);
}

} // namespace
