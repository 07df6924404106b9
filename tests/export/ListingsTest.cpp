/*
 * Checks the plain-text listing functions against exact strings: field properties, one column, one
 * row, the listing number format, a memo and the window titles. Datasets come from the export
 * fixtures with Czech settings, and English settings are used for the number pattern.
 */
#include "ExportFixtures.h"
#include "export/Vypisy.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace ExportFixtures;

namespace {

TEST(Listings, AnoNe)
{
    EXPECT_EQ(AnoNe(true), QStringLiteral("ano"));
    EXPECT_EQ(AnoNe(false), QStringLiteral("ne"));
}

TEST(Listings, PropertiesListEveryField)
{
    auto ds = dataset({field("ID", FieldType::ftInteger), field("NAZEV", FieldType::ftString, 40),
                       field("CENA", FieldType::ftBCD, 2, 2), field("POZN", FieldType::ftWideMemo)},
                      {}, TestSupport::czech());
    // Each line holds the 1-based position, name, type name and one size number, CRLF-ended; for
    // CENA the size shown is 2, and fields without a size show 0.
    EXPECT_EQ(TextVlastnostiDatasetu(*ds), QStringLiteral("1 ID ftInteger 0\r\n2 NAZEV ftString 40\r\n"
                                                          "3 CENA ftBCD 2\r\n4 POZN ftWideMemo 0\r\n"));
}

TEST(Listings, ColumnEndsEveryValueAndLeavesTheLastRecord)
{
    auto ds = dataset({field("ID", FieldType::ftInteger), field("M", FieldType::ftMemo)},
                      {{Value::fromInt(1), Value::fromText("a\r\nb")},
                       {Value::fromInt(2), Value::null()},
                       {Value::fromInt(3), Value::fromText(" c ")}},
                      TestSupport::czech());
    // Every value, the last included, gets its own CRLF, a null gives an empty line and spaces are
    // kept; afterwards the cursor is on record 3 and controls are enabled again.
    EXPECT_EQ(TextSloupce(*ds, 1), QStringLiteral("a\r\nb\r\n\r\n c \r\n"));
    EXPECT_EQ(ds->recNo(), 3);
    EXPECT_FALSE(ds->controlsDisabled());
}

TEST(Listings, RowShowsTheTypesItKnows)
{
    auto ds = dataset(
        {field("ID", FieldType::ftInteger), field("NAME", FieldType::ftString, 10),
         field("PRICE", FieldType::ftFloat), field("OK", FieldType::ftBoolean),
         field("DEC", FieldType::ftBCD, 2, 2), field("AT", FieldType::ftDateTime),
         field("FC", FieldType::ftFixedChar, 3), field("L", FieldType::ftLargeint),
         field("D", FieldType::ftDate), field("T", FieldType::ftTime)},
        {{Value::fromInt(7), Value::fromText("Praha"), Value::fromDouble(1234.5), Value::fromBool(true),
          Value::fromDecimal(-123456789, 2), dateTime(2024, 3, 5, 14, 7, 9, 800), Value::fromText("abc"),
          Value::fromInt(5), date(2024, 3, 5), timeOfDay(1, 2, 3, 0)},
         {}},
        TestSupport::czech());
    // In Czech settings the thousands separator is a no-break space and the decimal mark a comma;
    // numbers get two decimals and a trailing space, so DEC -123456789 at scale 2 reads -1 234
    // 567,89. FixedChar, Largeint, Date and Time fields show a question mark.
    const QString nbsp(QChar(0x00A0));
    // In the empty record 1, the null integer and string print nothing, while the float, boolean,
    // BCD and date-time print their zero value.
    EXPECT_EQ(TextRadku(*ds, 0, ds->settings()),
              QStringLiteral("\r\nID: 7\r\nNAME: Praha\r\nPRICE: 1") + nbsp +
                  QStringLiteral("234,50 \r\nOK: ano\r\nDEC: -1") + nbsp + QStringLiteral("234") + nbsp +
                  QStringLiteral("567,89 \r\nAT: 2024-03-05 14:07:09.800\r\nFC: ?\r\nL: ?\r\nD: ?\r\nT: ?"));
    // Nulls read as the zero value of their type.
    EXPECT_EQ(TextRadku(*ds, 1, ds->settings()),
              QStringLiteral("\r\nID: \r\nNAME: \r\nPRICE: 0,00 \r\nOK: ne\r\nDEC: 0,00 \r\n"
                             "AT: 1899-12-30 00:00:00.000\r\nFC: ?\r\nL: ?\r\nD: ?\r\nT: ?"));
}

TEST(Listings, NumberPattern)
{
    const RegionalSettings en = TestSupport::english();
    const struct
    {
        double value;
        const char *expected;
    } cases[] = {
        {0, "0.00 "},      {0.005, "0.01 "}, {999.999, "1,000.00 "}, {-1234567.891, "-1,234,567.89 "},
        {-0.001, "0.00 "}, {100, "100.00 "},
    };
    // 0.005 rounds up to 0.01, 999.999 carries into a new thousands group, and -0.001 rounds to
    // zero and loses its minus sign.
    for (const auto &c : cases)
        EXPECT_EQ(CisloVypisu(c.value, en), QString::fromLatin1(c.expected)) << c.value;
}

TEST(Listings, MemoIsTheWholeText)
{
    auto ds =
        dataset({field("M", FieldType::ftMemo)}, {{Value::fromText("a\r\nb\r\n")}}, TestSupport::czech());
    // Unlike the column listing, the memo comes back exactly, with its own trailing CRLF included
    // and nothing added.
    EXPECT_EQ(TextMemo(*ds, 0, 0), QStringLiteral("a\r\nb\r\n"));
}

TEST(Listings, Titles)
{
    EXPECT_EQ(TitulVlastnosti(), QStringLiteral("Vlastnosti DataSetu"));
    EXPECT_EQ(TitulSloupce("NAZEV"), QStringLiteral("Výpis aktuálního sloupce - NAZEV"));
    EXPECT_EQ(TitulRadku(12), QStringLiteral("Výpis aktuálního řádku - 12"));
    EXPECT_EQ(TitulMemo("POZN", 3), QStringLiteral("Výpis memo - POZN - 3"));
}

} // namespace
