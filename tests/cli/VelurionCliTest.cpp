/*
 * Tests the velurion-cli command-line program against a temporary Firebird database. Each case
 * runs a command either in this process through runInProcess, or as the real program in a child
 * process via VELURION_CLI_PATH. It then checks the exit code, standard output and error, and the
 * files written against what the library's own export, structure and import code produces from the
 * same data. The VelurionCli fixture owns the database built from kSchema and sets the Czech
 * regional settings before every test. runProgram closes the fixture's connection while the child
 * runs and reopens it afterwards. The cases treat exit code 0 as success, 1 as a failure while
 * working and 2 as a refused command line.
 */
#include "cli/CommandLine.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/Struktura.h"
#include "database/Transaction.h"
#include "export/ExportFormats.h"
#include "export/ExportHTML.h"
#include "support/FirebirdServer.h"
#include "support/QtPrinting.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"
#include "CommandRun.h"

#include <gtest/gtest.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Row 1 carries diacritics, a date, a timestamp and a CR LF inside a text blob. Row 2 carries
// characters the CSV, XML and HTML writers must escape (pipe, quotes, ampersand, angle brackets),
// a negative number and NULLs. Row 3 has only an ID. PRAZDNA stays empty for the empty-result and
// import cases. The NAZEV default is the text StructureIsTheTabulkyTextWithCrLf asserts on.
const QStringList kSchema = {
    QStringLiteral(
        "CREATE TABLE KNIHY (ID INTEGER NOT NULL PRIMARY KEY, NAZEV VARCHAR(40) DEFAULT "
        "'Žluťoučký kůň', CENA NUMERIC(10,2), VYDANO DATE, ZMENA TIMESTAMP, POZNAMKA BLOB SUB_TYPE TEXT)"),
    QStringLiteral("CREATE TABLE PRAZDNA (ID INTEGER, KOD CHAR(3) NOT NULL)"),
    QStringLiteral("INSERT INTO KNIHY VALUES (1, 'Babička', 249.90, '1855-05-01', '2024-03-05 14:07:09', "
                   "'řádek 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'řádek 2')"),
    QStringLiteral("INSERT INTO KNIHY VALUES (2, 'A | \"B\" & <C>', -0.5, NULL, NULL, NULL)"),
    QStringLiteral("INSERT INTO KNIHY (ID) VALUES (3)"),
};

// Ordered by ID so the program's export and expectedExport list the rows in the same order and can
// be compared byte for byte.
const QString kSelect = QStringLiteral("SELECT * FROM KNIHY ORDER BY ID");

using Result = CommandRun;

using TestSupport::readFile;
using TestSupport::writeFile;

// Every test gets a fresh database from kSchema through m_db, so rows changed by one test never
// reach another.
class VelurionCli : public ::testing::Test
{
protected:
    // In-process runs and the expected files then share the same date and number formats;
    // RealProgramWritesStructureBytesAndExports replaces these settings with the environment's
    // own.
    void SetUp() override { RegionalSettings::setCurrent(TestSupport::czech()); }

    // Runs the command line inside this process while the fixture's connection stays open, unlike
    // runProgram, which hands the file to a child.
    Result run(const QStringList &args) { return runInProcess(args); }

    // The real program, in its own process; the file must not be attached here meanwhile.
    Result runProgram(const QStringList &args,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        // The child is started only after the close, and the reopen follows on every path because
        // the timeout uses EXPECT rather than ASSERT; a hung child fails the test but still leaves
        // the connection open again.
        m_db.connection().close();
        QProcess p;
        p.setProcessEnvironment(environment);
        p.start(QStringLiteral(VELURION_CLI_PATH), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        Result v;
        // A crashed or killed child reports -1 rather than an exit code, so a test expecting 0 or
        // 1 fails on it.
        v.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        v.out = p.readAllStandardOutput();
        v.err = p.readAllStandardError();
        m_db.connection().open();
        return v;
    }

    // All output and input files live in the database's own temporary folder, which the database
    // removes with itself.
    QString path(const QString &name) const { return m_db.folder() + QLatin1Char('/') + name; }

    // What the window's export writes, into a file of the same name elsewhere (the name gives the SQL
    // table name).
    QByteArray expectedExport(const QString &format, const QString &sql, const QString &file)
    {
        // An unknown format name fails the test and returns an empty array, so the comparison that
        // follows fails too instead of crashing on a null pointer.
        const ExportFormat *f = findExportFormat(format);
        EXPECT_TRUE(f) << format.toStdString();
        if (!f)
            return QByteArray();
        Query q(m_db.connection());
        q.setSql(sql);
        q.open();
        QTemporaryDir dir;
        // The base name is kept because the SQL writers take the table name from the file name:
        // for "vysledek dat.txt" the copy is "<tmp>/vysledek dat.txt", so both scripts name the
        // same table.
        const QString copy = dir.filePath(QFileInfo(file).fileName());
        ExportOptions options;
        // The fixed stamp puts a known line into the HTML reference, which withoutStamp can then
        // locate.
        options.stamp = kStamp;
        f->save(q, copy, options);
        q.close();
        // Ends the transaction the query ran in, so it does not stay open on the fixture's
        // connection while the next command reads or writes the database.
        m_db.connection().transaction().commit();
        return readFile(copy);
    }

    // NULL fields come back as "<null>" and numbers and dates as text in the current regional
    // settings, as the import tests' expected rows show.
    QList<QStringList> rows(const QString &table) { return TestSupport::tableRows(m_db.connection(), table); }

    // The structure text the program is expected to print: each line of TextTabulek followed by CR
    // LF, the last line included.
    QByteArray expectedStructure()
    {
        Connection &c = m_db.connection();
        QByteArray text;
        for (const QString &line : TextTabulek(c, m_db.path(), tableNames(c)))
            text += line.toUtf8() + "\r\n";
        // Commits the read transaction TextTabulek used, for the same reason as in expectedExport.
        c.transaction().commit();
        return text;
    }

    // The page without the line of the time stamp, which differs between two writes.
    static QList<QByteArray> withoutStamp(const QByteArray &html, const QByteArray &reference)
    {
        const QByteArray stamp = htmlStamp(kStamp, RegionalSettings::current()).toUtf8();
        const QList<QByteArray> referenceLines = reference.split('\n');
        QList<QByteArray> lines = html.split('\n');
        for (int i = 0; i < referenceLines.size() && i < lines.size(); ++i) {
            if (referenceLines[i].contains(stamp))
                lines.removeAt(i);
        }
        return lines;
    }

    // A fixed moment, not the current time, so the reference HTML has a predictable stamp line.
    static inline const QDateTime kStamp{QDate(2001, 2, 3), QTime(4, 5, 6)};
    // Created per fixture instance from kSchema; tests add their own tables through m_db.exec.
    TestSupport::TempDatabase m_db{kSchema};
};

// Parameterised by format name; INSTANTIATE_TEST_SUITE_P below supplies every name
// exportFormatNames returns.
class ExportFormatu : public VelurionCli, public ::testing::WithParamInterface<QString>
{
};

TEST_P(ExportFormatu, WritesWhatTheWindowsWriterWrites)
{
    const QString format = GetParam();
    // Neither the extension nor its absence decides the format.
    const QString out = path(QStringLiteral("vysledek dat.txt"));
    // Each format is checked on a filled result and on an empty one, so the header-only output is
    // compared as well.
    for (const QString &sql : {kSelect, QStringLiteral("SELECT * FROM PRAZDNA")}) {
        // The second run replaces the file of the first, as asked.
        const Result v = run({"export", m_db.path(), sql, out, "--format", format, "--force"});
        ASSERT_EQ(v.code, 0) << v.err.toStdString();
        EXPECT_TRUE(v.err.isEmpty());
        EXPECT_TRUE(v.out.isEmpty());
        // The reference is written after the program's file and under the same name elsewhere, so
        // it carries the same table name.
        const QByteArray expected = expectedExport(format, sql, out);
        const QByteArray written = readFile(out);
        // HTML is compared line by line with the stamp line removed from both sides, the reference
        // serving as the guide to where that line is.
        if (format == "html")
            EXPECT_EQ(withoutStamp(written, expected), withoutStamp(expected, expected)) << sql.toStdString();
        else
            EXPECT_EQ(written, expected) << sql.toStdString();
    }
}

// One test instance per registered format, so a newly registered format is covered without
// changing this file.
INSTANTIATE_TEST_SUITE_P(VsechnyFormaty, ExportFormatu, ::testing::ValuesIn(exportFormatNames()));

// Servers, containers and cron run with LANG unset or C: dates must still be dates there, and the
// SQL scripts the same in every locale. The locale reaches the program through its environment.
TEST_F(VelurionCli, RealProgramWritesExactValuesInTheCAndCzechLocales)
{
    m_db.exec(
        {"CREATE TABLE DNY (K INTEGER, D DATE, T TIME, S TIMESTAMP, N NUMERIC(18,6), F DOUBLE PRECISION)",
         "INSERT INTO DNY VALUES (1, '1991-03-04', '14:07:09.8', '1991-03-04 00:00:00', 123456789012.345678, "
         "0.1)"});
    const QString select = QStringLiteral("SELECT * FROM DNY");
    // The expected CSV data line per locale. C and C.UTF-8 give ISO dates and a decimal point,
    // cs_CZ gives day.month.year and a decimal comma, en_US gives month/day/year and a 12-hour
    // time. A midnight timestamp prints as its date alone in every locale.
    const struct
    {
        const char *locale, *csvLine;
    } cases[] = {
        {"C", "1|1991-03-04|14:07:09.8|1991-03-04|123456789012.345678|0.1\r\n"},
        {"C.UTF-8", "1|1991-03-04|14:07:09.8|1991-03-04|123456789012.345678|0.1\r\n"},
        {"cs_CZ.UTF-8", "1|04.03.1991|14:07:09.8|04.03.1991|123456789012,345678|0,1\r\n"},
        {"en_US.UTF-8", "1|3/4/1991|2:07:09.8 PM|3/4/1991|123456789012.345678|0.1\r\n"},
    };
    // The generic SQL row is the same in every locale: ISO date, time and timestamp padded to four
    // fractional digits, and a decimal point.
    const QByteArray sqlRow = "(1, '1991-03-04', '14:07:09.8000', '1991-03-04 00:00:00.0000', "
                              "123456789012.345678, 0.1);\r\n";
    // The whole Firebird script is compared, so any locale-dependent byte in it fails the case.
    const QByteArray firebirdSql =
        "INSERT INTO DNY (K, D, T, S, N, F) VALUES (1, '1991-03-04', '14:07:09.8000', "
        "'1991-03-04 00:00:00.0000', 123456789012.345678, 0.1);\r\n"
        "COMMIT;\r\n";
    // LC_ALL is set together with LANG because LC_ALL takes precedence over LANG and any inherited
    // LC_* variable.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QString::fromLatin1(c.locale));
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.locale));
        const QString csv = path(QStringLiteral("dny.csv"));
        Result v =
            runProgram({"export", m_db.path(), select, csv, "--format", "csv", "--force"}, environment);
        ASSERT_EQ(v.code, 0) << v.err.toStdString();
        // value(1) is the first data line after the header. Splitting on '\n' keeps the '\r', so
        // appending '\n' rebuilds the CR LF the expected line ends in.
        EXPECT_EQ(readFile(csv).split('\n').value(1) + '\n', QByteArray(c.csvLine));
        const QString sql = path(QStringLiteral("dny.sql"));
        v = runProgram({"export", m_db.path(), select, sql, "--format", "sql", "--force"}, environment);
        ASSERT_EQ(v.code, 0) << v.err.toStdString();
        // The generic script names the table after the file: dny.sql gives "dny".
        EXPECT_TRUE(readFile(sql).contains("INSERT INTO dny (K, D, T, S, N, F) VALUES \r\n" + sqlRow))
            << readFile(sql).toStdString();
        // Same file name as the generic script, replaced under --force, with the table DNY taken
        // from where the columns come from.
        v = runProgram({"export", m_db.path(), select, sql, "--format", "firebird-sql", "--force"},
                       environment);
        ASSERT_EQ(v.code, 0) << v.err.toStdString();
        EXPECT_EQ(readFile(sql), firebirdSql);
    }
}

TEST_F(VelurionCli, EmptyResultWritesScriptsWithoutInsert)
{
    const struct
    {
        const char *format, *file, *expected;
    } cases[] = {
        {"sql", "e.sql", "BEGIN TRANSACTION;\r\n\r\n-- Table: tabulka\r\n\r\nCOMMIT TRANSACTION;\r\n"},
        {"firebird-sql", "e.sql", "COMMIT;\r\n"},
    };
    for (const auto &c : cases) {
        const QString out = path(QString::fromLatin1(c.file));
        const Result v =
            run({"export", m_db.path(), "SELECT * FROM PRAZDNA", out, "--format", c.format, "--force"});
        ASSERT_EQ(v.code, 0) << v.err.toStdString();
        EXPECT_EQ(readFile(out), QByteArray(c.expected)) << c.format;
    }
    // A file named only ".sql" still names a table (the column comes from no table).
    const QString dotSql = path(QStringLiteral(".sql"));
    // No --force is needed because ".sql" does not exist yet; the column is an expression, so the
    // table comes from the file name.
    ASSERT_EQ(run({"export", m_db.path(), "SELECT ID + 0 AS ID FROM KNIHY WHERE ID = 3", dotSql, "--format",
                   "firebird-sql"})
                  .code,
              0);
    // A table name of ".sql" comes out as the quoted identifier "_sql", as expected here.
    EXPECT_EQ(readFile(dotSql), QByteArray("INSERT INTO \"_sql\" (ID) VALUES (3);\r\nCOMMIT;\r\n"));
}

// The Firebird script inserts into the table every column comes from, by the columns' own names;
// otherwise into the table named after the file, and --table names the table for both scripts.
// isql-fb runs each Firebird script into a copy that holds the tables.
TEST_F(VelurionCli, ScriptsInsertIntoTheTableTheColumnsComeFrom)
{
    // The same statements build the copy database that isql-fb runs each Firebird script into.
    const QStringList tables = {"CREATE TABLE VAL (ID INTEGER, NAZEV VARCHAR(20))",
                                "CREATE TABLE W (X INTEGER)",
                                "CREATE TABLE V (ID INTEGER, X INTEGER)",
                                "CREATE TABLE KOPIE (ID INTEGER, N VARCHAR(20))",
                                "CREATE TABLE \"Cíl\" (K INTEGER, N VARCHAR(20))",
                                "CREATE TABLE CIL (ID INTEGER, NAZEV VARCHAR(20))"};
    m_db.exec(tables + QStringList{"INSERT INTO VAL VALUES (1, 'jedna')", "INSERT INTO VAL VALUES (2, 'dvě')",
                                   "INSERT INTO W VALUES (7)"});
    // head is the prefix the script must start with; target is the table in the copy that must
    // hold both rows afterwards, and nullptr skips the isql run. As the expected heads show,
    // renamed columns of VAL still go to VAL under their source names, a join of two tables falls
    // back to the file name "v", and an expression or a repeated source column falls back to
    // "kopie". --table overrides both: quoted kept exact, unquoted upper-cased.
    const struct
    {
        const char *format, *sql, *file, *table, *head, *target;
    } cases[] = {
        {"firebird-sql", "SELECT * FROM VAL ORDER BY ID", "v.sql", nullptr,
         "INSERT INTO VAL (ID, NAZEV) VALUES (1, 'jedna');", "VAL"},
        {"firebird-sql", "SELECT ID AS K, NAZEV AS N FROM VAL ORDER BY ID", "v.sql", nullptr,
         "INSERT INTO VAL (ID, NAZEV) VALUES (1, 'jedna');", "VAL"},
        {"firebird-sql", "SELECT V.ID, W.X FROM VAL V CROSS JOIN W ORDER BY 1", "v.sql", nullptr,
         "INSERT INTO v (ID, X) VALUES (1, 7);", "V"},
        {"firebird-sql", "SELECT ID, UPPER(NAZEV) AS N FROM VAL ORDER BY ID", "kopie.sql", nullptr,
         "INSERT INTO kopie (ID, N) VALUES (1, 'JEDNA');", "KOPIE"},
        {"firebird-sql", "SELECT ID, ID AS N FROM VAL ORDER BY ID", "kopie.sql", nullptr,
         "INSERT INTO kopie (ID, N) VALUES (1, 1);", "KOPIE"},
        {"firebird-sql", "SELECT ID AS K, NAZEV AS N FROM VAL ORDER BY ID", "v.sql", "\"Cíl\"",
         "INSERT INTO \"Cíl\" (K, N) VALUES (1, 'jedna');", "Cíl"},
        {"firebird-sql", "SELECT * FROM VAL ORDER BY ID", "v.sql", "cil",
         "INSERT INTO CIL (ID, NAZEV) VALUES (1, 'jedna');", "CIL"},
        {"sql", "SELECT * FROM VAL ORDER BY ID", "v.sql", "cil",
         "BEGIN TRANSACTION;\r\n\r\n-- Table: tabulka\r\nINSERT INTO CIL (ID, NAZEV) VALUES \r\n(1, "
         "'jedna'),",
         nullptr},
        {"sql", "SELECT * FROM VAL ORDER BY ID", "v.sql", nullptr,
         "BEGIN TRANSACTION;\r\n\r\n-- Table: tabulka\r\nINSERT INTO v (ID, NAZEV) VALUES \r\n(1, 'jedna'),",
         nullptr},
    };
    for (const auto &c : cases) {
        // Identifies the failing case in the output, since all cases share one file name.
        SCOPED_TRACE(std::string(c.format) + " " + c.sql + " " + (c.table ? c.table : "-"));
        const QString out = path(QString::fromUtf8(c.file));
        QStringList args = {"export", m_db.path(), QString::fromUtf8(c.sql), out, "--format",
                            c.format, "--force"};
        if (c.table)
            args << "--table" << QString::fromUtf8(c.table);
        const Result v = run(args);
        ASSERT_EQ(v.code, 0) << v.err.toStdString();
        const QByteArray script = readFile(out);
        EXPECT_TRUE(script.startsWith(QByteArray(c.head))) << script.toStdString();
        if (!c.target)
            continue;
        // A separate database per case, so rows from an earlier script never add to the count of
        // two.
        TestSupport::TempDatabase copy(tables, QStringLiteral("kopie.fdb"));
        // Closed so isql-fb can attach to the file; it is reopened before the rows are read.
        copy.connection().close();
        QProcess isql;
        // -b makes isql-fb stop on the first error and report it in the exit code, so a bad
        // statement in the script fails the EXPECT below.
        isql.start(QStringLiteral("isql-fb"), {"-user", "SYSDBA", "-q", "-b", "-i", out, copy.path()});
        ASSERT_TRUE(isql.waitForFinished(60000));
        EXPECT_EQ(isql.exitCode(), 0) << isql.readAll().toStdString();
        copy.connection().open();
        // Both VAL rows must have been inserted into the target table.
        EXPECT_EQ(TestSupport::tableRows(copy.connection(), QString::fromUtf8(c.target)).size(), 2);
    }
    // Only the scripts insert into a table.
    const Result csv =
        run({"export", m_db.path(), kSelect, path("a.csv"), "--format", "csv", "--table", "VAL"});
    EXPECT_EQ(csv.code, 2);
    EXPECT_TRUE(csv.err.contains("--table")) << csv.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("a.csv")));
}

TEST_F(VelurionCli, FormatNameIgnoresCaseAndTakesTheEqualsForm)
{
    const QString out = path(QStringLiteral("a.csv"));
    // The equals form and upper-case name come before the positional arguments; the .csv name does
    // not change the format, so the file must be the JSON export.
    ASSERT_EQ(run({"export", "--format=JSON", m_db.path(), kSelect, out}).code, 0);
    EXPECT_EQ(readFile(out), expectedExport("json", kSelect, out));
}

TEST_F(VelurionCli, StructureIsTheTabulkyTextWithCrLf)
{
    // Asserting on the default first makes sure the comparison covers column defaults with
    // diacritics.
    const QByteArray expected = expectedStructure();
    ASSERT_TRUE(expected.contains("Žluťoučký kůň")) << expected.toStdString();
    const Result v = run({"structure", m_db.path()});
    ASSERT_EQ(v.code, 0) << v.err.toStdString();
    EXPECT_EQ(v.out, expected);
    EXPECT_TRUE(v.err.isEmpty());
}

TEST_F(VelurionCli, RealProgramWritesStructureBytesAndExports)
{
    // The program reads the regional settings of the environment, as the window does.
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale::system()));
    const QByteArray structure = expectedStructure();
    const QString out = path(QStringLiteral("knihy.csv"));
    const QByteArray csv = expectedExport("csv", kSelect, out);

    Result v = runProgram({"structure", m_db.path()});
    ASSERT_EQ(v.code, 0) << v.err.toStdString();
    EXPECT_EQ(v.out, structure);

    v = runProgram({"export", m_db.path(), kSelect, out, "--format", "csv"});
    ASSERT_EQ(v.code, 0) << v.err.toStdString();
    EXPECT_EQ(readFile(out), csv);

    // A statement that returns no rows is a run-time error (1) and leaves no output file.
    v = runProgram({"export", m_db.path(), "DELETE FROM KNIHY", out + "2", "--format", "csv"});
    EXPECT_EQ(v.code, 1);
    EXPECT_TRUE(QString::fromUtf8(v.err).contains("Příkaz nevrací žádná data.")) << v.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + "2"));

    // Help is printed on standard output and exits 0.
    v = runProgram({"--help"});
    EXPECT_EQ(v.code, 0);
    EXPECT_TRUE(v.out.startsWith("Použití: velurion-cli"));
}

TEST_F(VelurionCli, ImportsTsvAndXmlFiles)
{
    const QString tsv = path(QStringLiteral("vstup.tsv"));
    // The file has a UTF-8 BOM and CR LF line ends, and each data line holds one field. The
    // asserted rows show ID numbered 1 and 2 with that field in KOD.
    writeFile(tsv, "\xEF\xBB\xBFID\tKOD\r\nMáj\r\nDub\r\n");
    Result v = run({"import", m_db.path(), "PRAZDNA", tsv, "--format", "tsv"});
    ASSERT_EQ(v.code, 0) << v.err.toStdString();
    EXPECT_EQ(rows("PRAZDNA"), (QList<QStringList>{{"1", "Máj"}, {"2", "Dub"}}));

    // KNIHY is emptied first so the imported rows are the only ones and their IDs start at 1.
    m_db.exec({"DELETE FROM KNIHY"});
    const QString xml = path(QStringLiteral("vstup.xml"));
    // Each record element names columns by their tags; CENA and VYDANO use the Czech decimal comma
    // and date format, and columns a record leaves out come back as NULL.
    writeFile(xml, "<data><zaznam><NAZEV>Kytice</NAZEV><CENA>99,9</CENA></zaznam>"
                   "<zaznam><NAZEV>Máj</NAZEV><VYDANO>01.05.1836</VYDANO></zaznam></data>");
    // The format name "XML" is given in upper case.
    v = run({"import", m_db.path(), "KNIHY", xml, "--format", "XML"});
    ASSERT_EQ(v.code, 0) << v.err.toStdString();
    EXPECT_EQ(rows("KNIHY"), (QList<QStringList>{{"1", "Kytice", "99,9", "<null>", "<null>", "<null>"},
                                                 {"2", "Máj", "<null>", "01.05.1836", "<null>", "<null>"}}));
}

// The table is named as in SQL: unquoted in upper case, in quotation marks exactly.
TEST_F(VelurionCli, ImportTableIsAnSqlIdentifier)
{
    m_db.exec({"CREATE TABLE \"Mala\" (ID INTEGER, KOD VARCHAR(5))",
               "CREATE TABLE MALA (ID INTEGER, KOD VARCHAR(5))"});
    const QString tsv = path(QStringLiteral("vstup.tsv"));
    writeFile(tsv, "ID\tKOD\nA\n");
    // " Mala " is trimmed and upper-cased to MALA; "\"Mala\"" keeps its case and fills the
    // mixed-case table.
    const struct
    {
        const char *table;
        const char *filled; // the table that gets the record
    } cases[] = {
        {"prazdna", "PRAZDNA"},
        {" Mala ", "MALA"},
        {"\"Mala\"", "Mala"},
    };
    for (const auto &c : cases) {
        const Result v = run({"import", m_db.path(), c.table, tsv, "--format", "tsv"});
        ASSERT_EQ(v.code, 0) << c.table << ": " << v.err.toStdString();
        EXPECT_EQ(rows(QString::fromUtf8(c.filled)).size(), 1) << c.table;
    }
    // Quoted lower case names no existing table, so the import fails with that name in the
    // message. PRAZDNA keeps only the row from the first case.
    const Result v = run({"import", m_db.path(), "\"prazdna\"", tsv, "--format", "tsv"});
    EXPECT_EQ(v.code, 1);
    EXPECT_TRUE(v.err.contains("prazdna")) << v.err.toStdString();
    EXPECT_EQ(rows("PRAZDNA").size(), 1);
    EXPECT_TRUE(
        helpText().contains(QStringLiteral("TABULKA je název jako\n      v SQL: bez uvozovek platí velkými "
                                           "písmeny")))
        << helpText().toStdString();
}

TEST_F(VelurionCli, FailedImportWritesNothing)
{
    struct Case
    {
        const char *table;
        QByteArray content;
        const char *format;
        const char *message;
    };
    // In order: XML with no closing tag whose KOD value is longer than CHAR(3), XML with no
    // records, a missing table, and a CENA field that is not a number. The empty message there
    // checks only the "Chyba" prefix.
    const QList<Case> cases = {
        {"PRAZDNA", "<data><zaznam><KOD>ABCDE</KOD></zaznam>", "xml", "XML"},
        {"PRAZDNA", "<data/>", "xml", "Tabulka není naplněná daty."},
        {"NENI_TABULKA", "ID\tKOD\nx\n", "tsv", "NENI_TABULKA"},
        {"KNIHY", "ID\tNAZEV\tCENA\nA\tneni cislo\n", "tsv", ""},
    };
    const QString input = path(QStringLiteral("vstup"));
    for (const Case &p : cases) {
        writeFile(input, p.content);
        const Result v = run({"import", m_db.path(), p.table, input, "--format", p.format});
        EXPECT_EQ(v.code, 1) << p.content.toStdString();
        EXPECT_TRUE(v.err.startsWith("Chyba")) << v.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(v.err).contains(QString::fromUtf8(p.message))) << v.err.toStdString();
    }
    // A missing input file also fails with 1.
    const Result v = run({"import", m_db.path(), "PRAZDNA", path("chybi.xml"), "--format", "xml"});
    EXPECT_EQ(v.code, 1);
    // No failed case left a row behind: PRAZDNA is empty and KNIHY still holds its three schema
    // rows.
    EXPECT_TRUE(rows("PRAZDNA").isEmpty());
    EXPECT_EQ(rows("KNIHY").size(), 3);
}

TEST_F(VelurionCli, FailingExportLeavesNoFileAndKeepsAnExistingOne)
{
    struct Case
    {
        QString database;
        QString sql;
        const char *message;
    };
    // Statements that return nothing, an unknown table, a syntax error, a division that fails on
    // the first fetch, and a database that cannot be opened.
    const QList<Case> cases = {
        {m_db.path(), "DELETE FROM KNIHY", "Chyba: Příkaz nevrací žádná data."},
        {m_db.path(), "UPDATE KNIHY SET NAZEV = 'x'", "Chyba: Příkaz nevrací žádná data."},
        {m_db.path(), "SELECT * FROM NENI_TABULKA", "NENI_TABULKA"},
        {m_db.path(), "SELEKT 1", "Chyba: "},
        {m_db.path(), "SELECT 1 / 0 FROM KNIHY", "Chyba: "},
        {path("chybi.fdb"), kSelect, "Chyba připojení k databázi.\n"},
    };
    const QString fresh = path(QStringLiteral("novy.xml"));
    const QString old = path(QStringLiteral("stary.xml"));
    writeFile(old, "puvodni obsah");
    for (const Case &p : cases) {
        // Each failure runs once onto a file that does not exist and once onto an existing one
        // under --force.
        for (const QString &out : {fresh, old}) {
            const Result v = run({"export", p.database, p.sql, out, "--format", "xml", "--force"});
            EXPECT_EQ(v.code, 1) << p.sql.toStdString();
            EXPECT_TRUE(QString::fromUtf8(v.err).contains(QString::fromUtf8(p.message)))
                << v.err.toStdString();
            EXPECT_TRUE(v.out.isEmpty());
        }
        // The new file must not exist after either run, and the existing one must keep its bytes.
        EXPECT_FALSE(QFileInfo::exists(fresh)) << p.sql.toStdString();
        EXPECT_EQ(readFile(old), "puvodni obsah") << p.sql.toStdString();
    }
    // The statements above were only prepared, never run.
    EXPECT_EQ(rows("KNIHY").size(), 3);
    // The UPDATE case left NAZEV unchanged.
    EXPECT_EQ(rows("KNIHY")[0][1], "Babička");

    // An output folder that does not exist is a run-time error (1), not a usage error.
    const Result v = run({"export", m_db.path(), kSelect, path("neni/slozka.xml"), "--format", "xml"});
    EXPECT_EQ(v.code, 1);
    EXPECT_TRUE(v.err.startsWith("Chyba: ")) << v.err.toStdString();
}

TEST_F(VelurionCli, LargeResultStreamsInChunksAndAFailureMidwayLeavesNoFile)
{
    // 40 000 rows are generated in one EXECUTE BLOCK, so the export has to go through many chunks.
    m_db.exec({QStringLiteral("CREATE TABLE VELKA (ID INTEGER, NAZEV VARCHAR(30), CENA NUMERIC(18,2))"),
               QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 40000) DO BEGIN "
                              "INSERT INTO VELKA VALUES (:I, 'Žluťoučký kůň ' || :I, :I / 7.0); I = I + 1; "
                              "END END")});
    const QString sql = QStringLiteral("SELECT * FROM VELKA ORDER BY ID");
    // Each format's file is compared with the library's whole-file export of the same query.
    for (const QString format : {"csv", "sql", "json"}) {
        const QString out = path(QStringLiteral("velka.") + format);
        // The second run replaces the file of the first, as asked.
        const Result v = run({"export", m_db.path(), sql, out, "--format", format, "--force"});
        ASSERT_EQ(v.code, 0) << v.err.toStdString();
        EXPECT_TRUE(readFile(out) == expectedExport(format, sql, out)) << format.toStdString();
    }
    const QString out = path(QStringLiteral("preruseny.csv"));
    // Rows before ID 30000 export normally, and fetching ID 30000 divides by zero partway through
    // the file.
    const Result v = run({"export", m_db.path(), "SELECT ID, 1 / (ID - 30000) FROM VELKA ORDER BY ID", out,
                          "--format", "csv"});
    EXPECT_EQ(v.code, 1);
    EXPECT_TRUE(v.err.startsWith("Chyba: ")) << v.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
    // No file starting with "preruseny", hidden ones included, may remain, so no partial or
    // temporary file is left behind.
    EXPECT_TRUE(
        QDir(m_db.folder()).entryList({QStringLiteral("preruseny*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// A full disk: the real program fails with the Czech message naming the file, and the file it was
// to replace stays whole, whatever the writer.
TEST_F(VelurionCli, FullDiskFailsAndKeepsTheOldFile)
{
    // %OUT% is replaced per case with the file on the small disk; the DDL command writes to a file
    // just as the exports do.
    const struct
    {
        const char *name;
        QStringList args; // %OUT% stands for the file on the full disk
    } cases[] = {
        {"export csv", {"export", m_db.path(), kSelect, "%OUT%", "--format", "csv", "--force"}},
        {"export xml", {"export", m_db.path(), kSelect, "%OUT%", "--format", "xml", "--force"}},
        {"export ds", {"export", m_db.path(), kSelect, "%OUT%", "--format", "ds", "--force"}},
        {"ddl", {"ddl", m_db.path(), "%OUT%", "--force"}},
    };
    for (const auto &c : cases) {
        // A fresh small disk per case. When the environment cannot provide one, the whole test is
        // skipped with the reason SmallDisk gives.
        SmallDisk disk(64);
        if (!disk.available())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString out = disk.filePath(QStringLiteral("vysledek"));
        // The old file is written before the disk is filled, so it exists and must survive
        // untouched.
        writeFile(out, "puvodni obsah");
        disk.fill();
        // The entries after the run must equal this list, so no temporary or partial file may
        // remain.
        const QStringList before =
            QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList args = c.args;
        args.replaceInStrings(QStringLiteral("%OUT%"), out);
        const Result v = runProgram(args);
        EXPECT_EQ(v.code, 1) << c.name << ": " << v.err.toStdString();
        const QString err = QString::fromUtf8(v.err);
        EXPECT_TRUE(err.contains(QStringLiteral("Na disku není dost místa")))
            << c.name << ": " << err.toStdString();
        // The message must name the file that could not be written.
        EXPECT_TRUE(err.contains(out)) << c.name << ": " << err.toStdString();
        EXPECT_EQ(readFile(out), "puvodni obsah") << c.name;
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
            << c.name;
    }
}

TEST_F(VelurionCli, ExportNeverReplacesTheDatabaseNorAFileWithoutForce)
{
    // Closed so the file's bytes can be read and the program can open the database.
    m_db.connection().close();
    const QByteArray database = readFile(m_db.path());
    // The database itself under its own name, another spelling, a symbolic and a hard link.
    const QString symlink = path(QStringLiteral("odkaz.fdb"));
    ASSERT_TRUE(QFile::link(m_db.path(), symlink));
    const QString spelled = m_db.folder() + QStringLiteral("/./") + QFileInfo(m_db.path()).fileName();
    // The plain path, a "/./" spelling and a symbolic link; on Unix a hard link is added, which
    // shares the inode without sharing the name.
    QStringList outputs{m_db.path(), spelled, symlink};
#ifdef Q_OS_UNIX
    const QString hardlink = path(QStringLiteral("tvrdy.fdb"));
    ASSERT_EQ(::link(QFile::encodeName(m_db.path()).constData(), QFile::encodeName(hardlink).constData()), 0);
    outputs << hardlink;
#endif
    for (const QString &out : outputs) {
        // Each name is refused both without and with --force, as the database itself.
        for (const bool force : {false, true}) {
            QStringList args{"export", m_db.path(), kSelect, out, "--format", "csv"};
            if (force)
                args << "--force";
            const Result v = run(args);
            EXPECT_EQ(v.code, 1) << out.toStdString();
            EXPECT_TRUE(QString::fromUtf8(v.err).contains(QStringLiteral("je sama databáze")))
                << v.err.toStdString();
        }
    }
    // No attempt changed a byte of the database file.
    EXPECT_EQ(readFile(m_db.path()), database);

    const QString old = path(QStringLiteral("stary.csv"));
    writeFile(old, "puvodni obsah");
    // Without --force an existing file is refused with 1 and keeps its content; with --force it is
    // replaced.
    Result v = run({"export", m_db.path(), kSelect, old, "--format", "csv"});
    EXPECT_EQ(v.code, 1);
    EXPECT_TRUE(
        QString::fromUtf8(v.err).contains(QStringLiteral("už existuje; přepíše ho jen přepínač --force")))
        << v.err.toStdString();
    EXPECT_EQ(readFile(old), "puvodni obsah");
    v = run({"export", m_db.path(), kSelect, old, "--format", "csv", "--force"});
    EXPECT_EQ(v.code, 0) << v.err.toStdString();
    EXPECT_NE(readFile(old), "puvodni obsah");
}

TEST_F(VelurionCli, WrongUsageIsRefusedBeforeConnecting)
{
    const QString out = path(QStringLiteral("out.xml"));
    const QString missing = path(QStringLiteral("chybi.fdb"));
    // Unknown commands, missing or extra arguments, unknown formats and options, a format for
    // structure, an import without a format, and ports that are negative, not a number or above
    // 65535. The database does not exist, so a case that reached a connection would fail with the
    // connection message the loop forbids.
    const QList<QStringList> cases = {
        {"frob"},
        {"export", missing},
        {"export", missing, kSelect, out},
        {"export", missing, kSelect, out, "--format", "pdf"},
        {"export", missing, kSelect, out, "--format"},
        {"export", missing, kSelect, out, "navic", "--format", "xml"},
        {"export", missing, kSelect, out, "--format", "xml", "--rychle"},
        {"structure"},
        {"structure", missing, "--format", "xml"},
        {"import", missing, "KNIHY", out, "--format", "csv"},
        {"import", missing, "KNIHY", "--format", "xml"},
        {"structure", "127.0.0.1/-1:/data/x.fdb"},
        {"structure", "127.0.0.1/abc:/data/x.fdb"},
        {"export", "localhost/99999:x.fdb", kSelect, out, "--format", "csv"},
    };
    for (const QStringList &args : cases) {
        const Result v = run(args);
        EXPECT_EQ(v.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(v.err.contains("velurion-cli --help")) << v.err.toStdString();
        EXPECT_FALSE(v.err.contains("připojení")) << v.err.toStdString();
        EXPECT_TRUE(v.out.isEmpty());
    }
    // None of the refused commands created the output file.
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(VelurionCli, SqlBeginningWithACommentIsNoOption)
{
    const QString out = path(QStringLiteral("-vysledek.csv"));
    const QString sql = QStringLiteral("-- vse\n") + kSelect;
    // After "--" an argument starting with '-' is taken as the output file, and the SQL starting
    // with an SQL comment is not read as an option.
    const Result v = run({"export", m_db.path(), sql, "--format", "csv", "--", out});
    ASSERT_EQ(v.code, 0) << v.err.toStdString();
    // The comment does not change the result: the file equals the export of kSelect without it.
    EXPECT_EQ(readFile(out), expectedExport("csv", kSelect, out));
}

TEST_F(VelurionCli, HelpListsEveryCommandWithAnExample)
{
    // Help asked for in three ways, plus no arguments at all, which prints the same help but exits
    // 2.
    for (const QStringList &args :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"export", "--help"}, QStringList{}}) {
        const Result v = run(args);
        EXPECT_EQ(v.code, args.isEmpty() ? 2 : 0);
        const QString text = QString::fromUtf8(v.out);
        for (const char *command :
             {"velurion-cli export ", "velurion-cli structure ", "velurion-cli import "})
            EXPECT_TRUE(text.contains(QStringLiteral("Příklad: ") + QString::fromLatin1(command))) << command;
        // The help must list the export format names and the import format names.
        for (const char *option : {"--format", "--help", "xml, json, sql, csv, html, ds, dsz", "xml, tsv"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(option))) << option;
        EXPECT_TRUE(v.err.isEmpty());
    }
}

} // namespace

// The QCoreApplication is created before the tests run and exists for the whole run;
// InitGoogleTest removes googletest's own options from argc and argv.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// However the database is named (an alias, blanks around the name, a path relative to the
// current folder), the output is compared with the file the engine opened: --force never writes
// an export or a DDL script over it.
TEST_F(VelurionCli, ForceNeverWritesOverTheDatabaseUnderAnotherName)
{
    m_db.connection().close();
    const QByteArray database = readFile(m_db.path());
    const QString root = path(QStringLiteral("root"));
    // The engine root holds an alias configuration mapping mojedb to the database file. The
    // FIREBIRD variable points the child's client library at it.
    ASSERT_TRUE(TestSupport::FirebirdServer::makeEngineRoot(root, "mojedb = " + m_db.path().toUtf8() + "\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    const QString name = QFileInfo(m_db.path()).fileName();
    // Each name reaches the same database file, through an alias, surrounding blanks or a path
    // relative to the working folder. The output either names that file outright or, in the last
    // case, by a relative name.
    const struct
    {
        const char *how;
        QString database;
        QString output;
    } cases[] = {
        {"an alias", QStringLiteral("mojedb"), m_db.path()},
        {"a leading blank", QLatin1Char(' ') + m_db.path(), m_db.path()},
        {"a trailing blank", m_db.path() + QLatin1Char(' '), m_db.path()},
        {"relative to the current folder", name, m_db.path()},
        {"an alias, the output relative", QStringLiteral("mojedb"), name},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const QList<QStringList> commands{
            {"export", c.database, kSelect, c.output, "--format", "csv", "--force"},
            {"ddl", c.database, c.output, "--force"},
        };
        for (const QStringList &args : commands) {
            QProcess p;
            p.setProcessEnvironment(env);
            // The working folder is the database's own, so the bare file name resolves to the
            // database.
            p.setWorkingDirectory(m_db.folder());
            p.start(QStringLiteral(VELURION_CLI_PATH), args);
            ASSERT_TRUE(p.waitForFinished(120000));
            const QString err = QString::fromUtf8(p.readAllStandardError());
            // Both the export and the DDL script must be refused with 1, each naming the file as
            // the database being read.
            EXPECT_EQ(p.exitCode(), 1) << args.first().toStdString() << ": " << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("je sama databáze, ze které se čte")))
                << err.toStdString();
        }
    }
    // Still the database (the engine itself may have changed a counter in its header page).
    EXPECT_EQ(readFile(m_db.path()).size(), database.size());
    // Only the size and the first four bytes are compared, since the engine itself may rewrite a
    // counter in the header page.
    EXPECT_EQ(readFile(m_db.path()).left(4), database.left(4));
    m_db.connection().open();
    EXPECT_EQ(rows("KNIHY").size(), 3);
}

// Standard output, a pipe and a device are written as the bytes come, without --force and never
// replaced; a read-only file replaced with --force keeps its mode.
TEST_F(VelurionCli, ExportsToStandardOutputPipesAndDevices)
{
    const QString file = path(QStringLiteral("vysledek.csv"));
    // The CSV written to a regular file is the reference for every other target.
    ASSERT_EQ(runProgram({"export", m_db.path(), kSelect, file, "--format", "csv"}).code, 0);
    const QByteArray csv = readFile(file);
    ASSERT_FALSE(csv.isEmpty());
    // "-" and /dev/stdout both send the export to the program's standard output, which runProgram
    // captures.
    for (const char *target : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(target);
        const Result v =
            runProgram({"export", m_db.path(), kSelect, QString::fromLatin1(target), "--format", "csv"});
        EXPECT_EQ(v.code, 0) << v.err.toStdString();
        EXPECT_EQ(v.out, csv);
    }
    // The DDL command writes to standard output too when given "-".
    const Result ddl = runProgram({"ddl", m_db.path(), "-"});
    EXPECT_EQ(ddl.code, 0) << ddl.err.toStdString();
    EXPECT_TRUE(ddl.out.contains("CREATE TABLE KNIHY")) << ddl.out.toStdString();

    Result v = runProgram({"export", m_db.path(), kSelect, "/dev/null", "--format", "csv"});
    EXPECT_EQ(v.code, 0) << v.err.toStdString();
    // Writing to /dev/null succeeds and leaves it a character device rather than a replaced
    // regular file.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists());
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const QString fifo = path(QStringLiteral("roura"));
    // A FIFO tests a pipe target. Opening one for writing blocks until a reader opens it, so cat
    // is started before the program.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Started while the database is closed here: a child would keep the engine's lock on it.
    m_db.connection().close();
    QProcess reader;
    reader.start(QStringLiteral("cat"), {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    v = runProgram({"export", m_db.path(), kSelect, fifo, "--format", "csv"});
    EXPECT_EQ(v.code, 0) << v.err.toStdString();
    // cat ends once the program closes the pipe, and what it read must be exactly the CSV.
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.readAllStandardOutput(), csv);
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    // The FIFO still exists as a FIFO afterwards, so the program wrote into it rather than
    // replacing it.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    const QString readOnly = path(QStringLiteral("jen-pro-cteni.csv"));
    writeFile(readOnly, "stary obsah");
    // A read-only file replaced under --force gets the new content and keeps mode 0444.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    v = runProgram({"export", m_db.path(), kSelect, readOnly, "--format", "csv", "--force"});
    EXPECT_EQ(v.code, 0) << v.err.toStdString();
    EXPECT_EQ(readFile(readOnly), csv);
    ASSERT_EQ(::stat(QFile::encodeName(readOnly).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
#endif
}

// A TSV with a field for every column, its first line naming them (the program's own "run"
// output), imports into the columns it names; a file whose lines have more fields than the columns
// they fill is refused with nothing written, naming the line and the count.
TEST_F(VelurionCli, TsvImportFillsTheRightColumnsOrWritesNothing)
{
    // KOPIE mirrors LIDE, so the "run" command's TSV output of LIDE imports back into it
    // unchanged.
    m_db.exec({"CREATE TABLE LIDE (ID INTEGER NOT NULL, JMENO VARCHAR(20), MESTO VARCHAR(20))",
               "INSERT INTO LIDE VALUES (1, 'Jana', 'Praha')", "INSERT INTO LIDE VALUES (2, 'Petr', 'Brno')",
               "CREATE TABLE KOPIE (ID INTEGER NOT NULL, JMENO VARCHAR(20), MESTO VARCHAR(20))"});
    const QString script = path(QStringLiteral("vyber.sql"));
    writeFile(script, "SELECT * FROM LIDE ORDER BY ID;\n");
    // The "run" command prints the result as TSV with a header line, which becomes the import
    // file.
    const Result selected = runProgram({"run", m_db.path(), script});
    ASSERT_EQ(selected.code, 0) << selected.err.toStdString();
    const QString tsv = path(QStringLiteral("lide.tsv"));
    writeFile(tsv, selected.out);
    Result v = run({"import", m_db.path(), "KOPIE", tsv, "--format", "tsv"});
    ASSERT_EQ(v.code, 0) << v.err.toStdString();
    EXPECT_EQ(rows("KOPIE"), (QList<QStringList>{{"1", "Jana", "Praha"}, {"2", "Petr", "Brno"}}));

    m_db.exec({"DELETE FROM KOPIE"});
    writeFile(tsv, "cislo\tjmeno\tobec\n1\tJana\tPraha\n");
    v = run({"import", m_db.path(), "KOPIE", tsv, "--format", "tsv"});
    EXPECT_EQ(v.code, 1);
    EXPECT_TRUE(QString::fromUtf8(v.err).contains(
        QStringLiteral("Řádek 2 má 3 pole, ale soubor jich smí mít nejvýše 2")))
        << v.err.toStdString();
    EXPECT_TRUE(rows("KOPIE").isEmpty());
    // The help must state that the first TSV line is the header.
    EXPECT_TRUE(helpText().contains(QStringLiteral("tsv: první řádek je hlavička")))
        << helpText().toStdString();
}
