/*
 * Checks velurion-cli's run command, which executes an SQL script file against a database. Most
 * tests write a script beside a fixture database with table T and run the command in process, then
 * read the outputs and the rows of T. The tests that compare with isql-fb start both isql and the
 * real executable through runProcess on two fresh databases, then compare isql's catalogue listing
 * and query output of the two. The fixture sets Czech regional settings, so decimals and dates in
 * the output and in --param values use a comma and the day.month.year form. The cases cover
 * logging and numbering of statements, stopping at the first error with rollback, encodings,
 * refused NUL bytes and oversized statements, nested INPUT, parameters and transaction options.
 */
#include "cli/RunCommand.h"

#include "cli/CommandLine.h"
#include "database/Connection.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"
#include "CommandRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringEncoder>

namespace {

// A script as Firebird users keep them: domains, tables, a generator, a trigger and procedures
// between SET TERM lines, an execute block, inserts with terminators inside literals and
// comments, a rolled back part, a view and a comment.
const char kStoreScript[] = R"sql(/* Sklad: domény, tabulky, generátor, procedura, trigger, pohled. */
SET NAMES UTF8;
SET SQL DIALECT 3;

CREATE DOMAIN D_ID AS INTEGER NOT NULL;
CREATE DOMAIN D_NAZEV AS VARCHAR(40) CHARACTER SET UTF8 DEFAULT 'bez názvu';
CREATE DOMAIN D_CENA AS NUMERIC(10, 2) CHECK (VALUE >= 0);

CREATE TABLE KATEGORIE (
    ID D_ID PRIMARY KEY,
    NAZEV D_NAZEV
);

CREATE TABLE ZBOZI (
    ID D_ID PRIMARY KEY,
    KATEGORIE_ID INTEGER REFERENCES KATEGORIE (ID),
    NAZEV D_NAZEV,
    CENA D_CENA,
    POZNAMKA VARCHAR(100), -- may hold ';' and quotes
    ZMENENO TIMESTAMP
);

CREATE GENERATOR GEN_ZBOZI;
SET GENERATOR GEN_ZBOZI TO 100;

SET TERM ^ ;

CREATE TRIGGER ZBOZI_BI FOR ZBOZI ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID = 0) THEN
    NEW.ID = GEN_ID(GEN_ZBOZI, 1); -- numbered by the generator; not the end
  NEW.ZMENENO = '2024-01-02 03:04:05';
END^

CREATE PROCEDURE ZDRAZIT (KATEGORIE INTEGER, O NUMERIC(10, 2))
RETURNS (POCET INTEGER) AS
BEGIN
  UPDATE ZBOZI SET CENA = CENA + :O WHERE KATEGORIE_ID = :KATEGORIE;
  POCET = ROW_COUNT;
  SUSPEND;
END^

SET TERM ; ^

INSERT INTO KATEGORIE VALUES (1, 'Nářadí');
INSERT INTO KATEGORIE VALUES (2, 'Barvy; laky');
INSERT INTO KATEGORIE (ID) VALUES (3);
COMMIT;

INSERT INTO ZBOZI (ID, KATEGORIE_ID, NAZEV, CENA, POZNAMKA) VALUES (0, 1, 'Kladivo', 199.90, 'it''s /* not */ -- a comment');
INSERT INTO ZBOZI (ID, KATEGORIE_ID, NAZEV, CENA, POZNAMKA) VALUES (0, 1, 'Pilka', 249.50, q'{a;b}');
INSERT INTO ZBOZI (ID, KATEGORIE_ID, NAZEV, CENA) VALUES (0, 2, 'Žluťoučká barva', 89.00);
INSERT INTO ZBOZI (ID, KATEGORIE_ID, CENA) VALUES (7, 3, 0);
COMMIT;

INSERT INTO ZBOZI (ID, KATEGORIE_ID, NAZEV, CENA) VALUES (0, 2, 'Vrácené zpět', 1);
ROLLBACK;

SELECT POCET FROM ZDRAZIT(1, 10.05);
UPDATE ZBOZI SET POZNAMKA = 'tab' || ASCII_CHAR(9) || 'nový
řádek' WHERE ID = 7;

SET TERM !! ;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 3) DO
  BEGIN
    INSERT INTO ZBOZI (ID, KATEGORIE_ID, NAZEV, CENA) VALUES (0, 3, 'Šroub ' || :I, 1.5);
    I = I + 1;
  END
END!!
SET TERM ; !!

CREATE VIEW ZBOZI_V (NAZEV, KATEGORIE, CENA) AS
  SELECT Z.NAZEV, K.NAZEV, Z.CENA
  FROM ZBOZI Z JOIN KATEGORIE K ON K.ID = Z.KATEGORIE_ID;

COMMENT ON TABLE ZBOZI IS 'Zboží; na skladě';
SELECT NAZEV, KATEGORIE FROM ZBOZI_V ORDER BY NAZEV;
COMMIT;
)sql";

// Everything the script leaves, read by isql.
const char kDataQueries[] = "SET LIST ON;\n"
                            "SELECT * FROM KATEGORIE ORDER BY ID;\n"
                            "SELECT * FROM ZBOZI ORDER BY ID;\n"
                            "SELECT * FROM ZBOZI_V ORDER BY NAZEV;\n"
                            "SELECT GEN_ID(GEN_ZBOZI, 0) AS GENERATOR FROM RDB$DATABASE;\n";

// Exit code and UTF-8 decoded standard streams of one run, in process or as a child process.
struct Outcome
{
    int code = -1;
    QString out;
    QString err;
};

using TestSupport::writeFile;

// Starts a program with ISC_USER=SYSDBA added to the inherited environment, waits up to 300000 ms,
// and collects its exit code and output.
Outcome runProcess(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(300000)) << program.toStdString();
    Outcome o;
    // An abnormal exit such as a crash gives -1, so it never matches kExitSuccess or kExitError.
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

// Empty when isql-fb is not on PATH; the tests that need it assert on this first.
QString isqlPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
}

// isql's listing of the database, without the lines that name the file.
QString catalogue(const QString &database)
{
    // -x extracts the metadata as DDL and -ch UTF8 fixes the connection character set, so two
    // databases can be compared as text.
    const Outcome o =
        runProcess(isqlPath(), {QStringLiteral("-x"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    QStringList lines = o.out.split(QLatin1Char('\n'));
    // Lines naming the database file are dropped, because the two compared databases live at
    // different paths and would always differ there.
    lines.removeIf([&](const QString &line) { return line.contains(database); });
    return lines.join(QLatin1Char('\n'));
}

// Runs a query file through isql in quiet mode and returns its standard output. Any output on
// standard error fails the calling test, so a broken query cannot make two empty results look
// equal.
QString data(const QString &database, const QString &queries)
{
    const Outcome o =
        runProcess(isqlPath(), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"),
                                queries, database});
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    return o.out;
}

// Fixture with one table T (ID, NAME, PRICE, SOLD) in a fresh database. rows() reads it back as
// text, with "<null>" for NULL.
class RunCommand : public ::testing::Test
{
protected:
    // Czech settings make numbers print as 1234,5 and dates as 05.03.2024, and --param values are
    // parsed the same way.
    void SetUp() override { RegionalSettings::setCurrent(TestSupport::czech()); }

    QString path(const QString &name) const { return m_db.folder() + QLatin1Char('/') + name; }

    // Runs runCommand in the test's own process and decodes both byte buffers from UTF-8.
    Outcome run(const QStringList &args)
    {
        const CommandRun r = runInProcess(args);
        Outcome o;
        o.code = r.code;
        o.out = QString::fromUtf8(r.out);
        o.err = QString::fromUtf8(r.err);
        return o;
    }

    // Always writes script.sql beside the database and runs it. The error messages checked below
    // therefore name that path.
    Outcome runScript(const QByteArray &script)
    {
        writeFile(path(QStringLiteral("script.sql")), script);
        return run({QStringLiteral("run"), m_db.path(), path(QStringLiteral("script.sql"))});
    }

    QList<QStringList> rows(const QString &table) { return TestSupport::tableRows(m_db.connection(), table); }

    TestSupport::TempDatabase m_db{{QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, "
                                                   "NAME VARCHAR(40), PRICE NUMERIC(10, 2), SOLD DATE)")}};
};

// The whole store script must leave the same metadata and data whether isql or the real run
// command executes it. The run command must also print the select results and a log with one line
// per statement.
TEST_F(RunCommand, LeavesTheDatabaseAsIsqlLeavesIt)
{
    ASSERT_FALSE(isqlPath().isEmpty()) << "isql-fb is needed for this test and was not found on PATH";
    TestSupport::TempDatabase byIsql({}, QStringLiteral("isql.fdb"));
    TestSupport::TempDatabase byRun({}, QStringLiteral("run.fdb"));
    // Other processes open the files.
    byIsql.connection().close();
    // Both connections are closed so that the child processes open the files themselves.
    byRun.connection().close();
    const QString script = byIsql.folder() + QStringLiteral("/store.sql");
    const QString queries = byIsql.folder() + QStringLiteral("/data.sql");
    writeFile(script, kStoreScript);
    writeFile(queries, kDataQueries);

    const Outcome isql =
        runProcess(isqlPath(), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"),
                                script, byIsql.path()});
    ASSERT_EQ(isql.code, 0) << isql.err.toStdString();
    ASSERT_TRUE(isql.err.isEmpty()) << isql.err.toStdString();

    const Outcome run =
        runProcess(QStringLiteral(VELURION_CLI_PATH), {QStringLiteral("run"), byRun.path(), script});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // POCET is 2 because ZDRAZIT raises the two items of category 1 (Kladivo, Pilka). The view
    // then yields seven rows sorted by name, with "bez názvu" for names left to the domain
    // default.
    EXPECT_EQ(run.out, QStringLiteral("POCET\n2\n\n"
                                      "NAZEV\tKATEGORIE\n"
                                      "Kladivo\tNářadí\n"
                                      "Pilka\tNářadí\n"
                                      "bez názvu\tbez názvu\n"
                                      "Šroub 0\tbez názvu\n"
                                      "Šroub 1\tbez názvu\n"
                                      "Šroub 2\tbez názvu\n"
                                      "Žluťoučká barva\tBarvy; laky\n"));
    const QStringList log = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 34) << run.err.toStdString();
    EXPECT_EQ(log.at(0), QStringLiteral("Příkaz 1 (řádek 2): Soubor se čte ve znakové sadě UTF8."));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Příkaz 6 \\(řádek 9\\): \\d+ ms$")).match(log.at(5)).hasMatch())
        << log.at(5).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Příkaz 32 \\(řádek 80\\): \\d+ ms, načteno záznamů: 7$"))
                    .match(log.at(31))
                    .hasMatch())
        << log.at(31).toStdString();
    // The trigger's generator numbering and the committed inserts are counted as changed records,
    // one per INSERT.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Příkaz 14 \\(řádek 45\\): \\d+ ms, změněno záznamů: 1$"))
                    .match(log.at(13))
                    .hasMatch())
        << log.at(13).toStdString();
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Skript proběhl bez chyby (příkazů: 33,")));

    const QString expectedCatalogue = catalogue(byIsql.path());
    // Confirms that the extracted catalogue really contains the procedure and the trigger, so the
    // comparison below covers them.
    EXPECT_TRUE(expectedCatalogue.contains(QLatin1String("ALTER PROCEDURE ZDRAZIT")));
    EXPECT_TRUE(expectedCatalogue.contains(QLatin1String("CREATE TRIGGER ZBOZI_BI")));
    EXPECT_EQ(catalogue(byRun.path()), expectedCatalogue);
    const QString expectedData = data(byIsql.path(), queries);
    EXPECT_TRUE(expectedData.contains(QStringLiteral("Žluťoučká barva")));
    // The rolled back insert must not appear, while the non-ASCII name must, so the data
    // comparison cannot pass on two empty results.
    EXPECT_FALSE(expectedData.contains(QStringLiteral("Vrácené zpět")));
    EXPECT_EQ(data(byRun.path(), queries), expectedData);
}

TEST_F(RunCommand, StopsAtTheFirstErrorWithItsNumberLineAndMessage)
{
    const Outcome o = runScript("INSERT INTO T (ID, NAME) VALUES (1, 'a');\n"
                                "COMMIT;\n"
                                "INSERT INTO T (ID, NAME) VALUES (2, 'b');\n"
                                "\n"
                                "-- the duplicate\n"
                                "INSERT INTO T (ID, NAME)\n"
                                "  VALUES (1, 'again');\n"
                                "INSERT INTO T (ID, NAME) VALUES (3, 'c');\n");
    EXPECT_EQ(o.code, kExitError);
    EXPECT_TRUE(o.err.contains(QStringLiteral("Příkaz 3 (řádek 3): ")));
    EXPECT_FALSE(o.err.contains(QStringLiteral("Příkaz 4 (")));
    // Errors are reported with the statement number and the line where the statement begins, not
    // where it ends.
    EXPECT_TRUE(o.err.contains(QStringLiteral("Chyba v příkazu 4 (řádek 6):\n")));
    EXPECT_TRUE(o.err.contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint")))
        << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("Změny od posledního potvrzení byly vráceny zpět.")));
    EXPECT_TRUE(o.out.isEmpty());
    // Only the committed row 1 remains: row 2 was inserted after the last COMMIT and is rolled
    // back with the failure.
    EXPECT_EQ(rows(QStringLiteral("T")), (QList<QStringList>{{"1", "a", "<null>", "<null>"}}));
}

TEST_F(RunCommand, RecordsAreTabSeparatedFieldTexts)
{
    // The last DELETE has no terminator and still runs, leaving one row. The alias "A\tB" puts a
    // tab in a column name.
    const Outcome o =
        runScript("INSERT INTO T VALUES (1, 'tab' || ASCII_CHAR(9) || 'and' || ASCII_CHAR(13) || "
                  "ASCII_CHAR(10) || 'line \\ end', 1234.5, '2024-03-05');\n"
                  "INSERT INTO T (ID) VALUES (2);\n"
                  "SELECT ID, NAME, PRICE, SOLD AS \"A\tB\" FROM T ORDER BY ID;\n"
                  "SELECT COUNT(*) AS N FROM T WHERE ID > 5;\n"
                  "DELETE FROM T WHERE ID = 2");
    ASSERT_EQ(o.code, kExitSuccess) << o.err.toStdString();
    // Each result set is a header line and one line per record, and a blank line separates result
    // sets. Tab, CR, LF and backslash are written as \t, \r, \n and \\. NULL is an empty field.
    // The decimal and the date follow the Czech settings.
    EXPECT_EQ(o.out, QStringLiteral("ID\tNAME\tPRICE\tA\\tB\n"
                                    "1\ttab\\tand\\r\\nline \\\\ end\t1234,5\t05.03.2024\n"
                                    "2\t\t\t\n"
                                    "\n"
                                    "N\n"
                                    "0\n"));
    EXPECT_EQ(rows(QStringLiteral("T")).size(), 1);
}

TEST_F(RunCommand, ReadsUtf8WithOrWithoutMarkAndWindows1250)
{
    // Each case must store exactly this text, whatever bytes the script was written in.
    const QString text = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
    const QByteArray insert = "INSERT INTO T (ID, NAME) VALUES (1, '%1');";
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", QString::fromLatin1(insert).arg(text).toUtf8()},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + QString::fromLatin1(insert).arg(text).toUtf8()},
        {"Windows-1250",
         QByteArray(insert).replace("%1", "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl "
                                          "\xEF\xE1"
                                          "belsk\xE9 \xF3"
                                          "dy")},
    };
    for (const auto &c : cases) {
        m_db.exec({QStringLiteral("DELETE FROM T")});
        const Outcome o = runScript(c.bytes);
        ASSERT_EQ(o.code, kExitSuccess) << c.name << ": " << o.err.toStdString();
        // Reading a file that is not UTF-8 as Windows-1250 is said.
        const bool guessed = QByteArray(c.name) == "Windows-1250";
        EXPECT_EQ(o.err.startsWith(QStringLiteral("Poznámka: Soubor ") + path(QStringLiteral("script.sql")) +
                                   QStringLiteral(" není v kódování UTF-8; čte se jako Windows-1250.\n"
                                                  "Příkaz 1 (řádek 1): ")),
                  guessed)
            << c.name << ": " << o.err.toStdString();
        EXPECT_EQ(o.err.startsWith(QStringLiteral("Příkaz 1 (řádek 1): ")), !guessed) << c.name;
        EXPECT_EQ(rows(QStringLiteral("T")), (QList<QStringList>{{"1", text, "<null>", "<null>"}})) << c.name;
    }
}

TEST_F(RunCommand, WrongUsageAndAMissingFileTouchNoDatabase)
{
    // The database file does not exist, which tells whether the command got as far as connecting.
    const QString missing = path(QStringLiteral("chybi.fdb"));
    const QString script = path(QStringLiteral("script.sql"));
    writeFile(script, "INSERT INTO T (ID) VALUES (1);");
    // Each of these is a usage error reported before any connection is tried: missing arguments,
    // an extra argument, and an option run does not take.
    for (const QStringList &args :
         {QStringList{"run"}, QStringList{"run", missing}, QStringList{"run", missing, script, "navic"},
          QStringList{"run", missing, script, "--format", "csv"}}) {
        const Outcome o = run(args);
        EXPECT_EQ(o.code, kExitUsage) << args.join(' ').toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("velurion-cli --help"))) << o.err.toStdString();
        EXPECT_FALSE(o.err.contains(QStringLiteral("připojení")));
    }
    // A missing script file is reported before the missing database, so the script is checked
    // first.
    Outcome o = run({"run", missing, path(QStringLiteral("nic.sql"))});
    EXPECT_EQ(o.code, kExitError);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("Chyba: Soubor skriptu "))) << o.err.toStdString();
    o = run({"run", missing, script});
    EXPECT_EQ(o.code, kExitError);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("Chyba připojení k databázi.\n"))) << o.err.toStdString();
    // The fixture's own table stays empty: no case reached a database.
    EXPECT_TRUE(rows(QStringLiteral("T")).isEmpty());

    o = run({"--help"});
    EXPECT_TRUE(o.out.contains(QStringLiteral("Příklad: velurion-cli run ")));
}

TEST_F(RunCommand, TextTheEngineWouldEndEarlyIsRefusedBeforeAnythingRuns)
{
    // The engine ends a statement's text at a NUL: the DELETE would empty T.
    writeFile(path(QStringLiteral("inc.sql")), QByteArray("INSERT INTO T (ID) VALUES (9);\n-- x\0", 36));
    const struct
    {
        const char *name;
        QByteArray script;
        const char *file;
        const char *where;
    } cases[] = {
        {"in a statement",
         QByteArray("INSERT INTO T (ID) VALUES (1);\nCOMMIT;\nDELETE FROM T\0 WHERE ID = 1;\n", 68),
         "script.sql", "na řádku 3, ve sloupci 14"},
        {"in a comment", QByteArray("INSERT INTO T (ID) VALUES (1);\n/* \0 */\n", 39), "script.sql",
         "na řádku 2, ve sloupci 4"},
        {"after characters of UTF-8", QByteArray("INSERT INTO T (ID) VALUES (1);\r\n-- žluť\0\r\n", 44),
         "script.sql", "na řádku 2, ve sloupci 8"},
        {"in a file INPUT reads", "INSERT INTO T (ID) VALUES (1);\nINPUT 'inc.sql';\n", "inc.sql",
         "na řádku 2, ve sloupci 5"},
    };
    for (const auto &c : cases) {
        const Outcome o = runScript(c.script);
        EXPECT_EQ(o.code, kExitError) << c.name;
        EXPECT_TRUE(o.err.contains(QStringLiteral("znak NUL v souboru %1 %2")
                                       .arg(path(QString::fromUtf8(c.file)), QString::fromUtf8(c.where))))
            << c.name << ": " << o.err.toStdString();
        // The whole script, included files too, is checked before the first statement runs, so T
        // stays empty in every case.
        EXPECT_TRUE(o.err.endsWith(QStringLiteral("Nic se nespustilo.\n"))) << c.name;
        EXPECT_TRUE(rows(QStringLiteral("T")).isEmpty()) << c.name;
    }
}

TEST_F(RunCommand, AnEndlessScriptIsRefusedWithoutGrowing)
{
#ifdef Q_OS_UNIX
    // /dev/zero: NULs without end.
    Outcome o = runProcess(QStringLiteral(VELURION_CLI_PATH),
                           {QStringLiteral("run"), m_db.path(), QStringLiteral("/dev/zero")});
    EXPECT_EQ(o.code, kExitError) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("znak NUL v souboru /dev/zero na řádku 1, ve sloupci 1")))
        << o.err.toStdString();

    // A pipe whose one statement never ends: refused once it passes the engine's 10 MB.
    const QString fifo = path(QStringLiteral("pipe.sql"));
    // Without mkfifo the first half has still been checked before the skip.
    if (QProcess::execute(QStringLiteral("mkfifo"), {fifo}) != 0) {
        GTEST_SKIP() << "mkfifo cannot make a pipe here";
    }
    QProcess writer;
    // The writer opens one string literal and then streams 'a' characters without end, so the
    // statement never reaches its terminator.
    writer.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("{ printf \"INSERT INTO T (NAME) VALUES ('\"; yes "
                                                       "aaaaaaaaaaaaaaa | tr -d '\\n'; } > '%1'")
                                            .arg(fifo)});
    ASSERT_TRUE(writer.waitForStarted());
    o = runProcess(QStringLiteral(VELURION_CLI_PATH), {QStringLiteral("run"), m_db.path(), fifo});
    // The writer is stopped only after the command has returned, so the command must have given up
    // on its own.
    writer.kill();
    writer.waitForFinished();
    EXPECT_EQ(o.code, kExitError) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("Příkaz na řádku 1 souboru %1 je delší než 10 MB").arg(fifo)))
        << o.err.toStdString();
#else
    GTEST_SKIP() << "needs /dev/zero and named pipes";
#endif
}

TEST_F(RunCommand, AStatementPastTheEngineLimitIsRefusedNamingItsLine)
{
    QByteArray script = "INSERT INTO T (ID) VALUES (1);\n\nINSERT INTO T (ID, NAME) VALUES (2, '";
    script += QByteArray(11 * 1024 * 1024, 'a');
    script += "');\n";
    const Outcome o = runScript(script);
    EXPECT_EQ(o.code, kExitError);
    EXPECT_TRUE(o.err.contains(QStringLiteral("Příkaz na řádku 3 souboru %1 je delší než 10 MB")
                                   .arg(path(QStringLiteral("script.sql")))))
        << o.err.toStdString();
    EXPECT_TRUE(rows(QStringLiteral("T")).isEmpty());
}

TEST_F(RunCommand, MixedBytesAreReadOnlyAsTheScriptOrTheUserSays)
{
    // UTF-8 with one byte of Windows-1250 in a comment.
    const QByteArray body = "INSERT INTO T (ID, NAME) VALUES (1, 'Žluťoučký');\n"
                            "-- caf\xE9\n"
                            "INSERT INTO T (ID, NAME) VALUES (2, 'čaj');\n";
    const struct
    {
        const char *name;
        QByteArray script;
        QStringList options;
        const char *error; // empty: runs
        QStringList names;
    } cases[] = {
        {"nothing says how",
         body,
         {},
         "obsahuje text v UTF-8 i bajty, které znaky UTF-8 nejsou (první na řádku 2)",
         {}},
        {"SET NAMES UTF8 is not true",
         "SET NAMES UTF8;\n" + body,
         {},
         "nelze číst ve znakové sadě UTF8, kterou uvádí příkaz SET NAMES na jeho začátku: na řádku 3",
         {}},
        {"--charset NONE is read as UTF-8",
         body,
         {"--charset", "NONE"},
         "nelze číst ve znakové sadě NONE, kterou uvádí přepínač --charset: na řádku 2",
         {}},
        {"--charset UTF8 is not true",
         body,
         {"--charset", "UTF8"},
         "nelze číst ve znakové sadě UTF8, kterou uvádí přepínač --charset: na řádku 2",
         {}},
        {"SET NAMES WIN1250",
         "SET NAMES WIN1250;\n" + body,
         {},
         "",
         {QStringLiteral("Ĺ˝luĹĄouÄŤkĂ˝"), QStringLiteral("ÄŤaj")}},
        {"--charset WIN1250",
         body,
         {"--charset", "WIN1250"},
         "",
         {QStringLiteral("Ĺ˝luĹĄouÄŤkĂ˝"), QStringLiteral("ÄŤaj")}},
    };
    for (const auto &c : cases) {
        m_db.exec({QStringLiteral("DELETE FROM T")});
        writeFile(path(QStringLiteral("script.sql")), c.script);
        const Outcome o = run(
            QStringList{QStringLiteral("run"), m_db.path(), path(QStringLiteral("script.sql"))} + c.options);
        const QList<QStringList> stored = rows(QStringLiteral("T"));
        // A non-empty message marks a case that must be refused.
        if (*c.error) {
            EXPECT_EQ(o.code, kExitError) << c.name;
            EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.error))) << c.name << ": " << o.err.toStdString();
            EXPECT_TRUE(o.err.endsWith(QStringLiteral("Nic se nespustilo.\n"))) << c.name;
            EXPECT_TRUE(stored.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(o.code, kExitSuccess) << c.name << ": " << o.err.toStdString();
        ASSERT_EQ(stored.size(), 2) << c.name;
        EXPECT_EQ(stored.at(0).at(1), c.names.at(0)) << c.name;
        EXPECT_EQ(stored.at(1).at(1), c.names.at(1)) << c.name;
    }
}

TEST_F(RunCommand, BinaryValuesAreUpperCaseHexAsIsqlShowsThem)
{
    // Requires isql-fb to confirm that its hexadecimal form matches.
    ASSERT_FALSE(isqlPath().isEmpty()) << "isql-fb is needed for this test and was not found on PATH";
    // Row 2 holds NULLs and an empty OCTETS value, all expected as empty fields.
    m_db.exec(
        {QStringLiteral("CREATE TABLE B (ID INTEGER, BL BLOB SUB_TYPE BINARY, O VARCHAR(4) CHARACTER SET "
                        "OCTETS, C CHAR(3) CHARACTER SET OCTETS)"),
         QStringLiteral("INSERT INTO B VALUES (1, x'00FF10', x'00FF10', x'0A0D09')"),
         QStringLiteral("INSERT INTO B VALUES (2, NULL, x'', NULL)")});
    m_db.connection().close();
    const Outcome o = runScript("SELECT BL, O, C FROM B ORDER BY ID;");
    ASSERT_EQ(o.code, kExitSuccess) << o.err.toStdString();
    // Bytes 00 FF 10 and 0A 0D 09 print as upper-case hex, and the control bytes are not escaped
    // as text would be. Row 2 gives three empty fields.
    EXPECT_EQ(o.out, QStringLiteral("BL\tO\tC\n00FF10\t00FF10\t0A0D09\n\t\t\n"));
    // isql writes the same hexadecimal for the text columns (blobs it shows only by their ids).
    const QString queries = path(QStringLiteral("octets.sql"));
    writeFile(queries, "SET HEADING OFF;\nSELECT O, C FROM B WHERE ID = 1;\n");
    const QString byIsql = data(m_db.path(), queries);
    EXPECT_TRUE(byIsql.contains(QStringLiteral("00FF10"))) << byIsql.toStdString();
    EXPECT_TRUE(byIsql.contains(QStringLiteral("0A0D09"))) << byIsql.toStdString();
}

TEST_F(RunCommand, ScriptsInOtherSetsWithNestedInputLeaveWhatIsqlLeaves)
{
    ASSERT_FALSE(isqlPath().isEmpty()) << "isql-fb is needed for this test and was not found on PATH";
    // Each character set writes the same three-file script in its own bytes. isql and run must
    // then leave identical rows, including the NONE column that keeps the raw bytes.
    const struct
    {
        const char *charSet;
        QString text;
    } cases[] = {
        {"WIN1251", QStringLiteral("Начало; «конец»")},
        {"WIN1250", QStringLiteral("Příliš žluťoučký kůň")},
        {"UTF8", QStringLiteral("Žluť, Начало, 😀")},
    };
    for (const auto &c : cases) {
        const QString set = QString::fromLatin1(c.charSet);
        // Maps the Firebird set name to the codec name QStringEncoder knows.
        QStringEncoder encoder(set == QLatin1String("UTF8")      ? "UTF-8"
                               : set == QLatin1String("WIN1251") ? "windows-1251"
                                                                 : "windows-1250");
        auto bytes = [&](const QString &text) { return QByteArray(encoder.encode(text)); };
        TestSupport::TempDatabase byIsql({}, QStringLiteral("isql.fdb"));
        TestSupport::TempDatabase byRun({}, QStringLiteral("run.fdb"));
        byIsql.connection().close();
        byRun.connection().close();
        // The same scripts beside each database: main.sql, sub/one.sql, sub/two.sql.
        for (const QString &folder : {byIsql.folder(), byRun.folder()}) {
            // main.sql includes sub/one.sql, which includes two.sql by a path relative to its own
            // folder sub. Both INPUT forms, quoted and bare, are used.
            QDir(folder).mkpath(QStringLiteral("sub"));
            writeFile(folder + QStringLiteral("/main.sql"),
                      bytes(QStringLiteral("SET NAMES %1;\n"
                                           "CREATE TABLE R (ID INTEGER, U VARCHAR(40) CHARACTER SET UTF8, "
                                           "N VARCHAR(80) CHARACTER SET NONE);\n"
                                           "INSERT INTO R VALUES (1, '%2', '%2');\n"
                                           "INPUT 'sub/one.sql';\n"
                                           "INSERT INTO R VALUES (4, 'po %2', 'po %2');\n"
                                           "COMMIT;\n")
                                .arg(set, c.text)));
            // one.sql switches the terminator to ^ before its INPUT. two.sql ends by switching it
            // to !!, and back in one.sql the next insert ends with !!. A terminator change made in
            // an included file therefore stays in force for the including file.
            writeFile(folder + QStringLiteral("/sub/one.sql"),
                      bytes(QStringLiteral("-- %1\nINSERT INTO R VALUES (2, 'v %1', 'v %1');\n"
                                           "SET TERM ^ ;\n"
                                           "INPUT two.sql^\n"
                                           "INSERT INTO R VALUES (3, 'zpet %1', 'zpet %1')!!\n"
                                           "SET TERM ; !!\n")
                                .arg(c.text)));
            writeFile(folder + QStringLiteral("/sub/two.sql"),
                      bytes(QStringLiteral("EXECUTE BLOCK AS BEGIN INSERT INTO R VALUES (5, 'blok %1', 'blok "
                                           "%1'); END^\n"
                                           "SET TERM !! ^\n")
                                .arg(c.text)));
        }
        // isql takes SET NAMES at the connection it makes after it.
        const QString wrapper = byIsql.folder() + QStringLiteral("/wrapper.sql");
        // isql gets SET NAMES, then CONNECT, then the main script, so its connection uses the
        // script's set as the comment above notes.
        writeFile(wrapper, QStringLiteral("SET NAMES %1;\nCONNECT '%2';\nINPUT '%3';\n")
                               .arg(set, byIsql.path(), byIsql.folder() + QStringLiteral("/main.sql"))
                               .toUtf8());
        const Outcome isql = runProcess(isqlPath(), {QStringLiteral("-q"), QStringLiteral("-i"), wrapper});
        ASSERT_EQ(isql.code, 0) << c.charSet << ": " << isql.err.toStdString();
        ASSERT_TRUE(isql.err.isEmpty()) << c.charSet << ": " << isql.err.toStdString();

        const Outcome run =
            runProcess(QStringLiteral(VELURION_CLI_PATH),
                       {QStringLiteral("run"), byRun.path(), byRun.folder() + QStringLiteral("/main.sql")});
        ASSERT_EQ(run.code, 0) << c.charSet << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("Příkaz 1 (řádek 1): Soubor se čte ve znakové sadě %1.").arg(set)))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("Příkaz 5 (soubor %1/sub/one.sql, řádek 2): ").arg(byRun.folder())))
            << run.err.toStdString();

        const QString queries = byIsql.folder() + QStringLiteral("/data.sql");
        // OCTET_LENGTH of the NONE column compares the stored bytes, not only the text isql shows.
        writeFile(queries, "SET LIST ON;\nSELECT ID, U, N, OCTET_LENGTH(N) AS BYTES FROM R ORDER BY ID;\n");
        const QString expected = data(byIsql.path(), queries);
        // The rows from two.sql and from one.sql after it must exist, so the comparison covers the
        // whole include chain.
        EXPECT_TRUE(expected.contains(QStringLiteral("blok ") + c.text))
            << c.charSet << expected.toStdString();
        EXPECT_TRUE(expected.contains(QStringLiteral("zpet ") + c.text))
            << c.charSet << expected.toStdString();
        EXPECT_EQ(data(byRun.path(), queries), expected) << c.charSet;

        // --charset does what isql's -ch does.
        TestSupport::TempDatabase byOption({}, QStringLiteral("option.fdb"));
        byOption.connection().close();
        // The same main.sql, still with its own SET NAMES, is run with the set also given by
        // --charset. It must leave the same data.
        const Outcome option =
            runProcess(QStringLiteral(VELURION_CLI_PATH),
                       {QStringLiteral("run"), byOption.path(), byRun.folder() + QStringLiteral("/main.sql"),
                        QStringLiteral("--charset"), set});
        ASSERT_EQ(option.code, 0) << c.charSet << ": " << option.err.toStdString();
        EXPECT_EQ(data(byOption.path(), queries), expected) << c.charSet;
    }
}

TEST_F(RunCommand, InputNamesTheFileAndLineOfEveryProblem)
{
    const QString folder = m_db.folder();
    // Writes a script into the database folder, where the relative INPUT paths below are resolved.
    auto file = [&](const QString &name, const QByteArray &text) {
        writeFile(folder + QLatin1Char('/') + name, text);
    };
    // Seventeen files, each including the next: the top one and sixteen levels below it.
    for (int level = 0; level <= 17; ++level)
        file(QStringLiteral("l%1.sql").arg(level),
             level < 17 ? QStringLiteral("INPUT l%1.sql;\n").arg(level + 1).toUtf8()
                        : QByteArray("INSERT INTO T (ID) VALUES (17);\n"));
    // a.sql and b.sql include each other, so the second visit to a.sql is refused as a cycle.
    file(QStringLiteral("a.sql"), "INSERT INTO T (ID) VALUES (1);\nINPUT b.sql;\n");
    file(QStringLiteral("b.sql"), "INSERT INTO T (ID) VALUES (2);\n\nINPUT 'a.sql';\n");
    file(QStringLiteral("missing.sql"), "INSERT INTO T (ID) VALUES (1);\nINPUT 'nic.sql';\n");
    // bad.sql fails in its included file. The row it inserted first is rolled back with the
    // failure.
    file(QStringLiteral("bad.sql"), "INSERT INTO T (ID) VALUES (1);\nINPUT inc.sql;\n");
    file(QStringLiteral("inc.sql"), "INSERT INTO T (ID) VALUES (2);\nINSERT INTO NIC VALUES (3);\n");
    const struct
    {
        const char *script;
        int code;
        QString message;
        QList<QStringList> rows;
    } cases[] = {
        {"l1.sql",
         kExitSuccess,
         QStringLiteral("Skript proběhl bez chyby (příkazů: 17,"),
         {{"17", "<null>", "<null>", "<null>"}}},
        {"l0.sql",
         kExitError,
         QStringLiteral(
             "by byl vnořen hlouběji než do 16 úrovní (l0.sql → l1.sql → l2.sql → l3.sql → l4.sql → "
             "l5.sql → l6.sql → l7.sql → l8.sql → l9.sql → l10.sql → l11.sql → l12.sql → l13.sql → "
             "l14.sql → l15.sql → l16.sql → l17.sql)"),
         {}},
        {"a.sql",
         kExitError,
         QStringLiteral(
             "Soubor %1/a.sql, který vkládá příkaz INPUT v souboru %1/b.sql na řádku 3, se už čte: "
             "skript by vkládal sám sebe (a.sql → b.sql → a.sql).")
             .arg(folder),
         {}},
        {"missing.sql",
         kExitError,
         QStringLiteral("Soubor %1/nic.sql, který vkládá příkaz INPUT v souboru %1/missing.sql na řádku 2, "
                        "neexistuje.")
             .arg(folder),
         {}},
        {"bad.sql",
         kExitError,
         QStringLiteral("Chyba v příkazu 4 (soubor %1/inc.sql, řádek 2):\n").arg(folder),
         {}},
    };
    // Each case starts from an empty T, so the rows left show exactly what the case committed.
    for (const auto &c : cases) {
        m_db.exec({QStringLiteral("DELETE FROM T")});
        const Outcome o = run(
            {QStringLiteral("run"), m_db.path(), folder + QLatin1Char('/') + QString::fromUtf8(c.script)});
        EXPECT_EQ(o.code, c.code) << c.script << ": " << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(c.message)) << c.script << ": " << o.err.toStdString();
        EXPECT_EQ(rows(QStringLiteral("T")), c.rows) << c.script;
    }
    // The statements of an included file are numbered on and name it.
    const Outcome o = run({QStringLiteral("run"), m_db.path(), folder + QStringLiteral("/bad.sql")});
    // The INPUT itself is statement 2 of bad.sql. The included statements keep counting (3, 4) and
    // are labelled with the file they come from.
    EXPECT_TRUE(o.err.contains(QStringLiteral("Příkaz 2 (řádek 2): Čte se soubor %1/inc.sql.\n").arg(folder)))
        << o.err.toStdString();
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("Příkaz 3 \\(soubor %1/inc.sql, řádek 1\\): \\d+ ms, změněno záznamů: 1\n")
                        .arg(QRegularExpression::escape(folder)))
                    .match(o.err)
                    .hasMatch())
        << o.err.toStdString();
}

// --param binds values, never text; a missing or unknown one is a usage error naming it, before
// anything is connected. The transaction options reach the engine, as MON$TRANSACTIONS shows.
TEST_F(RunCommand, ParametersAndTransactionOptions)
{
    // The placeholders are bound from --param values. The MON$ query shows the options of the
    // transaction that runs the script.
    writeFile(path(QStringLiteral("script.sql")),
              "INSERT INTO T (ID, NAME, PRICE, SOLD) VALUES (:id, :name, :price, :sold);\n"
              "SELECT MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY FROM MON$TRANSACTIONS WHERE "
              "MON$TRANSACTION_ID = CURRENT_TRANSACTION;\n");
    const QString script = path(QStringLiteral("script.sql"));
    // Options accept both "--param value" and "--param=value". The name may carry a leading colon
    // or differ in case (NAME for :name). The value "1; DROP TABLE T" must be stored as plain
    // text.
    const QStringList params{"--param",     "id=7",    "--param=NAME=1; DROP TABLE T", "--param",
                             ":price=12,5", "--param", QStringLiteral("sold=1.3.2025")};
    const struct
    {
        QStringList options;
        const char *seen; // the record line of the transaction
    } cases[] = {
        {{}, "1\t-1\t0"}, // isql's: SNAPSHOT, WAIT, READ WRITE
        {{"--isolation", "read-committed", "--no-wait"}, "2\t0\t0"},
        {{"--isolation=table-stability", "--lock-timeout", "3"}, "0\t3\t0"},
        {{"--isolation", "read-committed-no-rec"}, "3\t-1\t0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        m_db.exec({QStringLiteral("DELETE FROM T")});
        const Outcome o = run(QStringList{"run", m_db.path(), script} + params + c.options);
        ASSERT_EQ(o.code, kExitSuccess) << o.err.toStdString();
        EXPECT_TRUE(o.out.endsWith(QString::fromLatin1(c.seen) + QLatin1Char('\n'))) << o.out.toStdString();
        // The price and date values were parsed with the Czech decimal comma and date form, and
        // the name was stored literally, so the DROP in it never ran.
        EXPECT_EQ(rows(QStringLiteral("T")),
                  (QList<QStringList>{{"7", "1; DROP TABLE T", "12,5", "01.03.2025"}}));
    }
    // Read only: the insert is refused by the engine.
    Outcome o = run(QStringList{"run", m_db.path(), script, "--read-only"} + params);
    EXPECT_EQ(o.code, kExitError);
    EXPECT_TRUE(o.err.contains(QStringLiteral("read-only"))) << o.err.toStdString();

    const struct
    {
        QStringList args;
        const char *error;
    } wrong[] = {
        {QStringList{"run", m_db.path(), script} + params.mid(0, 5), "Chybí hodnota parametru :sold"},
        {QStringList{"run", m_db.path(), script} + params + QStringList{"--param", "x=1"},
         "Parametr x se v příkazech nevyskytuje."},
        {QStringList{"run", m_db.path(), script, "--param", "id"}, "Přepínač --param má tvar"},
        {QStringList{"run", m_db.path(), script, "--isolation", "serializable"},
         "Neznámá izolace serializable"},
        {QStringList{"run", m_db.path(), script, "--no-wait", "--lock-timeout", "2"}, "se vylučují"},
        {QStringList{"export", m_db.path(), "SELECT * FROM T WHERE ID = :id", path("x.csv"), "--format",
                     "csv"},
         "Chybí hodnota parametru :id"},
        {QStringList{"export", m_db.path(), "SELECT * FROM T", path("x.csv"), "--format", "csv", "--no-wait"},
         "patří jen k příkazu run"},
    };
    for (const auto &w : wrong) {
        SCOPED_TRACE(w.args.join(' ').toStdString());
        o = run(w.args);
        EXPECT_EQ(o.code, kExitUsage);
        EXPECT_TRUE(o.err.contains(QString::fromUtf8(w.error))) << o.err.toStdString();
    }
    // export binds the same way.
    o = run({"export", m_db.path(), "SELECT NAME FROM T WHERE ID = :id AND NAME = :n", path("x.csv"),
             "--format", "csv", "--param", "id=7", "--param", "n=1; DROP TABLE T"});
    ASSERT_EQ(o.code, kExitSuccess) << o.err.toStdString();
    QFile csv(path("x.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(csv.readAll()).contains(QStringLiteral("1; DROP TABLE T")));
    EXPECT_EQ(rows(QStringLiteral("T")).size(), 1);
}

TEST(EscapeField, BackslashTabAndLineBreaks)
{
    // Backslash is doubled first in effect, so "\\e" becomes "\\\\e" and cannot be confused with
    // an escaped tab or line break. Other characters, non-ASCII included, pass unchanged.
    EXPECT_EQ(escapeField(QStringLiteral("a\tb\nc\rd\\e")), QStringLiteral("a\\tb\\nc\\rd\\\\e"));
    EXPECT_EQ(escapeField(QStringLiteral("žádné")), QStringLiteral("žádné"));
}

} // namespace

int main(int argc, char **argv)
{
    // The tests run inside a QCoreApplication created before Google Test is initialised.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
