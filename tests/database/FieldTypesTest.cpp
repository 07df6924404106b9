/*
 * Checks how query fields map the engine's column types to field types, sizes and required flags,
 * and how FieldText shows each value under Czech and English regional settings. A table with one
 * column per kTypes case is created and read back, and then a copy of its row is appended,
 * committed and read again to show that the values survive the round trip. Further tests cover
 * parsing typed text back into values, read-only array columns and legacy text in character set
 * NONE. The last test checks that the direct put writers give the same bytes as the append writers
 * over many numbers, dates and times.
 */
#include "database/DatabaseError.h"
#include "database/FieldText.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "database/Value.h"
#include "support/ArrayValues.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using TestSupport::TempDatabase;

namespace {
// One column case: its name, its SQL declaration, the literal inserted into it, and the field type
// and size the query must report.
struct TypeCase
{
    const char *column;
    const char *declaration;
    const char *literal;
    FieldType type;
    // For text and byte columns this is the declared length and for scaled numerics the scale; the
    // other cases expect 0.
    int size;
    const char *czech;   // field text with Czech settings
    const char *english; // and with English ones
};

// numeric(18,0) reads as ftLargeint, scale 2 as ftBCD and scale 6 as ftFMTBcd. Czech text uses a
// comma, and a trailing zero is dropped, so -12.50 shows as -12,5. A very small double shows in E
// notation, a midnight timestamp shows its date only, char keeps its padding to the declared
// length, and varchar keeps its trailing blank.
const TypeCase kTypes[] = {
    {"C_SMALL", "smallint", "-7", FieldType::ftSmallint, 0, "-7", "-7"},
    {"C_INT", "integer not null", "2147483647", FieldType::ftInteger, 0, "2147483647", "2147483647"},
    {"C_BIG", "bigint", "-9223372036854775807", FieldType::ftLargeint, 0, "-9223372036854775807",
     "-9223372036854775807"},
    {"C_N182", "numeric(18,2)", "1234567890123456.78", FieldType::ftBCD, 2, "1234567890123456,78",
     "1234567890123456.78"},
    {"C_N180", "numeric(18,0)", "42", FieldType::ftLargeint, 0, "42", "42"},
    {"C_N92", "numeric(9,2)", "-12.50", FieldType::ftBCD, 2, "-12,5", "-12.5"},
    {"C_N42", "numeric(4,2)", "-3.25", FieldType::ftBCD, 2, "-3,25", "-3.25"},
    {"C_N186", "numeric(18,6)", "0.000001", FieldType::ftFMTBcd, 6, "0,000001", "0.000001"},
    {"C_FLOAT", "double precision", "1234.5", FieldType::ftFloat, 0, "1234,5", "1234.5"},
    {"C_TINY", "double precision", "0.000000123", FieldType::ftFloat, 0, "1,23E-7", "1.23E-7"},
    {"C_REAL", "float", "0.5", FieldType::ftFloat, 0, "0,5", "0.5"},
    {"C_BOOL", "boolean", "true", FieldType::ftBoolean, 0, "True", "True"},
    {"C_CHAR", "char(5)", "'ab'", FieldType::ftFixedChar, 5, "ab   ", "ab   "},
    {"C_CHARU", "char(3)", "'žá'", FieldType::ftFixedChar, 3, "žá ", "žá "},
    {"C_VAR", "varchar(10)", "'Praha '", FieldType::ftString, 10, "Praha ", "Praha "},
    {"C_OCTETS", "char(3) character set octets", "x'414243'", FieldType::ftBytes, 3, "ABC", "ABC"},
    {"C_DATE", "date", "'2024-03-05'", FieldType::ftDate, 0, "05.03.2024", "3/5/2024"},
    {"C_TIME", "time", "'14:07:09.8'", FieldType::ftTime, 0, "14:07:09.8", "2:07:09.8 PM"},
    {"C_TS", "timestamp", "'2024-03-05 14:07:09'", FieldType::ftDateTime, 0, "05.03.2024 14:07:09",
     "3/5/2024 2:07:09 PM"},
    {"C_MIDNIGHT", "timestamp", "'2024-03-05 00:00:00'", FieldType::ftDateTime, 0, "05.03.2024", "3/5/2024"},
    {"C_MEMO", "blob sub_type text", "'řádek 1\r\nřádek 2'", FieldType::ftMemo, 0, "řádek 1\r\nřádek 2",
     "řádek 1\r\nřádek 2"},
    {"C_BLOB", "blob sub_type binary", "x'414243'", FieldType::ftBlob, 0, "ABC", "ABC"},
    {"C_NULL", "varchar(3)", "null", FieldType::ftString, 3, "", ""},
};
// A table T with a column of every case and one record of their literals.
QStringList typeTable()
{
    QStringList columns, values;
    for (const TypeCase &c : kTypes) {
        // Columns and literals are built in the same order, so the single insert puts kTypes[i]'s
        // literal into column i, and the tests pair field i with case i.
        columns << QString::fromUtf8(c.column) + QLatin1Char(' ') + QString::fromUtf8(c.declaration);
        values << QString::fromUtf8(c.literal);
    }
    return {QStringLiteral("create table T (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')'),
            QStringLiteral("insert into T values (") + values.join(QStringLiteral(", ")) + QLatin1Char(')')};
}
} // namespace

TEST(FieldTypes, MappingSizeAndFieldText)
{
    TempDatabase db(typeTable());
    Query q(db.connection());
    q.setSql(QStringLiteral("select * from T"));
    q.open();
    // The loop below pairs field i with kTypes[i], so the field count must match before it runs.
    ASSERT_EQ(q.fieldCount(), int(std::size(kTypes)));
    const RegionalSettings cz = TestSupport::czech(), en = TestSupport::english();
    for (int i = 0; i < q.fieldCount(); ++i) {
        const TypeCase &c = kTypes[i];
        SCOPED_TRACE(c.column);
        EXPECT_EQ(q.field(i).name, QString::fromUtf8(c.column));
        // Types are compared through fieldTypeName, so a mismatch prints names rather than
        // numbers.
        EXPECT_EQ(fieldTypeName(q.field(i).type), fieldTypeName(c.type));
        EXPECT_EQ(q.field(i).size, c.size);
        // required is expected exactly where the declaration contains not null, which here is only
        // C_INT.
        EXPECT_EQ(q.field(i).required, QByteArray(c.declaration).contains("not null"));
        EXPECT_EQ(FieldText::text(q.table(), 0, i, cz), QString::fromUtf8(c.czech));
        EXPECT_EQ(FieldText::text(q.table(), 0, i, en), QString::fromUtf8(c.english));
    }
    EXPECT_TRUE(q.isNull(0, q.fieldIndex(QStringLiteral("C_NULL"))));
}

TEST(FieldTypes, AppendedCopyOfEveryTypeReadsBackTheSame)
{
    TempDatabase db(typeTable());
    Query q(db.connection());
    q.setSql(QStringLiteral("select * from T"));
    q.open();
    // The new row copies each value of row 0, the null of C_NULL included; applyUpdates writes it,
    // and the commit makes it visible to the reopened query.
    const int row = q.append();
    for (int i = 0; i < q.fieldCount(); ++i)
        q.setValue(row, i, q.value(0, i));
    q.applyUpdates();
    db.connection().transaction().commit();

    // The reopened query must hold the original record and its copy.
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    const RegionalSettings en = TestSupport::english();
    for (int i = 0; i < q.fieldCount(); ++i) {
        SCOPED_TRACE(kTypes[i].column);
        EXPECT_EQ(q.isNull(1, i), q.isNull(0, i));
        // The copy is checked against the English texts expected for the original, which covers
        // both its type handling and its nulls.
        EXPECT_EQ(FieldText::text(q.table(), 1, i, en), QString::fromUtf8(kTypes[i].english));
    }
}

TEST(FieldText, TextConvertsBackToTheSameValue)
{
    const RegionalSettings cz = TestSupport::czech();
    // Each case parses typed text under Czech settings, stores the value in a one-row table and
    // shows it again, so the shown text can differ from the typed text. For example, 12.345 at
    // scale 2 accepts the dot and shows as 12,35, and " 42 " loses its blanks.
    struct Case
    {
        FieldType type;
        int scale;
        const char *text;
        const char *shown;
    } cases[] = {
        {FieldType::ftInteger, 0, " 42 ", "42"},
        {FieldType::ftBCD, 2, "12,5", "12,5"},
        {FieldType::ftBCD, 2, "12.345", "12,35"},
        {FieldType::ftFMTBcd, 6, "-0,25", "-0,25"},
        {FieldType::ftFloat, 0, "1,5", "1,5"},
        {FieldType::ftDate, 0, "2024-03-05", "05.03.2024"},
        {FieldType::ftDate, 0, "5.3.2024", "05.03.2024"},
        {FieldType::ftTime, 0, "14:07:09", "14:07:09"},
        {FieldType::ftDateTime, 0, "2024-03-05 14:07:09", "05.03.2024 14:07:09"},
        {FieldType::ftDateTime, 0, "05.03.2024", "05.03.2024"},
        {FieldType::ftBoolean, 0, "False", "False"},
        {FieldType::ftString, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        FieldDef d;
        d.name = QStringLiteral("F");
        d.type = c.type;
        d.scale = c.scale;
        ColumnTable t({d});
        // store writes into an existing cell, so the table first gets one null row.
        t.appendNullRow();
        FieldText::store(t, 0, 0, FieldText::parse(QString::fromUtf8(c.text), d, cz), cz);
        EXPECT_EQ(FieldText::text(t, 0, 0, cz), QString::fromUtf8(c.shown));
    }
    FieldDef number;
    number.name = QStringLiteral("N");
    number.type = FieldType::ftInteger;
    // For a number, empty text parses to null rather than 0, while text that is not a number
    // throws.
    EXPECT_TRUE(FieldText::parse(QString(), number, cz).isNull()) << "empty text is null for a number";
    EXPECT_THROW(FieldText::parse(QStringLiteral("abc"), number, cz), std::exception);
}

TEST(FieldTypes, ArraysReadAsTextAndRefuseWrites)
{
    // Array columns of several element types, dimensions and character sets; the record with K = 1
    // receives values, and the one with K = 2 stays null.
    TempDatabase db({"create table A (K integer, I integer[3], V varchar(5)[2], N numeric(9,2)[0:1, 1:2], "
                     "D date[2], C char(3)[2], W varchar(5)[2] character set win1250, "
                     "X varchar(5)[2] character set none)",
                     "insert into A (K) values (1)", "insert into A (K) values (2)"});
    using TestSupport::int32Element;
    // This condition picks the record that each array write below goes to.
    const QString first = QStringLiteral("K = 1");
    TestSupport::writeArray(db.connection(), "A", "I", first,
                            {int32Element(1), int32Element(-2), int32Element(300000)});
    TestSupport::writeArray(db.connection(), "A", "V", first, {"a'b", QString::fromUtf8("žluť").toUtf8()});
    // N is numeric(9,2), so its elements are scaled integers: 125 reads as 1.25 and -1 as -0.01.
    // The 0:1 by 1:2 bounds make a 2 by 2 array printed row by row in nested braces.
    TestSupport::writeArray(db.connection(), "A", "N", first,
                            {int32Element(125), int32Element(-1), int32Element(0), int32Element(100000)});
    // Date elements are written as the day numbers that ValueTime::fromCivil gives.
    TestSupport::writeArray(
        db.connection(), "A", "D", first,
        {int32Element(ValueTime::fromCivil(1991, 3, 4)), int32Element(ValueTime::fromCivil(2024, 2, 29))});
    // CHAR elements come padded with blanks to their bytes.
    TestSupport::writeArray(
        db.connection(), "A", "C", first,
        {QByteArray("x").leftJustified(12, ' '), QByteArray("abc").leftJustified(12, ' ')});

    // Text of other character sets comes as its own bytes: "žluť" in Windows-1250.
    TestSupport::writeArray(db.connection(), "A", "W", first, {"\x9E\x6C\x75\x9D", "abc"});
    // X, in character set NONE, is given the same bytes as W and is expected to read the same.
    TestSupport::writeArray(db.connection(), "A", "X", first, {"\x9E\x6C\x75\x9D", "abc"});

    Query q(db.connection());
    q.setSql(QStringLiteral("select I, V, N, D, C, W, X from A order by K"));
    q.open();
    // Array text uses braces, quotes strings with doubled single quotes, keeps CHAR padding, and
    // writes numbers with a dot and dates in year-month-day form even under Czech settings.
    const char *const texts[] = {
        "{1,-2,300000}", "{'a''b','žluť'}", "{{1.25,-0.01},{0,1000}}", "{'1991-03-04','2024-02-29'}",
        "{'x  ','abc'}", "{'žluť','abc'}",  "{'žluť','abc'}"};
    const RegionalSettings cz = TestSupport::czech();
    for (int col = 0; col < q.fieldCount(); ++col) {
        SCOPED_TRACE(q.field(col).name.toStdString());
        EXPECT_EQ(q.field(col).type, FieldType::ftArray);
        EXPECT_EQ(FieldText::text(q.table(), 0, col, cz), QString::fromUtf8(texts[col]));
        // No arrays were written to the second record, so each of its array cells reads as null.
        EXPECT_TRUE(q.isNull(1, col));
        // Read only: typed text is refused, and so is a value sent to the engine.
        try {
            // Typed text for an array cell must throw a DatabaseError that names the ARRAY type.
            q.setText(1, col, QStringLiteral("{1}"));
            ADD_FAILURE() << "text stored";
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("typu ARRAY"))) << e.what();
        }
    }
    Query all(db.connection());
    all.setSql(QStringLiteral("select * from A"));
    all.open();
    const int row = all.append();
    // Copying an array value into a new row in memory is not refused; the refusal comes at
    // applyUpdates and names the column.
    all.setValue(row, all.fieldIndex("I"), all.value(0, all.fieldIndex("I")));
    try {
        all.applyUpdates();
        ADD_FAILURE() << "array written";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Pole I je typu ARRAY a lze je jen číst.")))
            << e.what();
    }
}

TEST(FieldTypes, LegacyTextInCharsetNoneReadsAsWindows1250)
{
    // "žluť", "Škoda" and "žluťoučký" in Windows-1250, and "žluť" already in UTF-8.
    TempDatabase db(
        {"create table L (V varchar(10) character set none, C char(6) character set none, "
         "B blob sub_type text character set none, U varchar(10) character set none)",
         "insert into L values (x'9E6C759D', x'8A6B6F6461', x'9E6C759D6F75E86BFD', x'C5BE6C75C5A5')"});
    // Column U holds UTF-8 bytes under NONE and still reads as the same word, while the other
    // columns read as Windows-1250. The char(6) column shows its blank padding.
    Query q(db.connection());
    q.setSql(QStringLiteral("select * from L"));
    q.open();
    const char *const texts[] = {"žluť", "Škoda ", "žluťoučký", "žluť"};
    for (int col = 0; col < q.fieldCount(); ++col)
        EXPECT_EQ(q.text(0, col), QString::fromUtf8(texts[col])) << col;
}

// The writers' direct paths give the same bytes as the field text: numbers of every kind and dates
// and times in the numeric patterns of several locales.
TEST(FieldText, DirectPathsWriteTheSameBytesAsTheFieldText)
{
    // Edge values: signed zeros, powers of ten at several magnitudes, the smallest subnormal, the
    // largest and smallest normal values, infinity and NaN.
    std::vector<double> doubles = {0.0,
                                   -0.0,
                                   0.1,
                                   0.5,
                                   1.0,
                                   -2.5,
                                   1e15,
                                   1e16,
                                   1e-5,
                                   1e-4,
                                   123456.0,
                                   1e22,
                                   1e23,
                                   1e300,
                                   1e-300,
                                   5e-324,
                                   1.0 / 3,
                                   0.1 + 0.2,
                                   999999999999999.0,
                                   1234567890123456.0,
                                   123456789012345678.0,
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    // A fixed seed keeps the random values the same on each run.
    std::mt19937_64 random(20240305);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        double d = 0;
        // Random 64-bit patterns copied into a double can fall on subnormals, infinities and NaNs
        // as well as ordinary values.
        std::memcpy(&d, &bits, sizeof d);
        doubles.push_back(d);
        // And numbers of everyday size with few digits.
        doubles.push_back(double(std::int64_t(bits % 2000000001) - 1000000000) / double(1 + bits % 100000));
    }
    // Each number is written with a one-byte dot, a one-byte comma and a two-byte separator, so
    // the put writers must handle a separator longer than one byte.
    for (const std::string separator : {".", ",", "\xD9\xAB"}) {
        for (const double d : doubles) {
            std::string expected;
            FieldText::appendFloat(expected, d, separator);
            char buf[FieldText::kMaxNumberBytes + 8];
            // put returns the number of bytes it wrote, which cuts the compared string from buf.
            // ASSERT stops at the first mismatch instead of reporting hundreds of thousands.
            ASSERT_EQ(std::string(buf, FieldText::putFloat(buf, d, separator)), expected) << d;
            expected.clear();
            FieldText::appendSingle(expected, d, separator);
            ASSERT_EQ(std::string(buf, FieldText::putSingle(buf, d, separator)), expected) << d;
        }
    }
    for (const std::int64_t unscaled :
         {std::int64_t(0), std::int64_t(1), std::int64_t(-1), std::int64_t(1250), std::int64_t(-100),
          std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
          std::int64_t(123456789)}) {
        // Each unscaled value, including the 64-bit extremes, is written at each scale from 0 to
        // 18.
        for (int scale = 0; scale <= 18; ++scale) {
            std::string expected;
            FieldText::appendDecimal(expected, unscaled, scale, ",");
            char buf[FieldText::kMaxNumberBytes + 8];
            EXPECT_EQ(std::string(buf, FieldText::putDecimal(buf, unscaled, scale, ",")), expected);
        }
        std::string expected;
        FieldText::appendInt(expected, unscaled);
        // putInt gets a buffer of exactly kMaxNumberBytes, so the longest integer in the list, the
        // 64-bit minimum, must fit into it.
        char buf[FieldText::kMaxNumberBytes];
        EXPECT_EQ(std::string(buf, FieldText::putInt(buf, unscaled)), expected);
    }
    for (const char *locale : {"C", "cs_CZ", "en_GB", "de_DE", "sk_SK", "ja_JP", "en_US", "fr_CA"}) {
        SCOPED_TRACE(locale);
        const RegionalSettings rs = RegionalSettings::fromLocale(QLocale(QString::fromLatin1(locale)));
        int dates = 0, times = 0;
        // Day numbers are stepped across a wide range. Only those whose civil year falls from 1 to
        // 9999 are kept, and only for locales whose date pattern is numeric.
        for (std::int32_t days = -700000; days < 3000000; days += 97) {
            int y = 0, m = 0, d = 0;
            ValueTime::toCivil(days, y, m, d);
            if (y < 1 || y > 9999 || !rs.numericDates())
                continue;
            std::string expected;
            rs.appendDate(expected, y, m, d);
            // Each buffer is exactly maxNumericBytes long, so the writer must stay within that
            // bound.
            std::vector<char> buf(rs.maxNumericBytes());
            ASSERT_EQ(std::string(buf.data(), rs.putDate(buf.data(), y, m, d)), expected);
            ++dates;
        }
        // The time loop steps through one day counted in fractions; its condition skips the loop
        // entirely for a locale without a numeric time pattern.
        for (std::int64_t fractions = 0; fractions < ValueTime::kFractionsPerDay && rs.numericTimes();
             fractions += 10007) {
            // A fraction count splits into whole seconds and the remainder below one second, and
            // the seconds then split into hours, minutes and seconds.
            const int seconds = int(fractions / ValueTime::kFractionsPerSecond);
            const int f = int(fractions % ValueTime::kFractionsPerSecond);
            std::string expected;
            rs.appendTime(expected, seconds / 3600, seconds / 60 % 60, seconds % 60, f);
            std::vector<char> buf(rs.maxNumericBytes());
            ASSERT_EQ(std::string(buf.data(),
                                  rs.putTime(buf.data(), seconds / 3600, seconds / 60 % 60, seconds % 60, f)),
                      expected);
            ++times;
        }
        // The usual patterns are numeric; a time with AM/PM takes the general path.
        EXPECT_GT(dates, 0) << rs.shortDateFormat().toStdString();
        // For en_US no times are written numerically, so its count may stay at zero.
        if (qstrcmp(locale, "en_US") != 0) {
            EXPECT_GT(times, 0) << rs.longTimeFormat().toStdString();
        }
    }
}
