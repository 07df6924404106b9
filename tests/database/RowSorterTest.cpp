/*
 * Tests RowSorter, which orders a dataset's row indices by one column. The cases cover each field
 * type under Czech collation, long texts sharing a prefix, rows appended after the sort and merged
 * in with addRows, and an empty table. Helpers wrap civil dates and times into Value, fill()
 * writes one value per row, and results are compared as index vectors against hand-worked orders.
 */
#include "database/MemoryDataset.h"
#include "database/RowSorter.h"
#include "database/Value.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <vector>

namespace {

Value text(const char *utf8)
{
    return Value::fromUtf8(QByteArray(utf8));
}

Value date(int y, int m, int d)
{
    return Value::fromDate(ValueTime::fromCivil(y, m, d));
}

// Times count ValueTime::kFractionsPerSecond units since midnight.
Value time(int h, int mi, int s)
{
    return Value::fromTime(std::int32_t((h * 3600 + mi * 60 + s) * ValueTime::kFractionsPerSecond));
}

Value stamp(int y, int m, int d, int h, int mi)
{
    // A timestamp joins a civil day with the fraction count that time() stores in its i member.
    return Value::fromDateTime(ValueTime::stamp(ValueTime::fromCivil(y, m, d), time(h, mi, 0).i));
}

// values[k] becomes row k; ascending and descending list row indices, not values.
struct SortCase
{
    const char *name;
    FieldType type;
    int scale;
    QList<Value> values;        // one row each
    std::vector<int> ascending; // rows in the expected order
    std::vector<int> descending;
};

// Every case holds nulls and equal values: nulls first ascending and last descending, equal
// values in fetch order both ways.
const QList<SortCase> &cases()
{
    const Value null = Value::null();
    // Worked example for integer: 5, null, -3, 5, 0, null, 12 sorts up as nulls 1 and 5, then -3
    // (2), 0 (4), 5 in rows 0 and 3, and 12 (6). Sorting down reverses the values but keeps 1
    // before 5 and 0 before 3. Blob bytes compare byte by byte as unsigned values with a prefix
    // first: empty < 01 < 01 00 < 01 ff < 02.
    static const QList<SortCase> list = {
        {"integer",
         FieldType::ftInteger,
         0,
         {Value::fromInt(5), null, Value::fromInt(-3), Value::fromInt(5), Value::fromInt(0), null,
          Value::fromInt(12)},
         {1, 5, 2, 4, 0, 3, 6},
         {6, 0, 3, 4, 2, 1, 5}},
        {"bigint",
         FieldType::ftLargeint,
         0,
         {Value::fromInt(9000000000LL), Value::fromInt(-9000000000LL), null, Value::fromInt(1),
          Value::fromInt(9000000000LL)},
         {2, 1, 3, 0, 4},
         {0, 4, 3, 1, 2}},
        {"smallint",
         FieldType::ftSmallint,
         0,
         {Value::fromInt(-1), Value::fromInt(-32768), Value::fromInt(32767), null, Value::fromInt(-1)},
         {3, 1, 0, 4, 2},
         {2, 0, 4, 1, 3}},
        {"decimal",
         FieldType::ftBCD,
         2,
         {Value::fromDecimal(1050, 2), Value::fromDecimal(-25, 2), null, Value::fromDecimal(1050, 2),
          Value::fromDecimal(200, 2)},
         {2, 1, 4, 0, 3},
         {0, 3, 4, 1, 2}},
        {"double",
         FieldType::ftFloat,
         0,
         {Value::fromDouble(1.5), Value::fromDouble(-2.25), null, Value::fromDouble(1.5),
          Value::fromDouble(1e10), Value::fromDouble(-1e-10), Value::fromDouble(0.0)},
         {2, 1, 5, 6, 0, 3, 4},
         {4, 0, 3, 6, 5, 1, 2}},
        {"date",
         FieldType::ftDate,
         0,
         {date(2024, 1, 1), date(1999, 12, 31), null, date(2024, 1, 1), date(2010, 3, 15),
          date(1858, 11, 16)},
         {2, 5, 1, 4, 0, 3},
         {0, 3, 4, 1, 5, 2}},
        {"time",
         FieldType::ftTime,
         0,
         {time(14, 0, 0), null, time(0, 0, 1), time(23, 59, 59), time(14, 0, 0)},
         {1, 2, 0, 4, 3},
         {3, 0, 4, 2, 1}},
        {"timestamp",
         FieldType::ftDateTime,
         0,
         {stamp(2024, 1, 1, 10, 0), stamp(2024, 1, 1, 9, 59), null, stamp(2023, 12, 31, 23, 59),
          stamp(2024, 1, 1, 10, 0)},
         {2, 3, 1, 0, 4},
         {0, 4, 1, 3, 2}},
        {"boolean",
         FieldType::ftBoolean,
         0,
         {Value::fromBool(true), null, Value::fromBool(false), Value::fromBool(true), Value::fromBool(false)},
         {1, 2, 4, 0, 3},
         {0, 3, 2, 4, 1}},
        // Czech collation: c < č < d < h < ch, accents second to the letters.
        {"text",
         FieldType::ftString,
         0,
         {text("chléb"), text("cukr"), Value::null(), text("čaj"), text("hrách"), text("Dýně"), text("čaj"),
          text("dům"), text("Cena")},
         {2, 8, 1, 3, 6, 7, 5, 4, 0},
         {0, 4, 5, 7, 3, 6, 1, 8, 2}},
        {"blob bytes",
         FieldType::ftBlob,
         0,
         {Value::fromBytes(QByteArray("\x02", 1)), Value::fromBytes(QByteArray("\x01\xff", 2)), null,
          Value::fromBytes(QByteArray("\x01", 1)), Value::fromBytes(QByteArray("\x01\xff", 2)),
          Value::fromBytes(QByteArray("\x01\x00", 2)), Value::fromBytes(QByteArray())},
         {2, 6, 3, 5, 1, 4, 0},
         {0, 1, 4, 5, 3, 6, 2}},
    };
    return list;
}

// The column is named X; string columns get size 40 and other types take the scale as their size.
void fill(MemoryDataset &ds, FieldType type, int scale, const QList<Value> &values)
{
    FieldDef def;
    def.name = QStringLiteral("X");
    def.type = type;
    def.scale = scale;
    def.size = type == FieldType::ftString ? 40 : scale;
    ds.open({def});
    for (const Value &v : values) {
        const int row = ds.append();
        ds.setValue(row, 0, v);
    }
}

// This locale supplies the collation for text columns in every sorter below.
const QLocale kCzech(QLocale::Czech, QLocale::Czechia);

TEST(RowSorter, EachTypeByItsValuesNullsLowestEqualKeysInFetchOrder)
{
    for (const SortCase &c : cases()) {
        SCOPED_TRACE(c.name);
        MemoryDataset ds;
        fill(ds, c.type, c.scale, c.values);
        const RowSorter up(ds.table(), 0, Qt::AscendingOrder, kCzech);
        EXPECT_EQ(up.rows(), c.ascending);
        const RowSorter down(ds.table(), 0, Qt::DescendingOrder, kCzech);
        EXPECT_EQ(down.rows(), c.descending);
    }
}

// Texts that share their first sixteen bytes of collation key are told apart by the whole value.
TEST(RowSorter, LongTextsWithACommonStart)
{
    MemoryDataset ds;
    const QString start = QStringLiteral("Společný začátek všech hodnot v tomto sloupci ");
    fill(ds, FieldType::ftString, 0,
         {Value::fromText(start + QStringLiteral("ž")), Value::fromText(start + QStringLiteral("a")),
          Value::fromText(start + QStringLiteral("č")), Value::fromText(start),
          Value::fromText(start + QStringLiteral("c"))});
    // The bare start comes first as a prefix of the others, then a, c, č and ž, in Czech order.
    EXPECT_EQ(RowSorter(ds.table(), 0, Qt::AscendingOrder, kCzech).rows(), (std::vector<int>{3, 1, 4, 2, 0}));
}

// Rows that arrive after the sort take the places a sort of all rows gives them.
TEST(RowSorter, AddedRowsTakeTheirPlaces)
{
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        for (const SortCase &c : cases()) {
            SCOPED_TRACE(c.name);
            MemoryDataset ds;
            // Only the first three values exist when the sorter is built. The rest arrive as new
            // rows, and addRows must place them, equal keys after the earlier rows, just where a
            // full sort would.
            fill(ds, c.type, c.scale, c.values.mid(0, 3));
            RowSorter sorter(ds.table(), 0, order, kCzech);
            for (const Value &v : c.values.mid(3)) {
                const int row = ds.append();
                ds.setValue(row, 0, v);
            }
            sorter.addRows(ds.table());
            EXPECT_EQ(sorter.rows(), order == Qt::AscendingOrder ? c.ascending : c.descending);
        }
    }
}

TEST(RowSorter, EmptyTableAndOtherColumns)
{
    MemoryDataset ds;
    FieldDef a;
    a.name = QStringLiteral("A");
    a.type = FieldType::ftInteger;
    FieldDef b;
    b.name = QStringLiteral("B");
    b.type = FieldType::ftString;
    b.size = 10;
    ds.open({a, b});
    // An empty table sorts to no rows, even on a text column.
    EXPECT_TRUE(RowSorter(ds.table(), 1, Qt::AscendingOrder, kCzech).rows().empty());
    for (int i = 0; i < 3; ++i) {
        const int row = ds.append();
        ds.setValue(row, 0, Value::fromInt(i));
        ds.setValue(row, 1, Value::fromText(QStringList{"b", "c", "a"}[i]));
    }
    const RowSorter byB(ds.table(), 1, Qt::AscendingOrder, kCzech);
    EXPECT_EQ(byB.column(), 1);
    EXPECT_EQ(byB.order(), Qt::AscendingOrder);
    // Sorting by B ignores A: b, c, a in rows 0 to 2 give 2, 0, 1.
    EXPECT_EQ(byB.rows(), (std::vector<int>{2, 0, 1}));
}

} // namespace
