/*
 * Tests how RegionalSettings and FieldText turn dates, times and numbers into text and back.
 * Locale formats are checked on a real table read through Query. The remaining tests drive the
 * writers and parsers directly: single pattern letters, two-digit years, rejection of malformed
 * input, doubles that must read back exactly, grouped numbers, and range checks on decimals and
 * large integers stored into a ColumnTable. Results are compared as Value members or as unscaled
 * integers.
 */
#include "database/DatabaseError.h"
#include "database/FieldText.h"
#include "database/Query.h"
#include "database/RegionalSettings.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"

#include <QDate>
#include <gtest/gtest.h>
#include <vector>
#include <cmath>
#include <cstring>
#include <charconv>
#include <random>
#include <limits>

using TestSupport::TempDatabase;

namespace {

// The double member is compared only for Double values, so whatever d holds in other kinds cannot
// make equal values differ.
bool sameValue(const Value &a, const Value &b)
{
    return a.kind == b.kind && a.i == b.i && a.scale == b.scale && a.bytes == b.bytes &&
           (a.kind != Value::Kind::Double || a.d == b.d);
}

// The field is named F, the name the out-of-range message below is expected to carry.
FieldDef fieldOf(FieldType type, int scale = 0)
{
    FieldDef d;
    d.name = QStringLiteral("F");
    d.type = type;
    d.scale = scale;
    return d;
}

// The locales of servers, containers and cron (C, C.UTF-8) and of the users: 4 March 1991 at
// 14:07:09.8 and at midnight, read from a real table, in the grid's text, and back again.
TEST(RegionalSettings, DatesAndTimesInEveryLocale)
{
    // The time and the timestamp hold 9.8 seconds, so each locale's text must keep the fraction;
    // en_US shows it inside the 12-hour form, as 2:07:09.8 PM.
    TempDatabase db({"create table T (D date, T time, S timestamp, M timestamp)",
                     "insert into T values ('1991-03-04', '14:07:09.8', '1991-03-04 14:07:09.8', "
                     "'1991-03-04 00:00:00')"});
    const struct
    {
        const char *locale, *date, *time, *stamp;
    } cases[] = {
        {"C", "1991-03-04", "14:07:09.8", "1991-03-04 14:07:09.8"},
        {"C.UTF-8", "1991-03-04", "14:07:09.8", "1991-03-04 14:07:09.8"},
        {"en_US", "3/4/1991", "2:07:09.8 PM", "3/4/1991 2:07:09.8 PM"},
        {"en_GB", "04/03/1991", "14:07:09.8", "04/03/1991 14:07:09.8"},
        {"cs_CZ", "04.03.1991", "14:07:09.8", "04.03.1991 14:07:09.8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        const RegionalSettings rs = RegionalSettings::fromLocale(QLocale(QString::fromLatin1(c.locale)));
        Query q(db.connection());
        q.setSettings(rs);
        q.setSql(QStringLiteral("select * from T"));
        q.open();
        EXPECT_EQ(q.text(0, 0), QString::fromUtf8(c.date));
        EXPECT_EQ(q.text(0, 1), QString::fromUtf8(c.time));
        EXPECT_EQ(q.text(0, 2), QString::fromUtf8(c.stamp));
        EXPECT_EQ(q.text(0, 3), QString::fromUtf8(c.date)); // midnight shows no time
        // Each column's text, parsed with that column's FieldDef and the same settings, must give
        // back the fetched Value exactly, including the fraction and the midnight timestamp shown
        // without a time.
        for (int col = 0; col < q.fieldCount(); ++col)
            EXPECT_TRUE(sameValue(FieldText::parse(q.text(0, col), q.field(col), rs), q.value(0, col)))
                << col;
    }
}

TEST(RegionalSettings, EveryPatternLetter)
{
    const struct
    {
        const char *pattern;
        bool time;
        const char *expected;
    } cases[] = {
        {"d MMM yyyy", false, "4 Mar 1991"},     {"dddd, d MMMM yyyy", false, "Monday, 4 March 1991"},
        {"ddd dd.MM.yy", false, "Mon 04.03.91"}, {"d.M.yyyy 'r.'", false, "4.3.1991 r."},
        {"yyyy-MM-dd", false, "1991-03-04"},     {"h:mm:ss AP", true, "2:07:09.8 PM"},
        {"hh:mm:ss ap", true, "02:07:09.8 pm"},  {"h:mm:ss A", true, "2:07:09.8 PM"},
        {"HH:mm:ss a", true, "14:07:09.8 pm"},   {"HH:mm:ss.zzz", true, "14:07:09.800"},
        {"HH:mm:ss.z", true, "14:07:09.8"},      {"H:mm:ss 'o''clock'", true, "14:07:09.8 o'clock"},
        {"HH:mm:ss t", true, "14:07:09.8 "},     {"HH'h'mm", true, "14h07"},
    };
    // Time patterns are set as the long time format and date patterns as the short date format;
    // dates are also parsed back to check the pattern reads what it writes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        RegionalSettings rs;
        std::string out;
        if (c.time) {
            rs.setLongTimeFormat(QString::fromUtf8(c.pattern));
            // 8000 is in ten-thousandths of a second, so 0.8 s. Here z writes 8, zzz writes
            // milliseconds as 800, and patterns with no fraction letter still show .8 after the
            // seconds. t writes nothing, which leaves the space before it.
            rs.appendTime(out, 14, 7, 9, 8000);
        } else {
            rs.setShortDateFormat(QString::fromUtf8(c.pattern));
            rs.appendDate(out, 1991, 3, 4);
            int y = 0, m = 0, d = 0;
            EXPECT_TRUE(rs.parseDate(QString::fromStdString(out), y, m, d));
            EXPECT_EQ(QDate(y, m, d), QDate(1991, 3, 4));
        }
        EXPECT_EQ(out, c.expected);
    }
    // Names come from the locale.
    RegionalSettings cs = RegionalSettings::fromLocale(QLocale(QStringLiteral("cs_CZ")));
    cs.setShortDateFormat(QStringLiteral("dddd d. MMMM yyyy"));
    std::string out;
    cs.appendDate(out, 1991, 3, 4);
    EXPECT_EQ(out, "pondělí 4. března 1991");
    int y = 0, m = 0, d = 0;
    EXPECT_TRUE(cs.parseDate(QString::fromStdString(out), y, m, d));
    EXPECT_EQ(QDate(y, m, d), QDate(1991, 3, 4));
}

TEST(RegionalSettings, TwoDigitYearsWithinFiftyYears)
{
    const struct
    {
        int twoDigits, currentYear, expected;
    } cases[] = {
        {24, 2026, 2024}, {76, 2026, 2076}, {77, 2026, 1977}, {99, 2026, 1999}, {0, 2026, 2000},
        {50, 2000, 2050}, {51, 2000, 1951}, {49, 1999, 2049}, {48, 1999, 2048}, {50, 1999, 1950},
    };
    // The result lies between 49 years before and 50 years after the current year. In 2026, 76
    // gives 2076 and 77 gives 1977; in 1999, 49 gives 2049 and 50 gives 1950.
    for (const auto &c : cases)
        EXPECT_EQ(RegionalSettings::expandTwoDigitYear(c.twoDigits, c.currentYear), c.expected)
            << c.twoDigits << " in " << c.currentYear;
}

TEST(RegionalSettings, ParsingRefusesWhatIsNoDateOrTime)
{
    // As the cases show, the Czech settings accept ISO dates and slashes as well as their own
    // dotted form, with outer spaces trimmed.
    const RegionalSettings cz = TestSupport::czech();
    const int thisYear = QDate::currentDate().year();
    // A two-digit year depends on today's date, so the expected year is expanded the same way. Any
    // text before or after the date, a missing or extra part, an impossible day, and years 0 and
    // 10000 are all refused.
    const struct
    {
        const char *text;
        bool ok;
        QDate date;
    } dates[] = {
        {"05.03.24", true, QDate(RegionalSettings::expandTwoDigitYear(24, thisYear), 3, 5)},
        {"5.3.2024", true, QDate(2024, 3, 5)},
        {" 2024-03-05 ", true, QDate(2024, 3, 5)},
        {"05/03/2024", true, QDate(2024, 3, 5)},
        {"05.03.2024x", false, {}},
        {"05.03.2024 x", false, {}},
        {"x05.03.2024", false, {}},
        {"05.03", false, {}},
        {"05.03.2024.1", false, {}},
        {"31.02.2024", false, {}},
        {"05.03.10000", false, {}},
        {"05.03.0000", false, {}},
        {"", false, {}},
    };
    for (const auto &c : dates) {
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(cz.parseDate(QString::fromUtf8(c.text), y, m, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(QDate(y, m, d), c.date) << c.text;
        }
    }
    // Fractions count ten-thousandths of a second: 14:07:09 is ((14*60+7)*60+9)*10000 = 508290000,
    // and ,8 adds 8000. In these cases five fraction digits pass when the fifth is zero (.80000)
    // but not otherwise (.12345). 12:00:00 AM is midnight, and 13:00 PM is refused.
    const struct
    {
        const char *text;
        bool ok;
        int fractions; // since midnight
    } times[] = {
        {"14:07:09", true, 508290000},
        {"14:07:09,8", true, 508298000},
        {"14:07:09.8123", true, 508298123},
        {"14:07:09.80000", true, 508298000},
        {"14:07", true, 508200000},
        {"2:07:09 PM", true, 508290000},
        {"12:00:00 AM", true, 0},
        {"14:07:09.12345", false, 0},
        {"25:00", false, 0},
        {"14:07x", false, 0},
        {"14:07:09:01", false, 0},
        {"13:00 PM", false, 0},
    };
    for (const auto &c : times) {
        int h = 0, mi = 0, s = 0, f = 0;
        EXPECT_EQ(cz.parseTime(QString::fromUtf8(c.text), h, mi, s, f), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(((h * 60 + mi) * 60 + s) * 10000 + f, c.fractions) << c.text;
        }
    }
}

TEST(FieldText, DoublesReadBackTheSame)
{
    // The fixed cases show the form expected: the shortest text that reads back the same, a
    // capital E, the exponent's sign kept and no leading zeros after it. 0.1+0.2 needs 17 digits,
    // and a float's 0.1 widened to double shows its full value.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {12.5, "12.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e300, "1E+300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {-2.5e-10, "-2.5E-10"},
        {double(0.1f), "0.10000000149011612"},
    };
    const RegionalSettings en = TestSupport::english();
    for (const auto &c : cases) {
        std::string out;
        FieldText::appendFloat(out, c.value, ".");
        EXPECT_EQ(out, c.text);
        // The text must also parse back, as a float field under English settings, to exactly the
        // same double.
        EXPECT_EQ(FieldText::parse(QString::fromStdString(out), fieldOf(FieldType::ftFloat), en).d, c.value)
            << out;
    }
    // Any bits, and the values beside every power of two, where the doubles that read back as one
    // lie unevenly around it: fifteen significant digits, or the fewest more that read back the same.
    std::mt19937_64 bits(7);
    std::vector<double> values;
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t b = bits();
        double v = 0;
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
    }
    // This covers every power of two from 2^-1074, the smallest subnormal, up to 2^1023, with both
    // neighbours of each; below the smallest, the lower neighbour is zero.
    for (int e = -1074; e < 1024; ++e) {
        const double p = std::ldexp(1.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)});
    }
    for (const double v : values) {
        char buf[40];
        std::to_chars_result r{};
        // The expected text tries 15, 16 and then 17 significant digits, keeping the first that
        // reads back; 17 always does for a double, so r is set when the loop ends.
        for (int digits = 15; digits <= 17; ++digits) {
            r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
            double back = 0;
            std::from_chars(buf, r.ptr, back);
            if (back == v)
                break;
        }
        std::string expected(buf, r.ptr);
        const size_t e = expected.find('e');
        // std::to_chars writes exponents like e+05. The expected text gets a capital E and loses
        // leading exponent zeros while keeping at least one digit, so e+05 becomes E+5 and e+300
        // stays as it is.
        if (e != std::string::npos) {
            expected[e] = 'E';
            while (expected.size() > e + 3 && expected[e + 2] == '0')
                expected.erase(e + 2, 1);
        }
        std::string out;
        FieldText::appendFloat(out, v, ".");
        ASSERT_EQ(out, expected);
    }
}

// Numbers as Czech writes them, thousands grouped by a no-break space, read the same into a
// double as into a decimal.
TEST(FieldText, GroupedNumbersReadAsTheyAreShown)
{
    // A no-break space and ordinary spaces both group thousands, and outer spaces are trimmed. The
    // decimal comes back unscaled: 1234,5 at scale 2 is 123450.
    const RegionalSettings cz = TestSupport::czech();
    for (const QString &text : {QStringLiteral("1\u00A0234,5"), QStringLiteral(" 1 234,5 ")}) {
        EXPECT_EQ(FieldText::parse(text, fieldOf(FieldType::ftFloat), cz).d, 1234.5) << text.toStdString();
        const Value decimal = FieldText::parse(text, fieldOf(FieldType::ftBCD, 2), cz);
        EXPECT_EQ(decimal.i, 123450) << text.toStdString();
        EXPECT_EQ(decimal.scale, 2);
    }
}

TEST(FieldText, DecimalsOutOfRangeAreRefusedNotWrapped)
{
    const RegionalSettings cz = TestSupport::czech();
    // At scale 2 the unscaled value must fit int64: 92233720368547758,07 is exactly its maximum,
    // ,08 is one past it, and -…,08 is its minimum. Extra digits are rounded to the scale, so ,074
    // rounds down and fits while ,075 rounds up and overflows. At scale 6, 123456789012,3456785
    // becomes …345679, and a tiny fraction becomes zero.
    const struct
    {
        const char *text;
        FieldType type;
        int scale;
        bool ok;
        std::int64_t unscaled;
    } cases[] = {
        {"100000000000000000", FieldType::ftFMTBcd, 2, false, 0},
        {"92233720368547758,07", FieldType::ftFMTBcd, 2, true, 9223372036854775807LL},
        {"92233720368547758,08", FieldType::ftFMTBcd, 2, false, 0},
        {"-92233720368547758,08", FieldType::ftFMTBcd, 2, true, std::numeric_limits<std::int64_t>::min()},
        {"-92233720368547758,09", FieldType::ftFMTBcd, 2, false, 0},
        {"92233720368547758,074", FieldType::ftFMTBcd, 2, true, 9223372036854775807LL},
        {"92233720368547758,075", FieldType::ftFMTBcd, 2, false, 0},
        {"0,0000000000000000000001", FieldType::ftFMTBcd, 6, true, 0},
        {"123456789012,3456785", FieldType::ftFMTBcd, 6, true, 123456789012345679LL},
        {"9223372036854775808", FieldType::ftLargeint, 0, false, 0},
        {"-9223372036854775808", FieldType::ftLargeint, 0, true, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const FieldDef def = fieldOf(c.type, c.scale);
        // The one null row gives store a cell to write into.
        ColumnTable t({def});
        t.appendNullRow();
        if (!c.ok) {
            try {
                // A refusal may come from either parse or store, and it must carry the range
                // message naming field F.
                FieldText::store(t, 0, 0, FieldText::parse(QString::fromUtf8(c.text), def, cz), cz);
                ADD_FAILURE() << "stored " << FieldText::text(t, 0, 0, cz).toStdString();
            } catch (const DatabaseError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("mimo rozsah pole F"))) << e.what();
            }
            continue;
        }
        FieldText::store(t, 0, 0, FieldText::parse(QString::fromUtf8(c.text), def, cz), cz);
        // Success is checked on the stored unscaled integer, not on the parsed Value.
        EXPECT_EQ(t.column(0).intAt(0), c.unscaled);
    }
    // A value set directly, as appended records get theirs, is checked the same way.
    const FieldDef def = fieldOf(FieldType::ftFMTBcd, 2);
    ColumnTable t({def});
    t.appendNullRow();
    // 10^17 at scale 0 needs 10^19 unscaled at scale 2, and int64 max times 100 overflows as well;
    // both must throw rather than wrap.
    EXPECT_THROW(FieldText::store(t, 0, 0, Value::fromDecimal(100000000000000000LL, 0), cz), DatabaseError);
    EXPECT_THROW(FieldText::store(t, 0, 0, Value::fromInt(std::numeric_limits<std::int64_t>::max()), cz),
                 DatabaseError);
}

} // namespace

// Patterns that carry a word of their own ("г." in Bulgarian dates, "ч." in its times, "시" in
// Korean times) read the locale's own texts back; the word is matched against the pattern's text,
// which must outlive the match (an AddressSanitizer build caught a use after free here).
TEST(RegionalSettings, PatternWordsReadBack)
{
    // The second Bulgarian date has a two-digit year, so it is expected as expandTwoDigitYear
    // gives it for the current year.
    const struct
    {
        const char *locale;
        const char *date;
        QDate expected;
    } dates[] = {
        {"bg_BG", "1.01.1925 г.", QDate(1925, 1, 1)},
        {"bg_BG", "31.12.99 г.",
         QDate(RegionalSettings::expandTwoDigitYear(99, QDate::currentDate().year()), 12, 31)},
        {"hu_HU", "1925. 01. 01.", QDate(1925, 1, 1)},
        {"sr_RS", "1.1.1925.", QDate(1925, 1, 1)},
    };
    for (const auto &c : dates) {
        SCOPED_TRACE(c.locale);
        const RegionalSettings rs = RegionalSettings::fromLocale(QLocale(QString::fromLatin1(c.locale)));
        int y = 0, m = 0, d = 0;
        // ASSERT ends the test at the first locale that fails to parse, before y, m and d are
        // turned into a QDate.
        ASSERT_TRUE(rs.parseDate(QString::fromUtf8(c.date), y, m, d)) << c.date;
        EXPECT_EQ(QDate(y, m, d), c.expected) << c.date;
    }
    const struct
    {
        const char *locale;
        const char *time;
        QTime expected;
    } times[] = {
        {"bg_BG", "14:07:09 ч.", QTime(14, 7, 9)},
        {"ko_KR", "오후 2시 7분 9초", QTime(14, 7, 9)},
        {"ja_JP", "14時07分09秒", QTime(14, 7, 9)},
    };
    for (const auto &c : times) {
        SCOPED_TRACE(c.locale);
        const RegionalSettings rs = RegionalSettings::fromLocale(QLocale(QString::fromLatin1(c.locale)));
        int h = 0, m = 0, s = 0, f = 0;
        // Only hours, minutes and seconds are compared; the Korean text writes 2 with a marker
        // before it and must read as 14.
        ASSERT_TRUE(rs.parseTime(QString::fromUtf8(c.time), h, m, s, f)) << c.time;
        EXPECT_EQ(QTime(h, m, s), c.expected) << c.time;
    }
}
