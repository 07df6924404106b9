/*
 * Checks velurion-cli's ddl command against the script that databaseDdl builds from readMetadata
 * of the same database. Each test gets a fixture database built from kSchema and computes the
 * expected bytes in process. It then runs the command, either through runInProcess (runCommand
 * with UTF-8 streams over byte buffers) or as the real executable at VELURION_CLI_PATH. The tests
 * cover output to standard output or to a file, replacing a file only with --force, leaving no
 * file and an intact database after each failure, the help text, and byte equality between the
 * in-process and real runs.
 */
#include "cli/DdlCommand.h"
#include "cli/CommandLine.h"
#include "database/Connection.h"
#include "metadata/DdlScript.h"
#include "metadata/MetadataReader.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"
#include "CommandRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Fixture schema with a domain, a table, an exception and a procedure. The table default and the
// exception message hold non-ASCII text, so the expected script covers several object kinds and
// needs correct UTF-8 output.
const QStringList kSchema = {
    QStringLiteral("CREATE DOMAIN D_KOD AS CHAR(3) NOT NULL"),
    QStringLiteral("CREATE TABLE ZEME (KOD D_KOD PRIMARY KEY, NAZEV VARCHAR(40) DEFAULT 'Žluťoučký kůň')"),
    QStringLiteral("CREATE EXCEPTION E_CHYBA 'Něco se pokazilo'"),
    QStringLiteral("CREATE PROCEDURE P_POCET RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM ZEME INTO :N; "
                   "SUSPEND; END"),
};

using Result = CommandRun;

using TestSupport::readFile;
using TestSupport::writeFile;

class DdlCommand : public ::testing::Test
{
protected:
    Result run(const QStringList &args) { return runInProcess(args); }

    // The expected output is computed from the live metadata, not stored as text. The check for
    // the non-ASCII default makes sure the script being compared against was not itself produced
    // with damaged encoding.
    QByteArray expectedScript()
    {
        const QByteArray script = databaseDdl(readMetadata(m_db.connection())).toUtf8();
        EXPECT_TRUE(script.contains("Žluťoučký kůň"));
        return script;
    }

    QString path(const QString &name) const { return m_db.folder() + QLatin1Char('/') + name; }

    // Each test gets its own database built from kSchema in its own folder. The folder listings
    // below rely on it holding test.fdb and nothing else the tests did not write.
    TestSupport::TempDatabase m_db{kSchema};
};

TEST_F(DdlCommand, WritesTheScriptToStandardOutputOrAFile)
{
    const QByteArray script = expectedScript();
    Result r = run({"ddl", m_db.path()});
    // With no file argument, the script goes byte for byte to standard output and nothing goes to
    // standard error.
    ASSERT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    EXPECT_EQ(r.out, script);
    EXPECT_TRUE(r.err.isEmpty());

    const QString out = path(QStringLiteral("metadata.sql"));
    // With a file argument, the same bytes go to the file and both standard streams stay empty.
    r = run({"ddl", m_db.path(), out});
    ASSERT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    EXPECT_EQ(readFile(out), script);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty());
}

TEST_F(DdlCommand, ReplacesAnExistingFileOnlyWithForce)
{
    const QByteArray script = expectedScript();
    const QString out = path(QStringLiteral("stary.sql"));
    // A run without --force must fail with kExitError, name --force in its message and leave the
    // old content untouched.
    writeFile(out, "puvodni obsah");
    Result r = run({"ddl", m_db.path(), out});
    EXPECT_EQ(r.code, kExitError);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("už existuje"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--force"));
    EXPECT_EQ(readFile(out), "puvodni obsah");

    // The option may stand anywhere, also before the command.
    for (const QStringList &args : {QStringList{"ddl", m_db.path(), out, "--force"},
                                    QStringList{"--force", "ddl", "--", m_db.path(), out}}) {
        // The file is rewritten before each variant, so the content check proves it was replaced.
        // The second variant puts --force before the command and uses "--" to end the options.
        writeFile(out, "puvodni obsah");
        r = run(args);
        ASSERT_EQ(r.code, kExitSuccess) << r.err.toStdString();
        EXPECT_EQ(readFile(out), script);
    }
    // Only the target file and the database remain, so replacing a file leaves no temporary or
    // backup file beside them.
    EXPECT_EQ(QDir(m_db.folder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"stary.sql", "test.fdb"}));
}

TEST_F(DdlCommand, FailuresWriteNothing)
{
    const QString out = path(QStringLiteral("novy.sql"));
    struct Case
    {
        QStringList args;
        int code;
        const char *message;
    };
    // Every case must fail and leave no novy.sql behind. Usage errors (kExitUsage) must also print
    // the --help hint and other errors (kExitError) must not, as checked at the comparison of the
    // two booleans below.
    const QList<Case> cases = {
        {{"ddl"}, kExitUsage, "Příkaz ddl má tvar: velurion-cli ddl DATABÁZE [SOUBOR] [--force]"},
        {{"ddl", m_db.path(), out, "navic"}, kExitUsage, "Příkaz ddl má tvar"},
        {{"ddl", m_db.path(), out, "--format", "sql"}, kExitUsage, "Příkaz ddl nemá přepínač --format."},
        {{"ddl", m_db.path(), "--rychle"}, kExitUsage, "Neznámý přepínač --rychle."},
        {{"ddl", path("chybi.fdb"), out}, kExitError, "Chyba připojení k databázi.\n"},
        {{"ddl", m_db.path(), path("neni/slozka.sql")}, kExitError, "Chyba: "},
        // Never over the database itself, not even with --force.
        {{"ddl", m_db.path(), m_db.path(), "--force"}, kExitError, "je sama databáze"},
    };
    for (const Case &c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // True exactly when the case expects kExitUsage, so a hint on a connection or file error
        // fails the test as much as a missing one.
        EXPECT_EQ(r.err.contains("velurion-cli --help"), c.code == kExitUsage) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(out)) << c.args.join(' ').toStdString();
    }
    // No file from any case remains beside the database, temporary ones included.
    EXPECT_EQ(QDir(m_db.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.fdb"});
    // The database is whole still.
    EXPECT_EQ(readMetadata(m_db.connection()).relations.size(), 1);
}

// Both the general help and help after the command name must show the ddl usage line and its
// example.
TEST_F(DdlCommand, HelpListsTheCommand)
{
    for (const QStringList &args : {QStringList{"--help"}, QStringList{"ddl", "--help"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.code, kExitSuccess);
        const QString text = QString::fromUtf8(r.out);
        EXPECT_TRUE(text.contains(QStringLiteral("  ddl DATABÁZE [SOUBOR] [--force]\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("Příklad: velurion-cli ddl data.fdb metadata.sql")));
        // Among the commands, before the options.
        EXPECT_LT(text.indexOf(QStringLiteral("  import DATABÁZE")),
                  text.indexOf(QStringLiteral("  ddl DATABÁZE")));
        // The ddl line must follow the import line and come before the options heading.
        EXPECT_LT(text.indexOf(QStringLiteral("  ddl DATABÁZE")), text.indexOf(QStringLiteral("Přepínače:")));
    }
}

TEST_F(DdlCommand, RealProgramWritesTheSameBytes)
{
    // Computed before the connection is closed, since expectedScript reads metadata through it.
    const QByteArray script = expectedScript();
    m_db.connection().close();
    const QString out = path(QStringLiteral("program.sql"));
    QProcess p;
    // The built executable writes to a file; the wait is bounded at 120000 ms so that a hung child
    // fails the test instead of blocking it.
    p.start(QStringLiteral(VELURION_CLI_PATH), {QStringLiteral("ddl"), m_db.path(), out});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), kExitSuccess) << p.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(out), script);

    p.start(QStringLiteral(VELURION_CLI_PATH), {QStringLiteral("ddl"), m_db.path()});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), kExitSuccess);
    // Without a file argument, the real program's standard output must equal the in-process script
    // byte for byte.
    EXPECT_EQ(p.readAllStandardOutput(), script);
}

} // namespace

int main(int argc, char **argv)
{
    // The tests run inside a QCoreApplication created before Google Test is initialised.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
