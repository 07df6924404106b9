/*
 * Checks the dataset packet, the byte format that datasetPacket writes and loadDatasetPacket
 * reads, along with the plain and zlib-compressed file savers built on it. everyKind gives a
 * dataset with one column of each storage kind, and expectSame compares two datasets definition by
 * definition and value by value through the raw stored members. One test pins the exact bytes of a
 * tiny packet. Another inflates the compressed file with zlib's uncompress and compares the result
 * with the packet. The last feeds damaged packets to the loader and expects each to be refused
 * with an Error.
 */
#include "export/ExportDataset.h"
#include "ExportFixtures.h"
#include "support/TestSupport.h"

#include "database/Error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace ExportFixtures;

namespace {

// One column of each storage kind and then some, a full record and a record of nulls.
std::unique_ptr<MemoryDataset> everyKind()
{
    // Eleven columns: small, large and plain integers, boolean, date, date-time, float, BCD with
    // size 18 and scale 3, a string whose name lies outside ASCII, memo and blob.
    QVector<FieldDef> defs = {field("S", FieldType::ftSmallint),       field("B", FieldType::ftBoolean),
                              field("I", FieldType::ftInteger),        field("D", FieldType::ftDate),
                              field("L", FieldType::ftLargeint),       field("N", FieldType::ftBCD, 18, 3),
                              field("TS", FieldType::ftDateTime),      field("F", FieldType::ftFloat),
                              field("Název", FieldType::ftString, 30), field("M", FieldType::ftMemo),
                              field("BL", FieldType::ftBlob)};
    defs[2].required = true;
    // The full record holds boundary values such as -32768 and -9223372036854775807. It also holds
    // a memo of 70000 characters, more than a 16-bit length can count, and three bytes that
    // include a zero and 0xFF; the explicit length 3 keeps QByteArray from stopping at the zero.
    return dataset(
        defs,
        {{Value::fromInt(-32768), Value::fromBool(true), Value::fromInt(-2147483647), date(1858, 11, 16),
          Value::fromInt(-9223372036854775807LL), Value::fromDecimal(-12345, 3),
          dateTime(2024, 3, 5, 14, 7, 9, 800), Value::fromDouble(0.1), Value::fromText("Žluťoučký kůň"),
          Value::fromText(QString(70000, QLatin1Char('m'))), Value::fromBytes(QByteArray("\0\1\xFF", 3))},
         {Value::null(), Value::null(), Value::fromInt(0), Value::null(), Value::null(), Value::null(),
          Value::null(), Value::null(), Value::fromText(""), Value::null(), Value::null()}},
        TestSupport::czech());
}

// Compares the raw kind, i, d and bytes of every value rather than its text, so a value that
// prints alike but is stored differently fails. The ASSERTs on the counts stop the test before the
// loops index past the shorter dataset.
void expectSame(const Dataset &a, const Dataset &b)
{
    ASSERT_EQ(a.fieldCount(), b.fieldCount());
    for (int c = 0; c < a.fieldCount(); ++c) {
        EXPECT_EQ(a.field(c).name, b.field(c).name);
        EXPECT_EQ(a.field(c).type, b.field(c).type);
        EXPECT_EQ(a.field(c).size, b.field(c).size);
        EXPECT_EQ(a.field(c).required, b.field(c).required);
        EXPECT_EQ(a.field(c).scale, b.field(c).scale);
    }
    ASSERT_EQ(a.recordCount(), b.recordCount());
    for (int r = 0; r < a.recordCount(); ++r) {
        for (int c = 0; c < a.fieldCount(); ++c) {
            EXPECT_EQ(a.isNull(r, c), b.isNull(r, c)) << r << "," << c;
            const Value x = a.value(r, c), y = b.value(r, c);
            EXPECT_EQ(int(x.kind), int(y.kind));
            EXPECT_EQ(x.i, y.i);
            EXPECT_EQ(x.d, y.d);
            EXPECT_EQ(x.bytes, y.bytes);
        }
    }
}

TEST(DatasetFile, PacketLoadsBackWithTheSameColumnsAndRecords)
{
    auto ds = everyKind();
    const QByteArray packet = datasetPacket(*ds);
    // The length 6 has to be given because the literal holds zero bytes, where the char pointer
    // constructor would stop.
    EXPECT_TRUE(packet.startsWith(QByteArray("VLDS\x01\x00", 6)));
    auto loaded = loadDatasetPacket(packet);
    EXPECT_TRUE(loaded->isActive());
    // The loaded dataset must be open and on its first record; recNo counts from 1.
    EXPECT_EQ(loaded->recNo(), 1);
    expectSame(*ds, *loaded);
}

TEST(DatasetFile, LayoutOfASmallPacket)
{
    auto ds = dataset({field("ID", FieldType::ftInteger)}, {{Value::fromInt(258)}, {Value::null()}},
                      TestSupport::czech());
    // The record bytes trace as a flag byte 0 for a present value, then 258 = 0x00000102 as the
    // little-endian bytes 02 01 00 00; the null record is the flag 1 alone. The total of 39 bytes
    // must be passed explicitly because the literal holds zeros.
    const QByteArray expected("VLDS"
                              "\x01\x00\x00\x00"     // version 1, flags
                              "\x01\x00\x00\x00"     // one column
                              "\x02\x00\x00\x00ID"   // name
                              "\x03\x00"             // ftInteger
                              "\x00\x00\x00\x00"     // size
                              "\x00"                 // not required
                              "\x00\x00\x00\x00"     // scale
                              "\x02\x00\x00\x00"     // two records
                              "\x00\x02\x01\x00\x00" // 258
                              "\x01",                // null
                              4 + 4 + 4 + 6 + 2 + 4 + 1 + 4 + 4 + 5 + 1);
    // Comparing spaced hex text makes a failure show the differing bytes one by one instead of
    // unprintable data.
    EXPECT_EQ(datasetPacket(*ds).toHex(' '), expected.toHex(' '));
}

TEST(DatasetFile, CompressedFileIsOneZlibStreamOfThePacket)
{
    QTemporaryDir dir;
    auto ds = everyKind();
    const QString file = dir.filePath(QStringLiteral("vysledek.dsz"));
    UlozitDatasetKomprimovany(*ds, file);
    const QByteArray z = readFile(file);
    // Six bytes is the least a zlib stream can take: two header bytes and the four-byte Adler-32
    // trailer. The two bytes checked below are the header of a stream at the default compression
    // level.
    ASSERT_GE(z.size(), 6);
    EXPECT_EQ(quint8(z[0]), 0x78);
    EXPECT_EQ(quint8(z[1]), 0x9C);

    const QByteArray packet = datasetPacket(*ds);
    // uncompress needs the output capacity up front. The 16 bytes over the packet's size let a
    // slightly longer result finish and then fail the comparison, instead of ending in
    // Z_BUF_ERROR.
    QByteArray out(packet.size() + 16, '\0');
    // size goes in as the capacity and comes back as the count of bytes produced, which the resize
    // then applies.
    uLongf size = uLongf(out.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                         reinterpret_cast<const Bytef *>(z.constData()), uLong(z.size())),
              Z_OK);
    out.resize(qsizetype(size));
    EXPECT_EQ(out, packet);
    expectSame(*ds, *loadDatasetPacket(out));
}

TEST(DatasetFile, PlainFileHoldsThePacket)
{
    QTemporaryDir dir;
    auto ds = everyKind();
    const QString file = dir.filePath(QStringLiteral("vysledek.ds"));
    UlozitDataset(*ds, file);
    // The plain file is the packet byte for byte, with nothing added before or after it.
    EXPECT_EQ(readFile(file), datasetPacket(*ds));
}

TEST(DatasetFile, DamagedPacketIsRefusedWithItsPosition)
{
    auto ds = everyKind();
    const QByteArray packet = datasetPacket(*ds);
    // Empty input, a wrong four-byte tag with the rest intact, one byte missing at the end, and
    // one byte too many: the loader must need every byte and must also refuse leftovers.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("XXXX") + packet.mid(4),
        packet.left(packet.size() - 1),
        packet + "x",
    };
    for (const QByteArray &bad : cases) {
        try {
            loadDatasetPacket(bad);
            // Reaching this line means the damaged packet loaded without throwing.
            ADD_FAILURE() << "accepted " << bad.size() << " bytes";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("bajt"))) << e.what();
        }
    }
}

} // namespace
