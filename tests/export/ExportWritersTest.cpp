/*
 * Pins the exact bytes that the XML, JSON, CSV, SQL and HTML exports produce, at three levels. At
 * the top level, whole outputs for small fixture datasets are compared against literal strings.
 * Below that, the helpers each format relies on are checked one by one: XML element and name
 * encoding, JSON numbers and strings, CSV quoting, SQL literals and table names, and the HTML
 * stamp. The two `DirectValues` tests rebuild the expected output cell by cell from the field text
 * routines, under several regional settings, to show that the writers' direct buffer output
 * matches them. The file tests check that each `Ulozit` function writes what its `Vytvorit`
 * counterpart returns, leaves the dataset on its last record, and on failure keeps what was
 * already on disk.
 */
#include "export/ExportCSV.h"
#include "ExportFixtures.h"
#include "export/ExportHTML.h"
#include "export/ExportJSON.h"
#include "export/ExportSQL.h"
#include "export/ExportXML.h"
#include "export/SqlText.h"
#include "export/WriterSupport.h"
#include "export/XmlNames.h"
#include "support/TestSupport.h"

#include "database/Error.h"
#include "database/FieldText.h"

#include <cstring>
#include <functional>
#include <limits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace ExportFixtures;

namespace {

// Fixed so that pages stay reproducible: `expectedPage` hard-codes the footer "5. 3. 2024
// 14:07:09", which is this stamp in Czech form.
const QDateTime kStamp(QDate(2024, 3, 5), QTime(14, 7, 9));

// A result whose names and values carry every character the formats give a meaning to.
std::unique_ptr<MemoryDataset> awkwardDataset()
{
    // One record. Each of the three field names is unusable as a bare XML name: one contains a
    // dollar sign, one a space, and one starts with a digit. The values carry markup characters,
    // both quote kinds, the CSV delimiter, CR LF, a tab and a backslash.
    return dataset(
        {field("$X", FieldType::ftString, 20), field("A B", FieldType::ftInteger),
         field("1A", FieldType::ftMemo)},
        {{Value::fromText("<b>&\"O'Brien\""), Value::fromInt(-3), Value::fromText("a|b\r\nc\td/e\\")}},
        TestSupport::english());
}

// --- XML ---

TEST(ExportXML, WritesTheRecordFile)
{
    // `basicDataset` gives two records, the second entirely null. That is why the second `zaznam`
    // element holds only self-closing elements.
    auto ds = basicDataset(TestSupport::czech());
    // Numbers follow the Czech decimal comma ("12,5") while dates and times are in ISO order. The
    // text value is trimmed to "Praha", unlike in the JSON and CSV tests. No line break follows
    // the closing root tag.
    EXPECT_EQ(s(VytvoritXML(*ds)), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                   "<data>\r\n"
                                   "  <zaznam>\r\n"
                                   "    <ID>7</ID>\r\n"
                                   "    <NAZEV>Praha</NAZEV>\r\n"
                                   "    <CENA>12,5</CENA>\r\n"
                                   "    <DATUM>2024-03-05</DATUM>\r\n"
                                   "    <CAS>14:07:09.8</CAS>\r\n"
                                   "    <ZMENA>2024-03-05 14:07:09.8</ZMENA>\r\n"
                                   "    <AKTIVNI>True</AKTIVNI>\r\n"
                                   "  </zaznam>\r\n"
                                   "  <zaznam>\r\n"
                                   "    <ID/>\r\n"
                                   "    <NAZEV/>\r\n"
                                   "    <CENA/>\r\n"
                                   "    <DATUM/>\r\n"
                                   "    <CAS/>\r\n"
                                   "    <ZMENA/>\r\n"
                                   "    <AKTIVNI/>\r\n"
                                   "  </zaznam>\r\n"
                                   "</data>");
}

TEST(ExportXML, EmptyResultHasOnlyTheRoot)
{
    // A field definition with no rows must still produce the declaration and the root element
    // pair.
    auto ds = dataset({field("ID", FieldType::ftInteger)}, {}, TestSupport::czech());
    EXPECT_EQ(s(VytvoritXML(*ds)),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>\r\n</data>");
}

TEST(ExportXML, ElementTrimsAndEscapes)
{
    // Each case takes a name and a raw value to the single element line expected from `PrvekXML`.
    const struct
    {
        const char *name, *value, *expected;
    } cases[] = {
        {"N", " \t\r\nx y\r\n ", "<N>x y</N>"},
        {"N", " \t\r\n", "<N/>"},
        {"N", "", "<N/>"},
        {"N", "a&b<c>\"d'", "<N>a&amp;b&lt;c&gt;&quot;d'</N>"},
        {"RDB$X", "1", "<RDB_x0024_X>1</RDB_x0024_X>"},
    };
    // Leading and trailing spaces, tabs, CR and LF are trimmed, while inner ones stay. A value
    // that is empty after trimming becomes a self-closing element. The double quote is escaped but
    // the apostrophe is not, and the element name goes through the same encoding as in the next
    // test.
    for (const auto &c : cases)
        EXPECT_EQ(PrvekXML(QString::fromUtf8(c.name), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.expected))
            << c.value;
}

TEST(ExportXML, NamesEncodeAndDecode)
{
    // Characters a name may not hold become `_xHHHH_` with four hex digits. Digits, '-' and '.'
    // are allowed inside a name but escaped at its start, and non-ASCII letters are kept.
    const struct
    {
        const char *name, *encoded;
    } cases[] = {
        {"ID", "ID"},
        {"RDB$RELATION_NAME", "RDB_x0024_RELATION_NAME"},
        {"moje pole", "moje_x0020_pole"},
        {"1A", "_x0031_A"},
        {"-A", "_x002D_A"},
        {".A", "_x002E_A"},
        {"A1-.", "A1-."},
        {"a:b", "a_x003A_b"},
        {"Cena_Kč", "Cena_Kč"},
        {"_x0024_", "_x005F_x0024_"},
        {"_xZZ", "_xZZ"},
    };
    // A name that already looks like an escape ("_x0024_") has its leading underscore escaped as
    // `_x005F_`, so decoding restores it instead of turning it into '$'. "_xZZ" is not a valid
    // escape and passes through unchanged.
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(encodeXmlName(name), QString::fromUtf8(c.encoded)) << c.name;
        // `decodeXmlName` must invert `encodeXmlName` for each case, so that exported names can be
        // read back exactly.
        EXPECT_EQ(decodeXmlName(encodeXmlName(name)), name) << c.name;
    }
}

// Parses the export with `QXmlStreamReader` rather than comparing bytes, to prove the awkward
// dataset still yields well-formed XML.
TEST(ExportXML, AwkwardNamesAndValuesGiveWellFormedXml)
{
    auto ds = awkwardDataset();
    const QByteArray xml = VytvoritXML(*ds);
    QXmlStreamReader reader(xml);
    QStringList names, texts;
    // Only the field elements are collected. `readElementText` consumes the text up to the
    // matching end tag, so the loop resumes after each field.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != QLatin1String("data") &&
            reader.name() != QLatin1String("zaznam")) {
            names << decodeXmlName(reader.name().toString());
            texts << reader.readElementText();
        }
    }
    // `atEnd()` also becomes true when parsing stops on an error, so the error must be checked
    // explicitly after the loop.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(names, QStringList({"$X", "A B", "1A"}));
    // The values come back unchanged, including the CR LF pair, the tab and the backslash.
    EXPECT_EQ(texts, QStringList({"<b>&\"O'Brien\"", "-3", "a|b\r\nc\td/e\\"}));
}

// --- JSON ---

TEST(ExportJSON, WritesOneLineArray)
{
    // The JSON form is one line. Integers are plain, floats use the exponent form, text is not
    // trimmed ("  Praha "), and null cells are written as null.
    auto ds = basicDataset(TestSupport::czech());
    EXPECT_EQ(s(VytvoritJSON(*ds)),
              "\xEF\xBB\xBF[{ \"ID\" : 7, \"NAZEV\" : \"  Praha \", \"CENA\" : 1.2500000000000000E+001, "
              "\"DATUM\" : \"2024-03-05\", \"CAS\" : \"14:07:09.8\", \"ZMENA\" : \"2024-03-05 14:07:09.8\", "
              "\"AKTIVNI\" : true }, { \"ID\" : null, \"NAZEV\" : null, \"CENA\" : null, \"DATUM\" : null, "
              "\"CAS\" : null, \"ZMENA\" : null, \"AKTIVNI\" : null }]");
}

TEST(ExportJSON, EmptyResultIsEmptyArray)
{
    // An empty result gives an empty array after the leading bytes.
    auto ds = dataset({field("ID", FieldType::ftInteger)}, {}, TestSupport::czech());
    EXPECT_EQ(s(VytvoritJSON(*ds)), "\xEF\xBB\xBF[]");
}

TEST(ExportJSON, NumbersInExponentForm)
{
    // The format is one digit, a point, sixteen digits, 'E', a sign and a three-digit exponent.
    // For example, 12.5 becomes 1.2500000000000000E+001.
    const struct
    {
        double value;
        const char *expected;
    } cases[] = {
        {12.5, "1.2500000000000000E+001"},  {0.0, "0.0000000000000000E+000"},
        {0.1, "1.0000000000000001E-001"},   {-1234.5, "-1.2345000000000000E+003"},
        {1e300, "1.0000000000000001E+300"}, {-0.5, "-5.0000000000000000E-001"},
    };
    // 0.1 and 1e300 end in ...0001 because seventeen significant digits expose the binary rounding
    // of those doubles.
    for (const auto &c : cases)
        EXPECT_EQ(jsonNumber(c.value), QString::fromLatin1(c.expected)) << c.value;
}

TEST(ExportJSON, StringEscapes)
{
    EXPECT_EQ(jsonString(QString::fromUtf8("a\"b\\c\bd\te\nf\fg\rh\x1B/ž")),
              QString::fromUtf8("\"a\\\"b\\\\c\\bd\\te\\nf\\fg\\rh\\u001B/ž\""));
}

TEST(ExportJSON, IntegersDecimalsAndOtherTypes)
{
    // Covers the types that the basic dataset lacks: a near-minimum 64-bit integer, a scale-2
    // decimal, false, and `ftTimeStamp`.
    auto ds = dataset({field("V", FieldType::ftLargeint), field("D", FieldType::ftBCD, 2, 2),
                       field("B", FieldType::ftBoolean), field("T", FieldType::ftTimeStamp)},
                      {{Value::fromInt(-9223372036854775807LL), Value::fromDecimal(1250, 2),
                        Value::fromBool(false), dateTime(2024, 3, 5, 14, 7, 9, 0)}},
                      TestSupport::czech());
    // The decimal 1250 at scale 2 means 12.50, and it is written in float exponent form. Unlike
    // `ftDateTime`, the timestamp is written in the regional form.
    EXPECT_EQ(s(VytvoritJSON(*ds)),
              "\xEF\xBB\xBF[{ \"V\" : -9223372036854775807, \"D\" : 1.2500000000000000E+001, "
              "\"B\" : false, \"T\" : \"05.03.2024 14:07:09\" }]");
}

// --- CSV ---

// The writers write dates, times and numbers straight into their buffer where the pattern allows; the
// bytes are those of the field text routines, for every pattern, numeric or not.
TEST(ExportWriters, DirectValuesAreTheFieldText)
{
    // Single precision makes the writer print the value with float precision, which a separate
    // code path has to match.
    FieldDef single = field("F", FieldType::ftFloat);
    single.singlePrecision = true;
    const QVector<FieldDef> defs = {field("D", FieldType::ftDate),
                                    field("T", FieldType::ftTime),
                                    field("S", FieldType::ftDateTime),
                                    field("P", FieldType::ftTimeStamp),
                                    field("N", FieldType::ftBCD, 4, 3),
                                    field("R", FieldType::ftFloat),
                                    single};
    QList<QList<Value>> rows;
    for (int i = 0; i < 400; ++i) {
        // Consecutive rows are 9137 days apart, so row 399 lands about 3,645,663 days (roughly
        // 9981 years) after 1 January of year 1, and four-digit years throughout are covered.
        const std::int32_t days = ValueTime::fromCivil(1, 1, 1) + i * 9137;
        // Stepping by 2160017 fractions and wrapping at a day's length scatters the times
        // irregularly over the day.
        const std::int32_t time = std::int32_t((std::int64_t(i) * 2160017) % ValueTime::kFractionsPerDay);
        const std::int32_t at = i % 7 == 0 ? 0 : time; // midnight leaves the time out
        rows.append(
            {Value::fromDate(days), Value::fromTime(time), Value::fromDateTime(ValueTime::stamp(days, at)),
             Value::fromDateTime(ValueTime::stamp(days, time)), Value::fromDecimal(i * 7919 - 1500000, 3),
             Value::fromDouble((i - 200) * 0.37e-3 * i), Value::fromDouble(double(float(i * 1.1)))});
    }
    // A date pattern with month names and a time pattern with AM/PM are not numeric, so these
    // settings take the path that formats through the patterns rather than writing digits
    // directly.
    RegionalSettings names = TestSupport::czech();
    names.setShortDateFormat(QStringLiteral("d. MMMM yyyy"));
    RegionalSettings amPm = TestSupport::english();
    amPm.setLongTimeFormat(QStringLiteral("h:mm:ss AP"));
    int regional = 0;
    // The same rows are checked under four settings: Czech, English, month names, and AM/PM.
    for (const RegionalSettings &rs : {TestSupport::czech(), TestSupport::english(), names, amPm}) {
        auto ds = dataset(defs, rows, rs);
        const ColumnTable &table = ds->table();
        // The expected CSV and JSON are built from the same leading bytes that each export starts
        // with.
        std::string csv = "\xEF\xBB\xBF", json = "\xEF\xBB\xBF[";
        for (int r = 0; r < table.rowCount(); ++r) {
            json += r == 0 ? "{ " : ", { ";
            for (int c = 0; c < table.columnCount(); ++c) {
                if (c > 0)
                    csv += ';';
                // `appendExportText` yields the regional field text. The expectation adds no
                // quoting, on the assumption that none of these values contains ';', a quote or a
                // line break.
                WriterSupport::appendExportText(csv, table, r, c, rs);
                // Only the first four columns are date or time kinds. JSON writes numbers in
                // exponent form rather than as field text, so the JSON comparison uses a dataset
                // of just these four (see `dates` below).
                if (c < 4) {
                    json += (c > 0 ? ", \"" : "\"") + table.def(c).name.toStdString() + "\" : \"";
                    // JSON dates and times use the ISO text, with the regional time separator
                    // passed in as a one-character string.
                    WriterSupport::appendIsoFieldText(json, table, r, c, rs,
                                                      std::string(1, rs.timeSeparator().toLatin1()));
                    json += '"';
                }
            }
            csv += "\r\n";
            json += " }";
        }
        json += ']';
        // Counts the settings whose date and time patterns are both numeric. The final check needs
        // some but not all of them, so both the direct path and the pattern path run.
        regional += rs.numericDates() && rs.numericTimes();
        EXPECT_EQ(s(VytvoritCSV(*ds, false, QLatin1Char(';'))), csv) << rs.shortDateFormat().toStdString();
        QList<QList<Value>> dateRows;
        for (const QList<Value> &row : rows)
            dateRows.append(row.mid(0, 4));
        auto dates = dataset(defs.mid(0, 4), dateRows, rs);
        EXPECT_EQ(s(VytvoritJSON(*dates)), json) << rs.shortDateFormat().toStdString();
    }
    EXPECT_TRUE(regional > 0 && regional < 4); // both paths taken
}

// XML, HTML and the SQL script write their values straight into their block too: the bytes are the
// field text (XML: dates and times in ISO form, trimmed; SQL: its literals), escaped as each format
// escapes, for values at the limits of their types, nulls, and text that needs every escape.
TEST(ExportWriters, DirectValuesOfXmlHtmlAndSqlAreTheFieldText)
{
    // Also checked at single precision, here for the XML, HTML and SQL writers.
    FieldDef single = field("F", FieldType::ftFloat);
    single.singlePrecision = true;
    const QVector<FieldDef> defs = {field("I", FieldType::ftLargeint),   field("N", FieldType::ftBCD, 18, 4),
                                    field("R", FieldType::ftFloat),      single,
                                    field("B", FieldType::ftBoolean),    field("D", FieldType::ftDate),
                                    field("T", FieldType::ftTime),       field("S", FieldType::ftDateTime),
                                    field("P", FieldType::ftTimeStamp),  field("X", FieldType::ftString, 20),
                                    field("Y", FieldType::ftVarBytes, 4)};
    // The 64-bit extremes also serve as scale-4 decimals on every third row, testing the decimal
    // text at the edge of its range.
    const std::int64_t ints[] = {std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max(), 0, -1, 1234567};
    // Contains the largest double, the negated smallest normal, the smallest denormal, a sum that
    // is not exactly 0.3, zero, and values around exponent-form thresholds.
    const double doubles[] = {std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::denorm_min(),
                              0.1 + 0.2,
                              0.0,
                              1e15,
                              -123456.789,
                              1e-5,
                              0.5,
                              1e100};
    const float singles[] = {std::numeric_limits<float>::max(), 0.1f,
                             std::numeric_limits<float>::denorm_min(), -3.25f, 16777216.0f};
    // The first and last representable civil dates, a present-day date, and the day before 1970 (a
    // negative offset if days count from then).
    const std::int32_t days[] = {ValueTime::fromCivil(1, 1, 1), ValueTime::fromCivil(9999, 12, 31),
                                 ValueTime::fromCivil(2024, 3, 5), ValueTime::fromCivil(1969, 12, 31)};
    // Midnight, the last fraction of a day, a single fraction, and 509 seconds plus 8000
    // fractions, which gives a fractional part.
    const std::int32_t times[] = {0, ValueTime::kFractionsPerDay - 1, 1,
                                  509 * ValueTime::kFractionsPerSecond + 8000};
    const char *const texts[] = {"  Praha ", "<b>&\"O'Brien\"", "a\rb\r\nc", "", " ", "Kč", "x'y"};
    // The second entry holds a zero byte, which is why the row builder passes its length of 2
    // explicitly: `strlen` would stop at the zero.
    const char *const bytes[] = {"", "\x00\xFF", "<&>", "\x7F'"};
    QList<QList<Value>> rows;
    for (int i = 0; i < 40; ++i) {
        QList<Value> row = {
            Value::fromInt(ints[i % 5]),
            Value::fromDecimal(i % 3 == 0 ? ints[i % 5] : i * 12345 - 99999, 4),
            Value::fromDouble(doubles[i % 10]),
            Value::fromDouble(double(singles[i % 5])),
            Value::fromBool(i % 2 == 0),
            Value::fromDate(days[i % 4]),
            Value::fromTime(times[i % 4]),
            Value::fromDateTime(ValueTime::stamp(days[(i + 1) % 4], times[i % 4])),
            Value::fromDateTime(ValueTime::stamp(days[(i + 2) % 4], times[(i + 1) % 4])),
            Value::fromText(QString::fromUtf8(texts[i % 7])),
            Value::fromBytes(QByteArray(bytes[i % 4], i % 4 == 1 ? 2 : int(strlen(bytes[i % 4]))))};
        // Nulls one cell per row at index (i*3) mod 11. Because 3 and 11 share no factor, eleven
        // consecutive rows null each of the eleven columns once, and 40 rows repeat this.
        row[(i * 3) % row.size()] = Value::null();
        rows.append(row);
    }
    RegionalSettings names = TestSupport::czech();
    names.setShortDateFormat(QStringLiteral("d. MMMM yyyy"));
    RegionalSettings quoted = TestSupport::english();
    // A quoted literal with '<' and a bare double quote in the time pattern, plus an apostrophe as
    // the decimal separator. Regional output therefore needs XML and HTML escaping, while SQL
    // numbers must still use '.'.
    quoted.setLongTimeFormat(QStringLiteral("h'<'mm\"ss"));
    quoted.setDecimalSeparator(QLatin1Char('\''));
    for (const RegionalSettings &rs : {TestSupport::czech(), TestSupport::english(),
                                       RegionalSettings::fromLocale(QLocale::c()), names, quoted}) {
        auto ds = dataset(defs, rows, rs);
        const ColumnTable &table = ds->table();
        const std::string separator(1, rs.timeSeparator().toLatin1());
        std::string xml, html, sql;
        for (int r = 0; r < table.rowCount(); ++r) {
            xml += "\r\n  <zaznam>";
            html += "  <tr>\r\n";
            // Records in the SQL are joined by "),\r\n(". The first record gets no prefix because
            // the compared slice starts right after the opening parenthesis.
            sql += r == 0 ? "" : "),\r\n(";
            for (int c = 0; c < table.columnCount(); ++c) {
                const FieldDef &def = table.def(c);
                const ColumnTable::Column &column = table.column(c);
                const std::string name = def.name.toStdString();
                std::string text;
                // A null cell contributes no text, so the XML side makes it a self-closing
                // element.
                if (!column.isNull(r))
                    WriterSupport::appendIsoFieldText(text, table, r, c, rs, separator);
                // XML trims the ISO text, so a value of spaces also becomes a self-closing
                // element.
                const std::string_view t = WriterSupport::trimmed(text);
                if (t.empty()) {
                    xml += "\r\n    <" + name + "/>";
                } else {
                    xml += "\r\n    <" + name + '>';
                    appendXmlText(xml, t);
                    xml += "</" + name + '>';
                }
                text.clear();
                if (!column.isNull(r))
                    WriterSupport::appendExportText(text, table, r, c, rs);
                // HTML does not trim: only an empty text becomes `&nbsp;`, and a single space is
                // kept as it is.
                if (text.empty()) {
                    html += "    <td>&nbsp;</td>\r\n";
                } else {
                    // Among these columns, only float and BCD are right-aligned. Largeint is not,
                    // which agrees with the alignment test further down.
                    const bool right = def.type == FieldType::ftFloat || def.type == FieldType::ftBCD;
                    html += right ? "    <td class=\"doprava\">" : "    <td>";
                    appendHtmlText(html, text);
                    html += "</td>\r\n";
                }
                if (c > 0)
                    sql += ", ";
                // SQL literals ignore the regional settings: numbers use '.', and dates, times,
                // booleans and timestamps go in single quotes in SQL form.
                if (column.isNull(r)) {
                    sql += "null";
                } else if (def.type == FieldType::ftFloat) {
                    if (def.singlePrecision)
                        FieldText::appendSingle(sql, column.doubleAt(r), ".");
                    else
                        FieldText::appendFloat(sql, column.doubleAt(r), ".");
                } else if (def.type == FieldType::ftLargeint) {
                    FieldText::appendInt(sql, column.intAt(r));
                } else if (def.type == FieldType::ftBCD) {
                    FieldText::appendDecimal(sql, column.intAt(r), def.scale, ".");
                } else if (def.type == FieldType::ftString) {
                    // String values are trimmed before quoting, while byte values go to
                    // `appendBinary` untrimmed.
                    SqlText::appendString(sql, WriterSupport::trimmed(column.bytesAt(r)));
                } else if (def.type == FieldType::ftVarBytes) {
                    SqlText::appendBinary(sql, column.bytesAt(r));
                } else {
                    sql += '\'';
                    if (def.type == FieldType::ftDate)
                        FieldText::appendSqlDate(sql, std::int32_t(column.intAt(r)));
                    else if (def.type == FieldType::ftTime)
                        FieldText::appendSqlTime(sql, std::int32_t(column.intAt(r)));
                    else if (def.type == FieldType::ftBoolean)
                        sql += column.intAt(r) ? "True" : "False";
                    else
                        FieldText::appendSqlTimestamp(sql, column.intAt(r));
                    sql += '\'';
                }
            }
            xml += "\r\n  </zaznam>";
            html += "  </tr>\r\n";
        }
        const std::string what =
            rs.shortDateFormat().toStdString() + ", " + rs.longTimeFormat().toStdString();
        const std::string gotXml = s(VytvoritXML(*ds));
        const std::string xmlHead = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>";
        EXPECT_EQ(gotXml, xmlHead + xml + "\r\n</data>") << what;
        const std::string gotHtml = s(VytvoritHTML(*ds, QStringLiteral("t"), false, kStamp));
        // The 9 skips the length of "<tbody>\r\n", and the slice ends before the indented closing
        // tbody.
        const size_t bodyStart = gotHtml.find("<tbody>\r\n") + 9;
        EXPECT_EQ(gotHtml.substr(bodyStart, gotHtml.find("  </tbody>") - bodyStart), html) << what;
        const std::string gotSql = s(VytvoritSQL(*ds, QStringLiteral("t.sql")));
        // The 10 skips "VALUES \r\n(" (7 + 2 + 1 characters). The slice ends before the
        // statement's closing ");" and the COMMIT.
        const size_t valuesStart = gotSql.find("VALUES \r\n(") + 10;
        EXPECT_EQ(gotSql.substr(valuesStart, gotSql.find(");\r\n\r\nCOMMIT") - valuesStart), sql) << what;
    }
}

// CSV keeps untrimmed text and regional values. A record of nulls produces only delimiters, six
// for seven fields.
TEST(ExportCSV, WritesHeaderAndRecords)
{
    auto ds = basicDataset(TestSupport::czech());
    // The `true` argument adds the header row of field names.
    EXPECT_EQ(s(VytvoritCSV(*ds, true, QLatin1Char('|'))),
              "\xEF\xBB\xBFID|NAZEV|CENA|DATUM|CAS|ZMENA|AKTIVNI\r\n"
              "7|  Praha |12,5|05.03.2024|14:07:09.8|05.03.2024 14:07:09.8|True\r\n"
              "||||||\r\n");
    EXPECT_EQ(s(VytvoritCSV(*ds, false, QLatin1Char(';'))),
              "\xEF\xBB\xBF"
              "7;  Praha ;12,5;05.03.2024;14:07:09.8;05.03.2024 14:07:09.8;True\r\n"
              ";;;;;;\r\n");
}

// With a single column, each line holds just the value.
TEST(ExportCSV, OneColumnHasNoDelimiter)
{
    auto ds = numbers(2);
    EXPECT_EQ(s(VytvoritCSV(*ds, true, QLatin1Char('|'))), "\xEF\xBB\xBFID\r\n1\r\n2\r\n");
}

TEST(ExportCSV, QuotesOnlyWhatWouldBreakTheLine)
{
    // A value is quoted only when it contains the delimiter, a double quote, CR or LF, and inner
    // quotes are doubled. Spaces at the ends and ';' (not the delimiter here) stay unquoted.
    const struct
    {
        const char *value, *expected;
    } cases[] = {
        {"Praha", "Praha"},   {" x ", " x "},         {"", ""},
        {"a|b", "\"a|b\""},   {"a\"b", "\"a\"\"b\""}, {"a\r\nb", "\"a\r\nb\""},
        {"a\nb", "\"a\nb\""}, {"a;b", "a;b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(csvValue(QString::fromUtf8(c.value), QLatin1Char('|')), QString::fromUtf8(c.expected))
            << c.value;
}

// --- SQL ---

TEST(ExportSQL, WritesTheScript)
{
    // The table name comes from the file name: the directory and the last extension are dropped,
    // and the space and inner dot become underscores.
    auto ds = basicDataset(TestSupport::czech());
    // SQL times carry four fractional digits ("14:07:09.8000"), text is trimmed, and the comment
    // line names "tabulka" regardless of the file.
    EXPECT_EQ(s(VytvoritSQL(*ds, QStringLiteral("/tmp/export/moje data.2024.sql"))),
              "BEGIN TRANSACTION;\r\n"
              "\r\n"
              "-- Table: tabulka\r\n"
              "INSERT INTO moje_data_2024 (ID, NAZEV, CENA, DATUM, CAS, ZMENA, AKTIVNI) VALUES \r\n"
              "(7, 'Praha', 12.5, '2024-03-05', '14:07:09.8000', '2024-03-05 14:07:09.8000', "
              "'True'),\r\n"
              "(null, null, null, null, null, null, null);\r\n"
              "\r\n"
              "COMMIT TRANSACTION;\r\n");
}

TEST(ExportSQL, AutoIncrementIsNullAndOneRecordEndsTheStatement)
{
    // The auto-increment value 5 must not appear in the output.
    auto ds = dataset({field("ID", FieldType::ftAutoInc), field("NAZEV", FieldType::ftString, 10),
                       field("CENA", FieldType::ftBCD, 2, 2)},
                      {{Value::fromInt(5), Value::fromText("Praha"), Value::fromDecimal(1250, 2)}},
                      TestSupport::czech());
    // An auto-increment column is written as null. With a single record, the statement ends on
    // that record's ");".
    EXPECT_EQ(
        s(VytvoritSQL(*ds, QStringLiteral("tabulka.sql"))),
        "BEGIN TRANSACTION;\r\n\r\n-- Table: tabulka\r\nINSERT INTO tabulka (ID, NAZEV, CENA) VALUES \r\n"
        "(null, 'Praha', 12.5);\r\n\r\nCOMMIT TRANSACTION;\r\n");
}

TEST(ExportSQL, Literals)
{
    // `HodnotaSQL` converts the regional text of one value into its literal according to the field
    // type and the null flag.
    const struct
    {
        const char *text;
        FieldType type;
        bool null;
        const char *expected;
    } cases[] = {
        {"42", FieldType::ftInteger, false, "42"},
        {"", FieldType::ftInteger, true, "null"},
        {"1 234,5", FieldType::ftFloat, false, "1234.5"},
        {" 12,5 ", FieldType::ftBCD, false, "12.5"},
        {"99", FieldType::ftAutoInc, false, "null"},
        {"O'Brien", FieldType::ftString, false, "'O''Brien'"},
        {"  Praha  ", FieldType::ftString, false, "'Praha'"},
        {"", FieldType::ftString, false, "''"},
        {"", FieldType::ftString, true, "null"},
        {"", FieldType::ftDate, true, "null"},
        {"12,5", FieldType::ftFMTBcd, false, "12.5"},
        {"True", FieldType::ftBoolean, false, "'True'"},
    };
    // For example, "1 234,5" loses its group separator and gets a point, becoming 1234.5.
    // Auto-increment becomes null even with text, strings are trimmed and have apostrophes
    // doubled, and booleans are quoted.
    for (const auto &c : cases)
        EXPECT_EQ(HodnotaSQL(QString::fromUtf8(c.text), c.type, c.null), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(ExportSQL, TableNameFromFileName)
{
    // Both '\' and '/' separate directories. Only the last extension is removed, and the remaining
    // dots and commas become underscores.
    const struct
    {
        const char *file, *expected;
    } cases[] = {
        {"tabulka.sql", "tabulka"},
        {"moje tabulka.sql", "moje_tabulka"},
        {"C:\\export\\moje data.2024.sql", "moje_data_2024"},
        {"/home/u/a,b.c.sql", "a_b_c"},
        {"/home/u.x/Data", "Data"},
    };
    // "/home/u.x/Data" gives "Data": a dot in a directory name is not treated as an extension.
    for (const auto &c : cases)
        EXPECT_EQ(sqlTableName(QString::fromUtf8(c.file)), QString::fromUtf8(c.expected)) << c.file;
}

// --- HTML ---

const char *const kStyle[] = {"<style type=\"text/css\">",
                              "body {",
                              "  font-family:  Arial, sans-serif;",
                              "  font-size: 10pt;",
                              "  font-style: normal;",
                              "  padding: 10px;",
                              "  margin: 0;",
                              "}",
                              "h1 {",
                              "  text-align: left;",
                              "  font-weight: normal;",
                              "  font-size: 18pt;",
                              "  color: rgb(40,80,160);",
                              "}",
                              "h2 {",
                              "  font-size: 11pt;",
                              "  color: rgb(40,80,160);",
                              "}",
                              "caption {",
                              "  text-align: left;",
                              "  font-size: 10pt;",
                              "  font-weight: bold;",
                              "  color: rgb(40,80,160);",
                              "  margin-bottom: 6px;",
                              "}",
                              "p {",
                              "  font-size: 10pt;",
                              "  color: rgb(40, 40, 40);",
                              "}",
                              "table, th, td {",
                              "  border: 1px solid rgb(210, 210, 225);",
                              "  border-collapse: collapse;",
                              "}",
                              "table {",
                              "  margin-top: 15px;",
                              "  margin-bottom: 10px;",
                              "}",
                              "th {",
                              "  background: rgb(170, 170, 180);",
                              "  color: rgb(245, 245, 245)",
                              "}",
                              "td {",
                              "  vertical-align: top;",
                              "  color: rgb(40, 40, 40);",
                              "}",
                              "th, td {",
                              "  padding: 3px 5px;",
                              "}",
                              "  th.doprava, td.doprava {",
                              "  text-align: right;",
                              "}",
                              "@media print {",
                              "  @page {",
                              "    margin: 7mm 7mm 10mm 7mm;",
                              "  }",
                              "  table thead th {",
                              "    background: #ffffff !important;",
                              "    font-weight: normal !important;",
                              "    color: #000000 !important;",
                              "  }",
                              "  table, th, td {",
                              "    border: 1px solid #000000 !important;",
                              "  }",
                              "  thead {",
                              "    display: table-header-group;",
                              "  }",
                              "  body {",
                              "    background: #ffffff !important;",
                              "  }",
                              "  .no-print {",
                              "    display: none !important;",
                              "  }",
                              "}",
                              "</style>"};
// Catches a style line added or lost without `expectedPage` noticing.
static_assert(sizeof kStyle / sizeof kStyle[0] == 74, "the style block has 74 lines");

// Assembles the whole page. The title appears three times (title, h1, caption), and `header` is
// empty when the header row is off.
std::string expectedPage(const std::string &title, const std::string &header, const std::string &body,
                         const std::string &count)
{
    std::string out =
        "\xEF\xBB\xBF<!DOCTYPE HTML>\r\n<html lang=\"cs-CZ\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
        "<title>" +
        title + "</title>\r\n";
    for (const char *line : kStyle)
        out += std::string(line) + "\r\n";
    // The thead stays in the page even without header cells. The tbody tag is indented while the
    // thead tag is not, so the expected page must match this exactly.
    out += "</head>\r\n<body>\r\n<h1>" + title + "</h1>\r\n<table>\r\n<caption>" + title +
           "</caption>\r\n<thead>\r\n  <tr>\r\n" + header + "  </tr>\r\n</thead>\r\n  <tbody>\r\n" + body +
           "  </tbody>\r\n</table>\r\n<p><b>Celkem záznamů:</b> " + count +
           "</p>\r\n<p>5. 3. 2024 14:07:09</p>\r\n</body>\r\n</html>";
    return out;
}

TEST(ExportHTML, WritesThePage)
{
    auto ds = basicDataset(TestSupport::czech());
    const std::string header =
        "    <th>ID</th>\r\n    <th>NAZEV</th>\r\n    <th>CENA</th>\r\n    <th>DATUM</th>\r\n"
        "    <th>CAS</th>\r\n    <th>ZMENA</th>\r\n    <th>AKTIVNI</th>\r\n";
    // Numeric cells get the `doprava` class, and the text keeps its spaces.
    const std::string body = "  <tr>\r\n"
                             "    <td class=\"doprava\">7</td>\r\n"
                             "    <td>  Praha </td>\r\n"
                             "    <td class=\"doprava\">12,5</td>\r\n"
                             "    <td>05.03.2024</td>\r\n"
                             "    <td>14:07:09.8</td>\r\n"
                             "    <td>05.03.2024 14:07:09.8</td>\r\n"
                             "    <td>True</td>\r\n"
                             "  </tr>\r\n"
                             "  <tr>\r\n" +
                             [] {
                                 // The all-null record gives seven `&nbsp;` cells, one per field.
                                 std::string cells;
                                 for (int i = 0; i < 7; ++i)
                                     cells += "    <td>&nbsp;</td>\r\n";
                                 return cells;
                             }() +
                             "  </tr>\r\n";
    // The third argument chooses whether the header cells are written. The record count of "2"
    // shows in the closing paragraph either way.
    EXPECT_EQ(s(VytvoritHTML(*ds, QStringLiteral("tabulka"), true, kStamp)),
              expectedPage("tabulka", header, body, "2"));
    EXPECT_EQ(s(VytvoritHTML(*ds, QStringLiteral("tabulka"), false, kStamp)),
              expectedPage("tabulka", "", body, "2"));
}

// Only five of these types are right-aligned. Smallint, Largeint and FMTBcd are not, even though
// they are numeric.
TEST(ExportHTML, RightAlignsOnlyNormalIntegersAndDecimals)
{
    const FieldType types[] = {FieldType::ftInteger,  FieldType::ftAutoInc, FieldType::ftFloat,
                               FieldType::ftCurrency, FieldType::ftBCD,     FieldType::ftSmallint,
                               FieldType::ftLargeint, FieldType::ftFMTBcd,  FieldType::ftString};
    for (const FieldType type : types) {
        auto ds = dataset({field("X", type, 10)}, {{Value::fromInt(3)}}, TestSupport::english());
        const bool right = type == FieldType::ftInteger || type == FieldType::ftAutoInc ||
                           type == FieldType::ftFloat || type == FieldType::ftCurrency ||
                           type == FieldType::ftBCD;
        // Checks only that a cell holding 3 has the `doprava` class, since the page layout is
        // pinned elsewhere.
        EXPECT_EQ(s(VytvoritHTML(*ds, "t", true, kStamp)).find("<td class=\"doprava\">3</td>") !=
                      std::string::npos,
                  right)
            << fieldTypeName(type).toStdString();
    }
}

TEST(ExportHTML, EscapesNamesValuesAndTitle)
{
    auto ds = dataset({field("<A>", FieldType::ftString, 10), field("B", FieldType::ftString, 10)},
                      {{Value::fromText("<b>x & 'y'</b>"), Value::fromText(" ")}}, TestSupport::english());
    // The title, field name and value are each escaped. HTML writes the apostrophe as `&#39;`,
    // whereas XML left it bare.
    const std::string page = s(VytvoritHTML(*ds, "a<b", true, kStamp));
    EXPECT_NE(page.find("<title>a&lt;b</title>"), std::string::npos);
    EXPECT_NE(page.find("    <th>&lt;A&gt;</th>\r\n"), std::string::npos);
    EXPECT_NE(page.find("    <td>&lt;b&gt;x &amp; &#39;y&#39;&lt;/b&gt;</td>\r\n"), std::string::npos);
    EXPECT_NE(page.find("    <td> </td>\r\n"), std::string::npos);
}

TEST(ExportHTML, StampFollowsTheTimeSeparator)
{
    // The stamp has day and month without leading zeros, a zero-padded hour, and the regional time
    // separator between time parts.
    EXPECT_EQ(htmlStamp(QDateTime(QDate(2024, 12, 25), QTime(9, 5, 0)), TestSupport::czech()),
              QStringLiteral("25. 12. 2024 09:05:00"));
    // Finnish times are joined by points.
    const RegionalSettings fi = RegionalSettings::fromLocale(QLocale(QStringLiteral("fi_FI")));
    // Depends on the locale data shipped with Qt, so the test stops if Finnish does not use a
    // point.
    ASSERT_EQ(fi.timeSeparator(), QLatin1Char('.'));
    EXPECT_EQ(htmlStamp(QDateTime(QDate(2024, 12, 25), QTime(9, 5, 0)), fi),
              QStringLiteral("25. 12. 2024 09.05.00"));
}

// --- Files ---

TEST(ExportFiles, WritersWriteTheBytesTheyBuild)
{
    // Each `Ulozit` function must write to disk the same bytes that the matching `Vytvorit`
    // returns.
    QTemporaryDir dir;
    auto ds = basicDataset(TestSupport::czech());
    const QString base = dir.filePath(QStringLiteral("vystup"));
    UlozitXML(*ds, base + ".xml");
    EXPECT_EQ(readFile(base + ".xml"), VytvoritXML(*ds));
    UlozitJSON(*ds, base + ".json");
    EXPECT_EQ(readFile(base + ".json"), VytvoritJSON(*ds));
    UlozitCSV(*ds, base + ".csv", true, QLatin1Char('|'));
    EXPECT_EQ(readFile(base + ".csv"), VytvoritCSV(*ds, true, QLatin1Char('|')));
    UlozitSQL(*ds, base + ".sql");
    // The same path is passed to `VytvoritSQL` because the table name in the script is derived
    // from it.
    EXPECT_EQ(readFile(base + ".sql"), VytvoritSQL(*ds, base + ".sql"));
    UlozitHTML(*ds, base + ".html", "tabulka", true, kStamp);
    EXPECT_EQ(readFile(base + ".html"), VytvoritHTML(*ds, "tabulka", true, kStamp));
}

TEST(ExportFiles, TextWritersLeaveTheLastRecordCurrent)
{
    // Runs each text writer in turn on five records, starting each from the first record.
    auto ds = numbers(5);
    const std::function<void()> writers[] = {
        [&] { VytvoritXML(*ds); },
        [&] { VytvoritJSON(*ds); },
        [&] { VytvoritCSV(*ds, true, QLatin1Char('|')); },
        [&] { VytvoritSQL(*ds, "t.sql"); },
        [&] { VytvoritHTML(*ds, "t", true, kStamp); },
    };
    for (const auto &write : writers) {
        ds->first();
        int refreshes = 0;
        // Counts `dataChanged` emissions during one write and disconnects afterwards, so the
        // counts of different writers do not add up.
        const auto connection = QObject::connect(ds.get(), &Dataset::dataChanged, [&] { ++refreshes; });
        write();
        QObject::disconnect(connection);
        // After writing, the cursor stays on the fifth, last, record and the controls are enabled
        // again.
        EXPECT_EQ(ds->recNo(), 5);
        EXPECT_FALSE(ds->controlsDisabled());
        EXPECT_EQ(refreshes, 1); // one refresh when the controls come back
    }
}

TEST(ExportFiles, FailedWriteKeepsTheExistingFileAndNamesIt)
{
    QTemporaryDir dir;
    auto ds = numbers(2);
    // The folder does not exist.
    const QString missing = dir.filePath(QStringLiteral("chybi/vystup.xml"));
    // A missing folder must raise `FileError`, and its message must contain the full path.
    try {
        UlozitXML(*ds, missing);
        FAIL() << "no error";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.what();
    }
    // A directory stands where the file should go: it must survive, and nothing is left beside it.
    const QString blocked = dir.filePath(QStringLiteral("obsazeno.csv"));
    // A directory named like the target file makes the write fail. Its content must survive, and
    // the empty file listing shows that no temporary file was left behind.
    ASSERT_TRUE(QDir().mkpath(blocked + "/uvnitr"));
    EXPECT_THROW(UlozitCSV(*ds, blocked, true, QLatin1Char('|')), FileError);
    EXPECT_TRUE(QFileInfo(blocked + "/uvnitr").isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(ExportFiles, ExistingFileIsReplacedWhole)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.csv"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, 'x'));
    f.close();
    auto ds = numbers(1);
    // The old 1000-byte file must be replaced entirely, with no tail of 'x' after the four bytes
    // written.
    UlozitCSV(*ds, file, false, QLatin1Char('|'));
    EXPECT_EQ(s(readFile(file)), "\xEF\xBB\xBF"
                                 "1\r\n");
}

} // namespace
