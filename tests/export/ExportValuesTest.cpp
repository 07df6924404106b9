/*
 * Exports real query results from a temporary Firebird database and checks the files with readers
 * that do not share the program's code: xmllint, Python readers for each format, isql for the
 * Firebird script, and the program's own XML import. The ExportValues fixture makes Czech settings
 * current, saves a query through findExportFormat as the window does, compares two tables value by
 * value, and runs a script into a second database. The tests cover line ends, bytes and legacy
 * text, control characters, locale-independent SQL literals, JSON decimals, single-precision
 * floats, name quoting, exact doubles, long values, arrays, and Firebird's example database.
 */
#include "IndependentReaders.h"
#include "database/FieldText.h"
#include "database/MemoryDataset.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "export/ExportError.h"
#include "export/ExportFormats.h"
#include "import/LoadError.h"
#include "import/ZapisImportu.h"
#include "support/ArrayValues.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

using IndependentReaders::Cell;

// Prints a Cell as its type followed by its quoted text.
inline void PrintTo(const Cell &c, std::ostream *os)
{
    *os << c.type.toStdString() << ":\"" << c.text.toStdString() << '"';
}

namespace {

using TestSupport::readFile;

class ExportValues : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so each test starts with Czech settings current
    // and a fresh temporary database in m_db.
    void SetUp() override { RegionalSettings::setCurrent(TestSupport::czech()); }

    // Every saved file lands in the database's folder, which the leftover checks scan.
    QString path(const QString &name) const { return m_db.folder() + QLatin1Char('/') + name; }

    // The result of the statement saved as the window saves it; the file name gives the SQL table.
    QString save(const QString &format, const QString &sql, const QString &name,
                 const RegionalSettings &rs = TestSupport::czech())
    {
        // The query takes the given settings before it opens, so the regional rules apply to every
        // value the format writes.
        Query q(m_db.connection());
        q.setSettings(rs);
        q.setSql(sql);
        q.open();
        const QString file = path(name);
        // On success and on failure alike, the query is closed and the connection's transaction
        // committed before the result or the exception leaves. A refused export therefore leaves
        // no open query for the next statement.
        try {
            findExportFormat(format)->save(q, file);
        } catch (...) {
            q.close();
            m_db.connection().transaction().commit();
            throw;
        }
        q.close();
        m_db.connection().transaction().commit();
        return file;
    }

    // Every value of both tables (ordered by their first column) the same, bytes and all.
    void expectSameValues(Connection &a, Connection &b, const QString &table, const QString &copy)
    {
        // Both tables are ordered by their first column, so records pair by key rather than by
        // storage order.
        Query qa(a), qb(b);
        qa.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        qb.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(copy));
        qa.open();
        qb.open();
        // The counts are ASSERTed so that a mismatch stops the test before the loops index past
        // the shorter result.
        ASSERT_EQ(qb.recordCount(), qa.recordCount());
        ASSERT_EQ(qb.fieldCount(), qa.fieldCount());
        for (int r = 0; r < qa.recordCount(); ++r) {
            for (int c = 0; c < qa.fieldCount(); ++c) {
                const Value x = qa.value(r, c), y = qb.value(r, c);
                // d is compared only for Double values, so the member in other kinds cannot cause
                // a false mismatch; kind, i and bytes must match exactly.
                EXPECT_TRUE(x.kind == y.kind && x.i == y.i && x.bytes == y.bytes &&
                            (x.kind != Value::Kind::Double || x.d == y.d))
                    << qa.field(c).name.toStdString() << " of record " << r + 1 << ": "
                    << qa.text(r, c).toStdString() << " came back as " << qb.text(r, c).toStdString();
            }
        }
        qa.close();
        qb.close();
        a.transaction().commit();
        b.transaction().commit();
    }

    // Runs the script into a database of its own that holds the given tables.
    void runIntoCopy(TestSupport::TempDatabase &copy, const QString &script)
    {
        // The copy's connection is closed while isql works on the database file and reopened
        // afterwards, so it sees the inserted rows.
        copy.connection().close();
        const IndependentReaders::Run r = IndependentReaders::isql(script, copy.path());
        copy.connection().open();
        // A run passes only with exit code 0 and no output at all, since any isql message counts
        // as a failure.
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_TRUE(r.output.trimmed().isEmpty()) << r.output.toStdString();
    }

    TestSupport::TempDatabase m_db;
};

// XML readers turn CR LF into LF; a CR written as &#13; survives, so export, import and export
// again give the same bytes.
TEST_F(ExportValues, XmlKeepsEveryCarriageReturn)
{
    // The cases are CR LF, a lone CR, CR CR LF LF and a lone LF. Each goes into both the text blob
    // T and the VARCHAR V, since %2 is used twice.
    const struct
    {
        const char *sql, *text;
    } cases[] = {
        {"'řádek1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'řádek2'", "řádek1\r\nřádek2"},
        {"'a' || ASCII_CHAR(13) || 'b'", "a\rb"},
        {"'x' || ASCII_CHAR(13) || ASCII_CHAR(13) || ASCII_CHAR(10) || ASCII_CHAR(10) || 'y'", "x\r\r\n\ny"},
        {"'první' || ASCII_CHAR(10) || 'druhý'", "první\ndruhý"},
    };
    m_db.exec({"CREATE TABLE M (K INTEGER, T BLOB SUB_TYPE TEXT, V VARCHAR(40))",
               "CREATE TABLE M2 (K INTEGER, T BLOB SUB_TYPE TEXT, V VARCHAR(40))"});
    for (int i = 0; i < int(std::size(cases)); ++i)
        m_db.exec({QStringLiteral("INSERT INTO M VALUES (%1, %2, %2)").arg(i + 1).arg(cases[i].sql)});

    // The file must be well-formed for xmllint, and a parser must give back every CR exactly.
    const QString first = save("xml", "SELECT * FROM M ORDER BY K", "m.xml");
    const IndependentReaders::Run lint = IndependentReaders::xmllint(first);
    EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
    QString error;
    const QList<QStringList> records = IndependentReaders::xmlValues(readFile(first), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(records.size(), int(std::size(cases)));
    for (int i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].value(1), QString::fromUtf8(cases[i].text)) << i;
        EXPECT_EQ(records[i].value(2), QString::fromUtf8(cases[i].text)) << i;
    }

    // The import and a second export must reproduce the first file byte for byte, which a lost or
    // added CR would break.
    ImportovatSoubor(m_db.connection(), "M2", first, "xml");
    expectSameValues(m_db.connection(), m_db.connection(), "M", "M2");
    const QString second = save("xml", "SELECT * FROM M2 ORDER BY K", "m2.xml");
    EXPECT_EQ(readFile(second), readFile(first));
}

// A binary blob, OCTETS and legacy Windows-1250 text in charset NONE: every file is one its
// readers take, bytes written in hexadecimal and legacy text as the text it is.
TEST_F(ExportValues, BytesAndLegacyTextMakeFilesEveryReaderTakes)
{
    // %1 names the table, so B holds the data and B2 takes the import later.
    const QString ddl =
        QStringLiteral("CREATE TABLE %1 (K INTEGER, BIN BLOB SUB_TYPE BINARY, OCT VARCHAR(8) "
                       "CHARACTER SET OCTETS, LEG VARCHAR(20) CHARACTER SET NONE, LEGM BLOB SUB_TYPE "
                       "TEXT CHARACTER SET NONE)");
    m_db.exec({ddl.arg("B"), ddl.arg("B2"),
               "INSERT INTO B VALUES (1, x'00FF10C3A90D0A', x'00FF', x'9E6C759D', x'9E6C759D6F75E86BFD')",
               "INSERT INTO B VALUES (2, x'', x'41', 'plain', x'C5BE6C75C5A5')"});
    // Expected texts of both records, column by column. Binary and OCTETS columns appear as
    // hexadecimal, the empty blob of record 2 as empty text, and the NONE columns as the text they
    // hold.
    const QStringList texts[] = {{"1", "00FF10C3A90D0A", "00FF", "žluť", "žluťoučký"},
                                 {"2", "", "41", "plain", "žluť"}};
    const QString select = QStringLiteral("SELECT * FROM B ORDER BY K");

    // In the grid, legacy text reads as text.
    EXPECT_EQ(TestSupport::tableRows(m_db.connection(), "B")[0][3], QStringLiteral("žluť"));

    const QString xml = save("xml", select, "b.xml");
    const IndependentReaders::Run lint = IndependentReaders::xmllint(xml);
    EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
    QString error;
    const QList<QStringList> records = IndependentReaders::xmlValues(readFile(xml), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(records, QList<QStringList>({texts[0], texts[1]}));

    for (const char *format : {"json", "csv", "html"}) {
        SCOPED_TRACE(format);
        const IndependentReaders::Rows rows =
            IndependentReaders::python(format, save(format, select, QStringLiteral("b.") + format));
        ASSERT_EQ(rows.size(), 2);
        for (int r = 0; r < 2; ++r) {
            // Column 0, K, is skipped; columns 1 to 4 must read as the same texts in JSON, CSV and
            // HTML.
            for (int c = 1; c < 5; ++c) {
                QString expected = texts[r][c];
                if (expected.isEmpty() && qstrcmp(format, "html") == 0)
                    expected = QChar(0x00A0); // the page's &nbsp; of an empty cell
                EXPECT_EQ(rows[r].value(c).text, expected) << r << " " << c;
            }
        }
    }
    // Other engines read the bytes as bytes.
    const IndependentReaders::Rows sqlite = IndependentReaders::python(
        "sql", save("sql", select, "b.sql"), "b", {"K", "BIN", "OCT", "LEG", "LEGM"});
    ASSERT_EQ(sqlite.size(), 2);
    EXPECT_EQ(sqlite[0], QList<Cell>({{"int", "1"},
                                      {"bytes", "00FF10C3A90D0A"},
                                      {"bytes", "00FF"},
                                      {"str", "žluť"},
                                      {"str", "žluťoučký"}}));
    // The empty blob comes back as empty bytes, not null.
    EXPECT_EQ(sqlite[1].value(1), Cell({"bytes", ""}));

    // The program's import and isql give every byte back.
    ImportovatSoubor(m_db.connection(), "B2", xml, "xml");
    Query back(m_db.connection());
    back.setSql(QStringLiteral("SELECT BIN, OCT, LEG, LEGM FROM B2 ORDER BY K"));
    back.open();
    EXPECT_EQ(back.value(0, 0).bytes, QByteArray::fromHex("00FF10C3A90D0A"));
    EXPECT_EQ(back.value(0, 1).bytes, QByteArray::fromHex("00FF"));
    EXPECT_EQ(back.text(0, 2), QStringLiteral("žluť"));
    EXPECT_EQ(back.text(0, 3), QStringLiteral("žluťoučký"));
    back.close();
    m_db.connection().transaction().commit();

    // The copy holds only table B, and the script file is named B.sql, so its INSERTs target B.
    TestSupport::TempDatabase copy({ddl.arg("B")});
    runIntoCopy(copy, save("firebird-sql", select, "B.sql"));
    Query fromIsql(copy.connection());
    fromIsql.setSql(select);
    fromIsql.open();
    EXPECT_EQ(fromIsql.value(0, 1).bytes, QByteArray::fromHex("00FF10C3A90D0A"));
    EXPECT_EQ(fromIsql.value(0, 2).bytes, QByteArray::fromHex("00FF"));
    EXPECT_EQ(fromIsql.text(0, 3), QStringLiteral("žluť"));
    EXPECT_EQ(fromIsql.value(1, 1).bytes, QByteArray());
    // The empty blob survives the script as empty, not null.
    EXPECT_FALSE(fromIsql.isNull(1, 1));
}

// Controls XML 1.0 cannot carry make no file, with the record and field named; the formats that
// can carry them write them so that their readers give them back.
TEST_F(ExportValues, ControlCharactersAreRefusedWhereTheFormatCannotCarryThem)
{
    const struct
    {
        const char *sql, *text, *name;
        // name is how the character appears in the refusal message. The tab case is accepted by
        // XML and HTML, and the others are refused by both.
        bool xml; // XML and HTML can carry it
    } cases[] = {
        {"ASCII_CHAR(1)", "\x01", "U+0001", false},  {"ASCII_CHAR(31)", "\x1F", "U+001F", false},
        {"ASCII_CHAR(11)", "\x0B", "U+000B", false}, {"_UTF8 x'EFBFBF'", "\xEF\xBF\xBF", "U+FFFF", false},
        {"ASCII_CHAR(9)", "\t", "", true},
    };
    m_db.exec({"CREATE TABLE C (K INTEGER, V VARCHAR(10))"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The table is refilled for each case: record 1 holds 'ok' and record 2 holds the
        // character between A and B, so a refusal must name record 2 and field V.
        m_db.exec({"DELETE FROM C", "INSERT INTO C VALUES (1, 'ok')",
                   QStringLiteral("INSERT INTO C VALUES (2, 'A' || %1 || 'B')").arg(c.sql)});
        const QString select = QStringLiteral("SELECT * FROM C ORDER BY K");
        const QString value = QStringLiteral("A") + QString::fromUtf8(c.text) + QStringLiteral("B");
        for (const char *format : {"xml", "html"}) {
            const QString name = QStringLiteral("c.") + format;
            try {
                // A save that succeeds is allowed only where c.xml is set. A refusal must be an
                // ExportError naming the record, the field, the character and the format in upper
                // case, and must leave no file.
                save(format, select, name);
                EXPECT_TRUE(c.xml) << format << ": written";
            } catch (const ExportError &e) {
                EXPECT_FALSE(c.xml) << e.what();
                EXPECT_EQ(e.record(), 2);
                EXPECT_EQ(e.field(), QStringLiteral("V"));
                EXPECT_EQ(e.message(),
                          QStringLiteral("Hodnotu pole V v záznamu č. 2 nelze zapsat: obsahuje znak %1, "
                                         "který %2 nedovoluje.")
                              .arg(QString::fromLatin1(c.name), QString::fromLatin1(format).toUpper()));
                EXPECT_FALSE(QFileInfo::exists(path(name))) << format;
            }
            // Removing the tab case's file lets the next case's existence check start clean.
            QFile::remove(path(name));
        }
        // Not even a temporary file is left of a refused export.
        for (const QString &file : QDir(m_db.folder()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(file.contains(QLatin1String("xml")) || file.contains(QLatin1String("html")))
                << file.toStdString();
        // JSON and CSV carry every case, including those XML refuses, and their readers give the
        // exact value back.
        for (const char *format : {"json", "csv"}) {
            const IndependentReaders::Rows rows =
                IndependentReaders::python(format, save(format, select, QStringLiteral("c.") + format));
            ASSERT_EQ(rows.size(), 2) << format;
            EXPECT_EQ(rows[1].value(1).text, value) << format;
        }
        // Firebird's script carries every control; isql gives it back.
        TestSupport::TempDatabase copy({"CREATE TABLE C (K INTEGER, V VARCHAR(10))"});
        runIntoCopy(copy, save("firebird-sql", select, "C.sql"));
        EXPECT_EQ(TestSupport::tableRows(copy.connection(), "C").value(1).value(1), value);
    }
}

// The script for other engines: the same literals in every locale, ISO dates and times, decimals
// with a point, doubles that read back the same; and the one for Firebird likewise.
TEST_F(ExportValues, SqlLiteralsAreTheSameInEveryLocale)
{
    // Record 1 sits on small edges: midnight, the smallest step of NUMERIC(18,6), and a quote
    // inside text. Record 2 has fractional seconds, a 12-digit integer part, the double of 0.1 +
    // 0.2 written as 3.0000000000000004E-1, and a null.
    m_db.exec({"CREATE TABLE S (K INTEGER, D DATE, T TIME, TS TIMESTAMP, N NUMERIC(18,6), N2 NUMERIC(4,2), "
               "F DOUBLE PRECISION, R FLOAT, B BOOLEAN, V VARCHAR(10))",
               "INSERT INTO S VALUES (1, '1991-03-04', '00:00:00', '1991-03-04 00:00:00', -0.000001, 12.5, "
               "0.1, 0.5, "
               "TRUE, 'O''Brien')",
               "INSERT INTO S VALUES (2, '2024-03-05', '14:07:09.8', '2024-03-05 14:07:09.8123', "
               "123456789012.345678, -327.68, 3.0000000000000004E-1, -0.375, FALSE, NULL)"});
    // In the generic script, times get four fractional digits (14:07:09.8 becomes 14:07:09.8000),
    // booleans are the quoted words True and False, and null is lower case. All records share one
    // INSERT, and the double keeps the 17 digits of 0.30000000000000004 that read back as the same
    // double.
    const QByteArray sql =
        "BEGIN TRANSACTION;\r\n\r\n-- Table: tabulka\r\n"
        "INSERT INTO s (K, D, T, TS, N, N2, F, R, B, V) VALUES \r\n"
        "(1, '1991-03-04', '00:00:00.0000', '1991-03-04 00:00:00.0000', -0.000001, 12.5, "
        "0.1, 0.5, 'True', 'O''Brien'),\r\n"
        "(2, '2024-03-05', '14:07:09.8000', '2024-03-05 14:07:09.8123', 123456789012.345678, "
        "-327.68, 0.30000000000000004, -0.375, 'False', null);\r\n"
        "\r\nCOMMIT TRANSACTION;\r\n";
    // Doubles for Firebird: plain numbers of up to 15 digits, the rest exactly as integer times a
    // power of two (Firebird's own reading of a 17-digit literal is not exact).
    const QByteArray firebird =
        "INSERT INTO S (K, D, T, TS, N, N2, F, R, B, V) VALUES (1, '1991-03-04', "
        "'00:00:00.0000', '1991-03-04 00:00:00.0000', -0.000001, 12.5, 0.1, 0.5, TRUE, "
        "'O''Brien');\r\n"
        "INSERT INTO S (K, D, T, TS, N, N2, F, R, B, V) VALUES (2, '2024-03-05', "
        "'14:07:09.8000', '2024-03-05 14:07:09.8123', 123456789012.345678, -327.68, "
        "1351079888211149 * POWER(2, -52), -0.375, FALSE, NULL);\r\n"
        "COMMIT;\r\n";
    // The same bytes must come out under four locales, whatever their decimal separators and date
    // layouts.
    for (const char *locale : {"C", "en_US", "en_GB", "cs_CZ"}) {
        SCOPED_TRACE(locale);
        const RegionalSettings rs = RegionalSettings::fromLocale(QLocale(QString::fromLatin1(locale)));
        EXPECT_EQ(readFile(save("sql", "SELECT * FROM S ORDER BY K", "s.sql", rs)), sql);
        // The Firebird form of 0.30000000000000004 is exact: the stored double is 1351079888211149
        // / 2^52, where 2^52 = 4503599627370496, and 0.3 × 2^52 = 1351079888211148.8, so the
        // stored value is the integer just above that times 2^-52.
        const QString script = save("firebird-sql", "SELECT * FROM S ORDER BY K", "s.sql", rs);
        EXPECT_EQ(readFile(script), firebird);
        TestSupport::TempDatabase copy(
            {"CREATE TABLE S (K INTEGER, D DATE, T TIME, TS TIMESTAMP, N NUMERIC(18,6), "
             "N2 NUMERIC(4,2), F DOUBLE PRECISION, R FLOAT, B BOOLEAN, V VARCHAR(10))"});
        // The copy is rebuilt in every locale, and isql's reading of the script must match the
        // original table bit for bit.
        runIntoCopy(copy, script);
        expectSameValues(m_db.connection(), copy.connection(), "S", "S");
    }
}

// A scaled decimal keeps its own digits in JSON, in the layout of the format's numbers: a reader
// that keeps decimals gets the stored value, one that takes doubles the nearest double as before.
TEST_F(ExportValues, JsonWritesScaledDecimalsFromTheirOwnDigits)
{
    const struct
    {
        // json is the exact text of the file; plain is what a reader that keeps decimals gives
        // back.
        const char *column, *literal, *json, *plain;
    } cases[] = {
        {"N2", "86292.94", "8.6292940000000000E+004", "86292.94"},
        {"N2", "1234567890123456.78", "1.23456789012345678E+015", "1234567890123456.78"},
        {"N4", "99999999999.9999", "9.9999999999999900E+010", "99999999999.9999"},
        {"N2", "-0.01", "-1.0000000000000000E-002", "-0.01"},
        {"N2", "0", "0.0000000000000000E+000", "0"},
        {"N2", "92233720368547758.07", "9.223372036854775807E+016", "92233720368547758.07"},
        {"N2", "-92233720368547758.08", "-9.223372036854775808E+016", "-92233720368547758.08"},
        {"D92", "100.00", "1.0000000000000000E+002", "100"},
        {"N41", "-123.4", "-1.2340000000000000E+002", "-123.4"},
        {"N18", "0.000000000000000001", "1.0000000000000000E-018", "0.000000000000000001"},
        {"N4", "12345678901234.5", "1.2345678901234500E+013", "12345678901234.5"},
    };
    m_db.exec({"CREATE TABLE D (K INTEGER, N2 NUMERIC(18,2), N4 NUMERIC(18,4), D92 DECIMAL(9,2), "
               "N41 NUMERIC(4,1), N18 NUMERIC(18,18))"});
    // Each row fills only its case's column, with K equal to the case index.
    for (int i = 0; i < int(std::size(cases)); ++i)
        m_db.exec({QStringLiteral("INSERT INTO D (K, %1) VALUES (%2, %3)")
                       .arg(QString::fromLatin1(cases[i].column))
                       .arg(i)
                       .arg(QString::fromLatin1(cases[i].literal))});
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.literal);
        // Only the case's column is selected, as V, from its own row, so the file holds one
        // object.
        const QString file = save(
            "json",
            QStringLiteral("SELECT %1 AS V FROM D WHERE K = %2").arg(QString::fromLatin1(c.column)).arg(i),
            QStringLiteral("d%1.json").arg(i));
        // The whole file is the byte order mark, the array and object punctuation, and the number
        // as written.
        EXPECT_EQ(readFile(file), QByteArray("\xEF\xBB\xBF[{ \"V\" : ") + c.json + " }]");
        const IndependentReaders::Rows rows = IndependentReaders::python("json-decimal", file);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value(0), (Cell{"decimal", QString::fromLatin1(c.plain)}));
    }
}

// A FLOAT is single precision: its text is the shortest that reads back as the same value, in the
// grid and in every format, and the Firebird script brings it back equal. Doubles keep their rule;
// "Výpis SQL" writes them with the field text's rule and a point.
TEST_F(ExportValues, FloatColumnsGiveTheirShortestTextEverywhere)
{
    const struct
    {
        // text is the shortest text that reads back as the same float, in C layout; czech is the
        // same text with a comma.
        const char *literal, *text, *czech;
    } cases[] = {
        {"0.1", "0.1", "0,1"},
        {"1.1", "1.1", "1,1"},
        {"-2.5", "-2.5", "-2,5"},
        {"0.3", "0.3", "0,3"},
        {"123456.79", "123456.79", "123456,79"},
        {"16777217", "16777216", "16777216"},
        {"1e10", "10000000000", "10000000000"},
        {"3.4028234e38", "3.4028235E+38", "3,4028235E+38"},
        {"1e-45", "1E-45", "1E-45"},
        {"-1.17549435e-38", "-1.1754944E-38", "-1,1754944E-38"},
        // The one float whose shortest text's double lies on the midpoint of two floats: written
        // as a parameter, as Firebird's own reading of the literal gives the other float.
        {nullptr, "7.038531E-26", "7,038531E-26"},
    };
    m_db.exec({"CREATE TABLE F (K INTEGER, R FLOAT, D DOUBLE PRECISION)"});
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Cases with a literal are inserted by SQL into both R and D; the midpoint case goes
        // through the query as a parameter instead.
        if (cases[i].literal) {
            m_db.exec({QStringLiteral("INSERT INTO F VALUES (%1, %2, %2)")
                           .arg(i)
                           .arg(QString::fromLatin1(cases[i].literal))});
            continue;
        }
        float single = 0;
        // The float overload of std::from_chars parses the text to its nearest float, which is
        // then stored through append and applyUpdates.
        std::from_chars(cases[i].text, cases[i].text + std::strlen(cases[i].text), single);
        Query q(m_db.connection());
        q.setSql(QStringLiteral("SELECT * FROM F"));
        q.open();
        const int row = q.append();
        q.setValue(row, 0, Value::fromInt(i));
        q.setValue(row, 1, Value::fromDouble(double(single)));
        q.setValue(row, 2, Value::fromDouble(double(single)));
        q.applyUpdates();
        q.close();
        m_db.connection().transaction().commit();
    }
    const RegionalSettings c = RegionalSettings::fromLocale(QLocale::c());
    const QString select = QStringLiteral("SELECT K, R FROM F ORDER BY K");
    std::vector<float> stored;
    {
        Query q(m_db.connection());
        q.setSql(select);
        q.open();
        for (int i = 0; i < int(std::size(cases)); ++i) {
            // The same query gives the text under C settings and under Czech settings, switched
            // record by record.
            q.setSettings(c);
            EXPECT_EQ(q.text(i, 1), QString::fromLatin1(cases[i].text));
            q.setSettings(TestSupport::czech());
            EXPECT_EQ(q.text(i, 1), QString::fromLatin1(cases[i].czech));
            // Read back as a FLOAT, the text and the value are the FLOAT stored.
            float back = 0;
            std::from_chars(cases[i].text, cases[i].text + std::strlen(cases[i].text), back);
            // The value's double narrowed to float must equal both the text's own float and the
            // table column's stored value.
            EXPECT_EQ(float(q.value(i, 1).d), back) << cases[i].text;
            EXPECT_EQ(float(q.value(i, 1).d), float(q.table().column(1).doubleAt(i))) << cases[i].text;
            // stored keeps each record's float for the JSON check below.
            stored.push_back(float(q.table().column(1).doubleAt(i)));
        }
        q.close();
        m_db.connection().transaction().commit();
    }
    const QStringList columns = {QStringLiteral("K"), QStringLiteral("R")};
    // Text formats and "Výpis SQL" carry the text; JSON's numbers read as doubles are the double of
    // that text, which is the same FLOAT (for the one on a midpoint, the next double toward it).
    for (const char *format : {"csv", "html", "json", "sql"}) {
        SCOPED_TRACE(format);
        const QString file = save(QString::fromLatin1(format), select, QStringLiteral("F.") + format, c);
        const IndependentReaders::Rows rows =
            IndependentReaders::python(QString::fromLatin1(format), file, QStringLiteral("F"), columns);
        ASSERT_EQ(rows.size(), int(std::size(cases)));
        for (int i = 0; i < rows.size(); ++i) {
            const Cell cell = rows[i].value(1);
            const double number = QString::fromLatin1(cases[i].text).toDouble();
            // Text cells must equal the text. Numbers for literal cases, and every number in the
            // generic script, must equal the text read as a double. For the midpoint case in a
            // format that writes numbers, the written double must narrow to the stored float,
            // while the text's own double narrows to the other float.
            if (cell.type == QLatin1String("str")) {
                EXPECT_EQ(cell.text, QString::fromLatin1(cases[i].text));
            } else if (cases[i].literal || qstrcmp(format, "sql") == 0) {
                EXPECT_EQ(cell.text.toDouble(), number) << cell.text.toStdString();
            } else {
                EXPECT_EQ(float(cell.text.toDouble()), stored[size_t(i)]) << cell.text.toStdString();
                EXPECT_NE(float(number), stored[size_t(i)]);
            }
        }
    }
    QString error;
    const QList<QStringList> records =
        IndependentReaders::xmlValues(readFile(save("xml", select, "F.xml", c)), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(records.size(), int(std::size(cases)));
    for (int i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].value(1), QString::fromLatin1(cases[i].text));

    // The Firebird script must give back R and D equal, the midpoint case included.
    TestSupport::TempDatabase copy({"CREATE TABLE F (K INTEGER, R FLOAT, D DOUBLE PRECISION)"});
    runIntoCopy(copy, save("firebird-sql", "SELECT * FROM F ORDER BY K", "F.sql", c));
    expectSameValues(m_db.connection(), copy.connection(), "F", "F");

    // The double column: 0.1 is 0.1 in "Výpis SQL" too, not 1.0000000000000001E-01.
    const QByteArray sql = readFile(save("sql", "SELECT K, D FROM F WHERE K = 0", "D.sql", c));
    EXPECT_TRUE(sql.contains("\r\n(0, 0.1);\r\n")) << sql.toStdString();
}

TEST_F(ExportValues, SqlNamesAreQuotedUnlessPlainUpperCase)
{
    const struct
    {
        // From the cases: a name of upper-case letters, digits, '_' and '$' that starts with a
        // letter is written bare. Lower case, the reserved word ORDER and a leading digit get
        // quoted, an inner quote is doubled, and a name holding a parenthesis, semicolon and
        // comment marker is quoted whole.
        const char *name, *written;
    } cases[] = {
        {"ID", "ID"},
        {"CENA_S_DPH$2", "CENA_S_DPH$2"},
        {"Cena s DPH", "\"Cena s DPH\""},
        {"a", "\"a\""},
        {"ORDER", "\"ORDER\""},
        {"1A", "\"1A\""},
        {"x\"y", "\"x\"\"y\""},
        {"A) VALUES (1);DROP TABLE Z;--", "\"A) VALUES (1);DROP TABLE Z;--\""},
    };
    for (const auto &c : cases) {
        FieldDef def;
        def.name = QString::fromUtf8(c.name);
        def.type = FieldType::ftInteger;
        MemoryDataset ds;
        ds.open({def});
        ds.setValue(ds.append(), 0, Value::fromInt(1));
        for (const char *format : {"sql", "firebird-sql"}) {
            // Both formats write to T.sql, so the table name is T and each save replaces the
            // previous file.
            const QString file = path(QStringLiteral("T.sql"));
            findExportFormat(QString::fromLatin1(format))->save(ds, file);
            EXPECT_TRUE(readFile(file).contains(QByteArray("INSERT INTO T (") + c.written + ") VALUES "))
                << format << ": " << readFile(file).toStdString();
        }
    }

    // An alias made to end the statement stays a name when the script runs again.
    const QString column = QStringLiteral("\"A) VALUES (1);DROP TABLE Z;--\"");
    // The quoted column name also exists in real tables. After the script runs, T holds 7 and Z
    // still exists with no rows, so the name ended no statement.
    m_db.exec({"CREATE TABLE Z (K INTEGER)", QStringLiteral("CREATE TABLE T (%1 INTEGER)").arg(column),
               QStringLiteral("INSERT INTO T VALUES (7)")});
    TestSupport::TempDatabase copy(
        {"CREATE TABLE Z (K INTEGER)", QStringLiteral("CREATE TABLE T (%1 INTEGER)").arg(column)});
    runIntoCopy(copy, save("firebird-sql", "SELECT * FROM T", "T.sql"));
    EXPECT_EQ(TestSupport::tableRows(copy.connection(), "T"), QList<QStringList>({{"7"}}));
    EXPECT_EQ(TestSupport::tableRows(copy.connection(), "Z"), QList<QStringList>());
    // The generic script, read by the Python reader, gives back the one integer under that name.
    const IndependentReaders::Rows sqlite = IndependentReaders::python(
        "sql", save("sql", "SELECT * FROM T", "T.sql"), "T", {"A) VALUES (1);DROP TABLE Z;--"});
    EXPECT_EQ(sqlite, IndependentReaders::Rows({{{"int", "7"}}}));
}

// Firebird does not read every 17-digit literal back as the same double; the script's forms do.
TEST_F(ExportValues, FirebirdScriptGivesEveryDoubleBack)
{
    std::vector<double> values = {0.0,
                                  0.1,
                                  0.1 + 0.2,
                                  1.0 / 3.0,
                                  -2.5,
                                  1e22,
                                  1e23,
                                  1e300,
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  double(0.1f),
                                  123456789012345.6,
                                  999999999999999.0};
    // A fixed seed gives the same 285 random doubles on every run. Random 64-bit patterns are
    // reinterpreted as doubles, so exponents and subnormals of every size appear. NaN and
    // infinities are skipped, since the script refuses them.
    std::mt19937_64 random(20240305);
    while (values.size() < 300) {
        const std::uint64_t bits = random();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
            values.push_back(d);
    }
    m_db.exec({"CREATE TABLE F (K INTEGER, V DOUBLE PRECISION)"});
    Query q(m_db.connection());
    q.setSql(QStringLiteral("SELECT * FROM F"));
    q.open();
    // Rows are added through the query with K equal to the index, and all of them are written by a
    // single applyUpdates.
    for (size_t i = 0; i < values.size(); ++i) {
        const int row = q.append();
        q.setValue(row, 0, Value::fromInt(qint64(i)));
        q.setValue(row, 1, Value::fromDouble(values[i]));
    }
    q.applyUpdates();
    q.close();
    m_db.connection().transaction().commit();
    TestSupport::TempDatabase copy({"CREATE TABLE F (K INTEGER, V DOUBLE PRECISION)"});
    runIntoCopy(copy, save("firebird-sql", "SELECT * FROM F ORDER BY K", "F.sql"));
    expectSameValues(m_db.connection(), copy.connection(), "F", "F");
}

// A value longer than one literal is joined from several; a statement longer than the engine takes
// and a number SQL cannot write are refused with the record named, and no file is left.
TEST_F(ExportValues, FirebirdScriptJoinsLongValuesAndRefusesWhatFirebirdCannotTake)
{
    const QString ddl =
        QStringLiteral("CREATE TABLE L (K INTEGER, T BLOB SUB_TYPE TEXT, B BLOB SUB_TYPE BINARY, "
                       "V VARCHAR(16000) CHARACTER SET WIN1250)");
    // Record 1 sets only K, so null T, B and V must survive the script too.
    m_db.exec({ddl, "INSERT INTO L (K) VALUES (1)"});
    {
        Query q(m_db.connection());
        q.setSql(QStringLiteral("SELECT * FROM L"));
        q.open();
        const int row = q.append();
        q.setValue(row, 0, Value::fromInt(2));
        // 20000 copies of a non-ASCII letter, a CR LF, and then 20000 'a' make a memo far longer
        // than one literal.
        q.setText(row, 1,
                  QString(20000, QChar(0x017E)) + QStringLiteral("\r\n") + QString(20000, QLatin1Char('a')));
        QByteArray bytes(70000, '\0');
        // The char conversion keeps the low eight bits of i * 7. Since 7 is odd, every 256
        // consecutive values of i give all 256 byte values.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        q.setValue(row, 2, Value::fromBytes(bytes));
        // A trailing CR in a WIN1250 VARCHAR must come back as well.
        q.setText(row, 3, QStringLiteral("řádek") + QChar(13));
        q.applyUpdates();
        m_db.connection().transaction().commit();
    }
    const QString script = save("firebird-sql", "SELECT * FROM L ORDER BY K", "L.sql");
    // These casts appear only where a value was split into several literals and joined, which this
    // check requires for the memo and the blob.
    EXPECT_TRUE(readFile(script).contains("CAST(_UTF8 '")) << "the memo needs more literals";
    EXPECT_TRUE(readFile(script).contains("CAST(x'")) << "the blob needs more literals";
    TestSupport::TempDatabase copy({ddl});
    runIntoCopy(copy, script);
    expectSameValues(m_db.connection(), copy.connection(), "L", "L");

    const struct
    {
        const char *name;
        FieldType type;
        Value value;
        const char *message;
    } refusals[] = {
        {"DLOUHY", FieldType::ftMemo, Value::fromText(QString(11 * 1024 * 1024, QLatin1Char('x'))),
         "Záznam č. 2 nelze zapsat: jeho příkaz INSERT by měl"},
        {"CISLO", FieldType::ftFloat, Value::fromDouble(std::nan("")), "Hodnotu pole CISLO v záznamu č. 2"},
    };
    for (const auto &r : refusals) {
        FieldDef def;
        def.name = QString::fromLatin1(r.name);
        def.type = r.type;
        MemoryDataset ds;
        ds.open({def});
        // The first record is left empty, so the offending value sits in record 2, which the error
        // must name.
        ds.append();
        ds.setValue(ds.append(), 0, r.value);
        const QString file = path(QStringLiteral("odmitnuto.sql"));
        try {
            findExportFormat(QStringLiteral("firebird-sql"))->save(ds, file);
            ADD_FAILURE() << r.name << ": written";
        } catch (const ExportError &e) {
            EXPECT_EQ(e.record(), 2);
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(r.message))) << e.what();
        }
        // Whatever the refusal, no file may be left at the target path.
        EXPECT_FALSE(QFileInfo::exists(file)) << r.name;
    }
}

// ARRAY columns are written as their text by every format that has text for them; Firebird's
// script, which has no way to insert an array, and the import, which cannot write one, refuse.
TEST_F(ExportValues, ArraysAreWrittenAsTheirText)
{
    // Record 1 gets both arrays filled below, and record 2 keeps them null.
    m_db.exec({"CREATE TABLE A (K INTEGER, I INTEGER[3], V VARCHAR(5)[2])", "INSERT INTO A (K) VALUES (1)",
               "INSERT INTO A (K) VALUES (2)"});
    TestSupport::writeArray(
        m_db.connection(), "A", "I", "K = 1",
        {TestSupport::int32Element(1), TestSupport::int32Element(-2), TestSupport::int32Element(300000)});
    TestSupport::writeArray(m_db.connection(), "A", "V", "K = 1",
                            {"a'b", QString::fromUtf8("žluť").toUtf8()});
    const QString select = QStringLiteral("SELECT * FROM A ORDER BY K");
    // Arrays are written in braces with commas, and text elements are quoted with any inner quote
    // doubled.
    const QString ints = QStringLiteral("{1,-2,300000}"), texts = QStringLiteral("{'a''b','žluť'}");

    QString error;
    // The null arrays of record 2 read as empty text in XML.
    EXPECT_EQ(IndependentReaders::xmlValues(readFile(save("xml", select, "a.xml")), &error),
              QList<QStringList>({{"1", ints, texts}, {"2", "", ""}}));
    for (const char *format : {"json", "csv", "html"}) {
        const IndependentReaders::Rows rows =
            IndependentReaders::python(format, save(format, select, QStringLiteral("a.") + format));
        ASSERT_EQ(rows.size(), 2) << format;
        EXPECT_EQ(rows[0].value(1).text, ints) << format;
        EXPECT_EQ(rows[0].value(2).text, texts) << format;
    }
    // The generic script writes arrays as strings.
    EXPECT_EQ(IndependentReaders::python("sql", save("sql", select, "a.sql"), "a", {"K", "I", "V"}).value(0),
              QList<Cell>({{"int", "1"}, {"str", ints}, {"str", texts}}));

    // The Firebird script stops at the first array it meets: record 1, field I. No A.sql is left
    // behind.
    try {
        save("firebird-sql", select, "A.sql");
        ADD_FAILURE() << "an array written";
    } catch (const ExportError &e) {
        EXPECT_EQ(e.record(), 1);
        EXPECT_EQ(e.field(), QStringLiteral("I"));
    }
    EXPECT_FALSE(QFileInfo::exists(path("A.sql")));

    // Importing the XML written above into A fails at record 1 with the read-only message, and A
    // still has only its two records.
    try {
        ImportovatSoubor(m_db.connection(), "A", path("a.xml"), "xml");
        ADD_FAILURE() << "an array imported";
    } catch (const LoadError &e) {
        EXPECT_EQ(e.record(), 1);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Pole I je typu ARRAY a lze je jen číst.")))
            << e.what();
    }
    EXPECT_EQ(TestSupport::tableRows(m_db.connection(), "A").size(), 2);
}

// Firebird's own example database, as a new user tries it under the C locale of a server: dates
// are dates, arrays are text (filled in as upstream fills them; Debian's script cannot), and every
// table of it makes files that the independent readers take.
TEST_F(ExportValues, EmployeeExampleDatabaseInTheCLocale)
{
    QTemporaryDir dir;
    // An empty path means the example database could not be built, which stops the test.
    const QString database = IndependentReaders::createEmployeeDatabase(dir.path());
    ASSERT_FALSE(database.isEmpty());
    Connection employee;
    TestSupport::configure(employee, database);
    employee.open();
    // Each of these calls fills one array, in a different table, so arrays of both numbers and
    // text appear in the exports.
    TestSupport::writeArray(employee, "PROJ_DEPT_BUDGET", "QUART_HEAD_CNT",
                            "FISCAL_YEAR = 1994 AND PROJ_ID = 'GUIDE' AND DEPT_NO = '100'",
                            {TestSupport::int32Element(1), TestSupport::int32Element(1),
                             TestSupport::int32Element(1), TestSupport::int32Element(0)});
    TestSupport::writeArray(employee, "JOB", "LANGUAGE_REQ",
                            "JOB_CODE = 'Eng' AND JOB_GRADE = 2 AND JOB_COUNTRY = 'USA'",
                            {"Japanese", "Mandarin", "English"});
    const RegionalSettings c = RegionalSettings::fromLocale(QLocale::c());
    // C settings become current here and are also set on every query below, so nothing falls back
    // to the Czech settings from SetUp.
    RegionalSettings::setCurrent(c);

    // In the C locale, dates are shown in ISO form. LANGUAGE_REQ has three elements written, and
    // the others show as empty quoted text.
    const struct
    {
        const char *sql, *text;
    } values[] = {
        {"SELECT HIRE_DATE FROM EMPLOYEE WHERE EMP_NO = 2", "1988-12-28"},
        {"SELECT QUART_HEAD_CNT FROM PROJ_DEPT_BUDGET WHERE FISCAL_YEAR = 1994 AND PROJ_ID = 'GUIDE' AND "
         "DEPT_NO = '100'",
         "{1,1,1,0}"},
        {"SELECT LANGUAGE_REQ FROM JOB WHERE JOB_CODE = 'Eng' AND JOB_GRADE = 2 AND JOB_COUNTRY = 'USA'",
         "{'Japanese','Mandarin','English','',''}"},
        {"SELECT CHANGE_DATE FROM SALARY_HISTORY WHERE EMP_NO = 28", "1992-12-15"},
    };
    for (const auto &v : values) {
        Query q(employee);
        q.setSettings(c);
        q.setSql(QString::fromUtf8(v.sql));
        q.open();
        ASSERT_GT(q.recordCount(), 0) << v.sql;
        EXPECT_EQ(q.text(0, 0), QString::fromUtf8(v.text)) << v.sql;
    }

    Query tables(employee);
    // System flag 0 and no view BLR select the user tables only, and the example must have at
    // least ten of them.
    tables.setSql(
        QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND "
                       "RDB$VIEW_BLR IS NULL ORDER BY 1"));
    tables.open();
    QStringList names;
    for (int r = 0; r < tables.recordCount(); ++r)
        names << tables.text(r, 0);
    tables.close();
    ASSERT_GE(names.size(), 10);
    for (const QString &table : names) {
        SCOPED_TRACE(table.toStdString());
        Query q(employee);
        q.setSettings(c);
        q.setSql(QStringLiteral("SELECT * FROM %1").arg(table));
        q.open();
        QStringList columns;
        for (const FieldDef &d : q.fieldDefs())
            columns << d.name;
        // XML is checked by xmllint alone; for every other format, the Python reader must give as
        // many rows as the query has records.
        for (const char *format : {"xml", "json", "csv", "html", "sql"}) {
            const QString file = dir.filePath(table + QLatin1Char('.') + QString::fromLatin1(format));
            findExportFormat(QString::fromLatin1(format))->save(q, file);
            if (qstrcmp(format, "xml") == 0) {
                const IndependentReaders::Run lint = IndependentReaders::xmllint(file);
                EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
                continue;
            }
            EXPECT_EQ(IndependentReaders::python(format, file, table, columns).size(), q.recordCount())
                << format;
        }
    }
    tables.close();
    // The commit ends the read transaction left open on the example database.
    employee.transaction().commit();
}

} // namespace
