/*
 * Tests the BinaryValue helpers that classify bytes as a picture, describe them with their size,
 * group digits, lay bytes out as hex-dump lines and turn them into display text. Real pictures
 * come from encoding a small image with Qt, while other inputs are hand-written byte strings. Each
 * table-driven test runs every case through a helper and names the case in the failure message.
 */
#include "database/BinaryValue.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace {
using BinaryValue::PictureKind;

// The thousands separator that groupedNumber and describe are expected to put between digit
// groups.
const QString kNbsp(QChar(0x00A0));

// Encodes a red 3x2 image in the given Qt format and returns the file bytes. A failed save is
// reported with the format name, but whatever was written is still returned, so the comparisons
// that use it fail as well.
QByteArray picture(const char *format)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// Gives an exact length for literals that hold a NUL byte, which the const char* constructor would
// treat as the end.
QByteArray raw(const char *bytes, int size)
{
    return QByteArray(bytes, size);
}

TEST(BinaryValue, PictureKindAndDescription)
{
    const QByteArray png = picture("PNG");
    // Padding with zeros to exactly 12480 bytes keeps the header, and the case expects it still to
    // count as PNG. The size now needs a separator: 12480 becomes "12", a no-break space, then
    // "480".
    QByteArray largePng = png;
    largePng.append(12480 - png.size(), '\0');
    const struct
    {
        const char *name;
        QByteArray bytes;
        PictureKind kind;
        // A null text skips the description check, which is used where only the kind matters. An
        // empty input still has a text and expects "binární, 0 B".
        QString text;
    } cases[] = {
        {"png", png, PictureKind::Png, QStringLiteral("binární, %1 B, obrázek PNG").arg(png.size())},
        {"12480 png", largePng, PictureKind::Png,
         QStringLiteral("binární, 12") + kNbsp + "480 B, obrázek PNG"},
        {"bmp", picture("BMP"), PictureKind::Bmp,
         QStringLiteral("binární, %1 B, obrázek BMP").arg(picture("BMP").size())},
        {"jpeg", raw("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), PictureKind::Jpeg,
         QStringLiteral("binární, 10 B, obrázek JPEG")},
        {"gif87", raw("GIF87a\x01\x00", 8), PictureKind::Gif, QStringLiteral("binární, 8 B, obrázek GIF")},
        {"gif89", QByteArray("GIF89a"), PictureKind::Gif, QStringLiteral("binární, 6 B, obrázek GIF")},
        {"no gif", QByteArray("GIF88a"), PictureKind::None, QStringLiteral("binární, 6 B")},
        {"text beginning BM", QByteArray("BMW a Škoda, dva vozy"), PictureKind::None, QString()},
        {"png cut short", png.left(7), PictureKind::None, QStringLiteral("binární, 7 B")},
        {"byte 00", raw("\x00", 1), PictureKind::None, QStringLiteral("binární, 1 B")},
        {"byte FF", raw("\xFF", 1), PictureKind::None, QStringLiteral("binární, 1 B")},
        {"three bytes", QByteArray("abc"), PictureKind::None, QStringLiteral("binární, 3 B")},
        {"empty", QByteArray(), PictureKind::None, QStringLiteral("binární, 0 B")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(BinaryValue::pictureKind(c.bytes), c.kind) << c.name;
        // Tests for null rather than empty, so the empty-input case is still checked.
        if (!c.text.isNull()) {
            EXPECT_EQ(BinaryValue::describe(c.bytes), c.text) << c.name;
        }
    }
    // The file suffix for JPEG is "jpg", not the kind's name. None has no picture name, and the
    // descriptions of non-pictures above end right after the size.
    EXPECT_EQ(BinaryValue::pictureSuffix(PictureKind::Jpeg), QStringLiteral("jpg"));
    EXPECT_TRUE(BinaryValue::pictureName(PictureKind::None).isEmpty());
}

// Digits are grouped in threes from the right: 999 stays whole, and for -12480 the minus sign
// stays in front of the first group.
TEST(BinaryValue, GroupedNumbers)
{
    const struct
    {
        qint64 number;
        QString text;
    } cases[] = {
        {0, QStringLiteral("0")},
        {999, QStringLiteral("999")},
        {1000, QStringLiteral("1") + kNbsp + "000"},
        {104857600, QStringLiteral("104") + kNbsp + "857" + kNbsp + "600"},
        {-12480, QStringLiteral("-12") + kNbsp + "480"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BinaryValue::groupedNumber(c.number), c.text) << c.number;
}

TEST(BinaryValue, HexLines)
{
    const QByteArray png = picture("PNG");
    // Expected layout: an 8-digit hex offset, two groups of eight hex bytes, then the bytes
    // between bars, with unprintable bytes shown as dots.
    EXPECT_EQ(
        BinaryValue::hexLine(png, 0),
        QStringLiteral("00000000  89 50 4E 47 0D 0A 1A 0A  00 00 00 0D 49 48 44 52  |.PNG........IHDR|"));

    // Builds the 19 bytes 0 to 16, then 'A' and 0x7F. Bytes 5 and 6 become '~' and a space, so the
    // printable range is checked at both ends, while 0x7F and control bytes show as dots.
    QByteArray bytes;
    for (int b = 0; b < 19; ++b)
        bytes += char(b == 17 ? 'A' : b == 18 ? 0x7F : b);
    bytes[5] = '~';
    bytes[6] = ' ';
    EXPECT_EQ(
        BinaryValue::hexLine(bytes, 0),
        QStringLiteral("00000000  00 01 02 03 04 7E 20 07  08 09 0A 0B 0C 0D 0E 0F  |.....~ .........|"));
    // The last line is padded, so its ASCII column starts where a full line's does.
    const QString last = BinaryValue::hexLine(bytes, 1);
    // The three leftover bytes take 8 characters, and 42 spaces bring the hex part to the 50
    // characters that a full line's two groups and gaps take.
    EXPECT_EQ(last,
              QStringLiteral("00000010  10 41 7F") + QString(42, QLatin1Char(' ')) + QStringLiteral("|.A.|"));
    EXPECT_EQ(last.indexOf(QLatin1Char('|')), BinaryValue::hexLine(png, 0).indexOf(QLatin1Char('|')));
    EXPECT_TRUE(BinaryValue::hexLine(bytes, 2).isEmpty());
    EXPECT_TRUE(BinaryValue::hexLine(bytes, -1).isEmpty());

    // A line far into a large value, without the lines before it.
    QByteArray large(1 << 20, '\0');
    large[0xFFFF0] = 'Z';
    EXPECT_TRUE(BinaryValue::hexLine(large, 0xFFFF).startsWith(QStringLiteral("000FFFF0  5A 00")));

    // Expected counts are the size divided by 16, rounded up: 17 bytes need 2 lines, and 20 MiB =
    // 20971520 / 16 gives 1310720 lines.
    const struct
    {
        qint64 size;
        qint64 lines;
    } counts[] = {{0, 0}, {1, 1}, {16, 1}, {17, 2}, {20 * 1024 * 1024, 1310720}};
    for (const auto &c : counts)
        EXPECT_EQ(BinaryValue::hexLineCount(c.size), c.lines) << c.size;
}

// The cases expect valid UTF-8 to be kept as is, line ends included, and other bytes to be read as
// Windows-1250. NUL and DEL become U+FFFD while a tab is kept. A byte that Windows-1250 leaves
// unassigned also becomes U+FFFD, and the byte after it still converts.
TEST(BinaryValue, DisplayText)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf-8", QByteArray("Příliš žluťoučký\r\n"), QStringLiteral("Příliš žluťoučký\r\n")},
        {"windows-1250", QByteArray("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD"),
         QStringLiteral("Příliš žluťoučký")},
        {"controls", raw("a\x00\tb\x7F", 5), QStringLiteral("a\uFFFD\tb\uFFFD")},
        {"unassigned 1250 byte", QByteArray("\x81\xE8"), QStringLiteral("\uFFFDč")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BinaryValue::displayText(c.bytes), c.text) << c.name;

    // utf8Prefix cuts at a byte limit but not inside a character. A limit of 2 would split é's two
    // bytes, so only "a" comes back; 3 holds everything; 1 gives "a".
    const QByteArray text("aé"); // 61 C3 A9
    EXPECT_EQ(BinaryValue::utf8Prefix(text, 2).toByteArray(), QByteArray("a"));
    EXPECT_EQ(BinaryValue::utf8Prefix(text, 3).toByteArray(), text);
    EXPECT_EQ(BinaryValue::utf8Prefix(text, 1).toByteArray(), QByteArray("a"));
}
} // namespace
