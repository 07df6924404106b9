/*
 * Exports one Firebird table holding every supported type to each format, and reads the file back
 * through a program that has no part in the export, checking each value against the original
 * query. The fixture runs once per locale: it sets the current regional settings, writes the array
 * column and keeps the original query open as the reference. save runs a fresh query through the
 * named export format. expectRows walks Python's cells, expectCell compares typed values and hands
 * text on to expectText, which applies the format's text form; XML and the Firebird script are
 * also loaded back into a table and compared value by value.
 */
#include "IndependentReaders.h"
#include "database/FieldText.h"
#include "database/MemoryDataset.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "export/ExportDataset.h"
#include "export/ExportFormats.h"
#include "import/ZapisImportu.h"
#include "support/ArrayValues.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using IndependentReaders::Cell;

namespace {

// Every type the layer knows, in a real table: extremes, a binary blob with bytes 00 and FF, a memo
// with CR LF and a lone CR, Czech text, legacy text in charset NONE, an array, NUMERIC(18,6), a TIME
// with a fraction, a midnight TIMESTAMP; and a record of nulls. No value is empty: the record file,
// CSV and HTML write an empty value as they write a null, as they always have.
const QString kColumns = QStringLiteral(
    "K INTEGER, SI SMALLINT, BI BIGINT, N42 NUMERIC(4,2), N186 NUMERIC(18,6), R FLOAT, DP DOUBLE PRECISION, "
    "D DATE, T TIME, TS TIMESTAMP, MID TIMESTAMP, B BOOLEAN, C CHAR(5), V VARCHAR(40), "
    "OCT VARCHAR(8) CHARACTER SET OCTETS, LEG VARCHAR(10) CHARACTER SET NONE, MEMO BLOB SUB_TYPE TEXT, "
    "BIN BLOB SUB_TYPE BINARY");
// RT carries the array column ARR and RT2 the same columns without it; the third record sets only
// K, so every other field of it is null.
const QStringList kSchema = {
    QStringLiteral("CREATE TABLE RT (%1, ARR INTEGER[3])").arg(kColumns),
    // Arrays cannot be written back: the copies have no such column.
    QStringLiteral("CREATE TABLE RT2 (%1)").arg(kColumns),
    "INSERT INTO RT VALUES (1, -32768, -9223372036854775807, -327.68, 123456789012.345678, 0.1, "
    "3.0000000000000004E-1, '1991-03-04', '14:07:09.8123', '2024-03-05 14:07:09.8', '1991-03-04 00:00:00', "
    "TRUE, "
    "'abcde', 'Žluťoučký kůň \"úpěl\" <&> | '';', x'00FF', x'9E6C759D', "
    "'řádek1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'řádek2' || ASCII_CHAR(13) || 'konec', "
    "x'00FF10C3A90D0A', "
    "NULL)",
    "INSERT INTO RT VALUES (2, 32767, 9223372036854775807, 0.01, -0.000001, -0.375, 1E300, '9999-12-31', "
    "'00:00:00', '0001-01-01 00:00:00.0001', '2000-02-29 00:00:00', FALSE, 'ab cd', 'O''Brien', x'7F00', "
    "'plain', "
    "'jeden řádek', x'FF', NULL)",
    "INSERT INTO RT (K) VALUES (3)",
};
// Ordering by K makes row r of every read-back file the record whose K is r + 1.
const QString kSelect = QStringLiteral("SELECT * FROM RT ORDER BY K");
const QString kSelectCopyable = QStringLiteral(
    "SELECT K, SI, BI, N42, N186, R, DP, D, T, TS, MID, B, C, V, OCT, LEG, MEMO, BIN FROM RT ORDER BY K");

// Kind, integer part, scale and bytes must match exactly; d is compared only for doubles, with no
// tolerance, so the unused d of other kinds cannot cause a mismatch.
bool sameValue(const Value &a, const Value &b)
{
    return a.kind == b.kind && a.i == b.i && a.scale == b.scale && a.bytes == b.bytes &&
           (a.kind != Value::Kind::Double || a.d == b.d);
}

QString trimmedText(const QString &text)
{
    // Strips every character with code 32 or below from both ends, tabs, CR and LF included: a c
    // with a space before it and a space, CR and LF after it becomes just c.
    int begin = 0, end = int(text.size());
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// Line ends as an HTML reader gives them.
QString htmlLineEnds(QString text)
{
    // CR LF is replaced before lone CR, so a, CR LF, b, CR, c becomes a, LF, b, LF, c; the other
    // order would turn each CR LF into two line feeds.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

using TestSupport::readFile;

class RoundTrip : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // The locale comes from the test parameter and becomes the current settings, which
        // TearDown resets to Czech for the tests that follow.
        m_rs = RegionalSettings::fromLocale(QLocale(QString::fromLatin1(GetParam())));
        RegionalSettings::setCurrent(m_rs);
        // The array is written before the reference query opens, so the query reads it; record 1
        // gets the elements 1, 2, 3.
        TestSupport::writeArray(
            m_db.connection(), "RT", "ARR", "K = 1",
            {TestSupport::int32Element(1), TestSupport::int32Element(2), TestSupport::int32Element(3)});
        m_original = std::make_unique<Query>(m_db.connection());
        m_original->setSettings(m_rs);
        m_original->setSql(kSelect);
        m_original->open();
    }

    void TearDown() override
    {
        // The reference query is closed before the fixture's members, the database among them, are
        // destroyed.
        m_original.reset();
        RegionalSettings::setCurrent(TestSupport::czech());
    }

    QString save(const QString &format, const QString &name, const QString &sql = kSelect)
    {
        Query q(m_db.connection());
        q.setSettings(m_rs);
        q.setSql(sql);
        q.open();
        const QString file = m_db.folder() + QLatin1Char('/') + name;
        // The format is looked up by name and writes the whole open query to the file; the commit
        // afterwards ends the transaction the query ran in.
        findExportFormat(format)->save(q, file);
        q.close();
        m_db.connection().transaction().commit();
        return file;
    }

    const FieldDef &def(int col) const { return m_original->field(col); }
    Value original(int row, int col) const { return m_original->value(row, col); }

    // Text read from a file gives the original value: bytes from hexadecimal, text and arrays as
    // they are (in the form the format gives them), the rest through the field's own conversion.
    template <typename TextForm>
    void expectText(const QString &text, int row, int col, const char *format, TextForm form)
    {
        const Value v = original(row, col);
        const std::string where = std::string(format) + ", " + def(col).name.toStdString() + " of record " +
                                  std::to_string(row + 1) + ": \"" + text.toStdString() + "\"";
        // A null must come back as empty text. Binary fields are compared as bytes decoded from
        // hexadecimal, where text that is not hexadecimal yields a placeholder that fails the
        // check. Text and arrays are compared after the format's text form, and every other type
        // is parsed back with the field's conversion under the test's regional settings.
        if (v.isNull()) {
            EXPECT_TRUE(text.isEmpty()) << where;
        } else if (isBinaryType(def(col).type)) {
            EXPECT_EQ(FieldText::fromHex(text).value_or("not hexadecimal"), v.bytes) << where;
        } else if (isTextType(def(col).type) || def(col).type == FieldType::ftArray) {
            EXPECT_EQ(text, form(QString::fromUtf8(v.bytes))) << where;
        } else {
            EXPECT_TRUE(sameValue(FieldText::parse(text, def(col), m_rs), v)) << where;
        }
    }

    // A value as Python gives it: numbers as numbers, the rest as text.
    template <typename TextForm>
    void expectCell(const Cell &cell, int row, int col, const char *format, TextForm form)
    {
        const Value v = original(row, col);
        const std::string where = std::string(format) + ", " + def(col).name.toStdString() + " of record " +
                                  std::to_string(row + 1) + ": " + cell.type.toStdString() + " " +
                                  cell.text.toStdString();
        // Python's type decides the check: null needs a null original, int an integer value, bool
        // a boolean, bytes the same bytes from hex, and str falls through to expectText.
        if (cell.type == QLatin1String("null")) {
            EXPECT_TRUE(v.isNull()) << where;
        } else if (cell.type == QLatin1String("int")) {
            EXPECT_TRUE(sameValue(Value::fromInt(cell.text.toLongLong()), v)) << where;
        } else if (cell.type == QLatin1String("float")) {
            // JSON and other engines hold decimals as doubles: the one nearest to the exact value.
            std::string exact;
            // A decimal is written exactly with a point and parsed to the nearest double: N42 of
            // record 1 holds -32768 at scale 2, giving -327.68.
            if (v.kind == Value::Kind::Decimal)
                FieldText::appendDecimal(exact, v.i, v.scale, ".");
            const double expected =
                v.kind == Value::Kind::Decimal ? QString::fromStdString(exact).toDouble() : v.d;
            EXPECT_EQ(cell.text.toDouble(), expected) << where;
        } else if (cell.type == QLatin1String("bool")) {
            EXPECT_TRUE(sameValue(Value::fromBool(cell.text == QLatin1String("true")), v)) << where;
        } else if (cell.type == QLatin1String("bytes")) {
            EXPECT_EQ(QByteArray::fromHex(cell.text.toLatin1()), v.bytes) << where;
        } else {
            expectText(cell.text, row, col, format, form);
        }
    }

    template <typename TextForm>
    void expectRows(const IndependentReaders::Rows &rows, const char *format, TextForm form)
    {
        // The ASSERTs return from this helper on a count mismatch, so cells are never indexed past
        // a short row; the failure stays recorded for the test.
        ASSERT_EQ(rows.size(), m_original->recordCount()) << format;
        for (int r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), m_original->fieldCount()) << format;
            for (int c = 0; c < rows[r].size(); ++c)
                expectCell(rows[r][c], r, c, format, form);
        }
    }

    // Both tables, value by value, bytes and all.
    void expectSameValues(Connection &copy, const QString &table)
    {
        Query back(copy);
        back.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY K").arg(table));
        back.open();
        ASSERT_EQ(back.recordCount(), m_original->recordCount());
        for (int r = 0; r < back.recordCount(); ++r) {
            for (int c = 0; c < back.fieldCount(); ++c) {
                // Columns are matched by name, since the copy's table lacks ARR and its positions
                // need not equal the original's.
                const int col = m_original->fieldIndex(back.field(c).name);
                EXPECT_TRUE(sameValue(back.value(r, c), original(r, col)))
                    << table.toStdString() << ", " << back.field(c).name.toStdString() << " of record "
                    << r + 1 << ": " << m_original->text(r, col).toStdString() << " came back as "
                    << back.text(r, c).toStdString();
            }
        }
        back.close();
        // The commit ends the transaction the read used on the copy's connection.
        copy.transaction().commit();
    }

    // Each test gets a fresh database built from kSchema.
    TestSupport::TempDatabase m_db{kSchema};
    RegionalSettings m_rs;
    std::unique_ptr<Query> m_original;
};

const auto asItIs = [](const QString &text) { return text; };

TEST_P(RoundTrip, XmlThroughXmllintQtAndTheImport)
{
    const QString file = save("xml", "rt.xml");
    const IndependentReaders::Run lint = IndependentReaders::xmllint(file);
    EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
    QString error;
    const QList<QStringList> records = IndependentReaders::xmlValues(readFile(file), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // One record element per database record, each with one field element per column, ARR
    // included.
    ASSERT_EQ(records.size(), m_original->recordCount());
    for (int r = 0; r < records.size(); ++r) {
        ASSERT_EQ(records[r].size(), m_original->fieldCount());
        // The record file trims every value, as it always has.
        for (int c = 0; c < records[r].size(); ++c)
            expectText(records[r][c], r, c, "xml", trimmedText);
    }
    // The file is imported into RT2 on the same connection, and RT2 must then match RT in every
    // column it has.
    ImportovatSoubor(m_db.connection(), "RT2", file, "xml");
    expectSameValues(m_db.connection(), "RT2");
}

TEST_P(RoundTrip, JsonThroughPython)
{
    // json.load gives numbers as int or float and the rest as strings, so asItIs leaves text
    // unchanged.
    expectRows(IndependentReaders::python("json", save("json", "rt.json")), "json", asItIs);
}

TEST_P(RoundTrip, CsvThroughPython)
{
    expectRows(IndependentReaders::python("csv", save("csv", "rt.csv")), "csv", asItIs);
}

TEST_P(RoundTrip, HtmlThroughHtml5lib)
{
    IndependentReaders::Rows rows = IndependentReaders::python("html", save("html", "rt.html"));
    // The page's &nbsp; marks an empty cell.
    for (QList<Cell> &row : rows) {
        for (Cell &cell : row) {
            // A cell holding only a no-break space is taken as empty, so a null compares as empty
            // text.
            if (cell.text == QString(QChar(0x00A0)))
                cell.text.clear();
        }
    }
    // An HTML parser turns CR LF and lone CR in text into line feeds, so the expected text is
    // converted the same way.
    expectRows(rows, "html", htmlLineEnds);
}

TEST_P(RoundTrip, SqlScriptThroughSqlite)
{
    QStringList columns;
    // Every field name, ARR included, so the sqlite table has one column per exported value.
    for (const FieldDef &d : m_original->fieldDefs())
        columns << d.name;
    // The script trims text, as it always has.
    expectRows(IndependentReaders::python("sql", save("sql", "rt.sql"), "rt", columns), "sql", trimmedText);
}

// The script comes from kSelectCopyable without ARR and runs unchanged under three connection
// character sets.
TEST_P(RoundTrip, FirebirdScriptThroughIsql)
{
    // Every column comes from RT: the script inserts into RT, whatever the file's name.
    const QString script = save("firebird-sql", "RT2.sql", kSelectCopyable);
    // Whatever character set isql's connection has: its own default (NONE), UTF8, a legacy one.
    for (const QString &charSet : {QString(), QStringLiteral("UTF8"), QStringLiteral("WIN1250")}) {
        SCOPED_TRACE(charSet.toStdString());
        // Each character set gets a new database with RT lacking ARR; its connection is closed
        // before isql attaches and reopened for the comparison.
        TestSupport::TempDatabase copy({QStringLiteral("CREATE TABLE RT (%1)").arg(kColumns)});
        copy.connection().close();
        const IndependentReaders::Run r = IndependentReaders::isql(script, copy.path(), charSet);
        copy.connection().open();
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        // Any output, even a warning, fails the test, as does a non-zero exit code.
        EXPECT_TRUE(r.output.trimmed().isEmpty()) << r.output.toStdString();
        expectSameValues(copy.connection(), "RT");
    }
}

TEST_P(RoundTrip, DatasetFilesThroughTheirLoaderAndZlib)
{
    const QByteArray packet = readFile(save("ds", "rt.ds"));
    // The ds packet must load back with the same values in the same positions.
    const std::unique_ptr<MemoryDataset> loaded = loadDatasetPacket(packet);
    ASSERT_EQ(loaded->recordCount(), m_original->recordCount());
    for (int r = 0; r < loaded->recordCount(); ++r) {
        for (int c = 0; c < loaded->fieldCount(); ++c)
            EXPECT_TRUE(sameValue(loaded->value(r, c), original(r, c)))
                << def(c).name.toStdString() << " " << r;
    }
    const IndependentReaders::Rows inflated = IndependentReaders::python("zlib", save("dsz", "rt.dsz"));
    // The dsz file inflates with Python's zlib to one bytes cell whose hex must equal the ds
    // packet, so dsz holds that same packet compressed.
    ASSERT_EQ(inflated.size(), 1);
    EXPECT_EQ(inflated[0].value(0).text, QString::fromLatin1(packet.toHex().toUpper()));
}

// C and cs_CZ differ in decimal mark and digit grouping, so every format runs under both.
INSTANTIATE_TEST_SUITE_P(Locales, RoundTrip, ::testing::Values("C", "cs_CZ"));

} // namespace
