/*
 * Recognises a picture from its leading signature bytes and formats a binary value for display: a
 * size line, a text view and a hexadecimal dump built one line at a time. pictureKind feeds
 * describe, and a small table of names and suffixes feeds pictureName and pictureSuffix. hexLine
 * works from the line number alone, so lines can be asked for in any order without scanning the
 * earlier ones.
 */
#include "database/BinaryValue.h"

#include <QLocale>

#include <string_view>

#include "database/LegacyText.h"

namespace BinaryValue {

namespace {
bool startsWith(QByteArrayView bytes, std::string_view signature)
{
    return bytes.startsWith(QByteArrayView(signature.data(), qsizetype(signature.size())));
}

// Builds the value from the highest of the four bytes down, so bytes 28 00 00 00 give 40; the
// caller must make sure at + 3 lies inside the view.
unsigned littleEndian32(QByteArrayView bytes, qsizetype at)
{
    unsigned v = 0;
    for (int k = 3; k >= 0; --k)
        v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

// "BM" begins plenty of text too: a bitmap also has one of the known sizes of its second header.
bool isBmp(QByteArrayView bytes)
{
    // Eighteen bytes are needed because the four-byte field is read at offset 14.
    if (bytes.size() < 18 || !startsWith(bytes, "BM"))
        return false;
    switch (littleEndian32(bytes, 14)) {
    case 12:  // OS/2 1.x
    case 40:  // BITMAPINFOHEADER
    case 52:  // with the RGB masks
    case 56:  // with the alpha mask too
    case 64:  // OS/2 2.x
    case 108: // BITMAPV4HEADER
    case 124: // BITMAPV5HEADER
        return true;
    default:
        return false;
    }
}

const char kHexDigits[] = "0123456789ABCDEF";
} // namespace

PictureKind pictureKind(QByteArrayView bytes)
{
    using namespace std::string_view_literals;
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n"sv))
        return PictureKind::Png;
    if (startsWith(bytes, "\xFF\xD8\xFF"sv))
        return PictureKind::Jpeg;
    if (startsWith(bytes, "GIF87a"sv) || startsWith(bytes, "GIF89a"sv))
        return PictureKind::Gif;
    if (isBmp(bytes))
        return PictureKind::Bmp;
    return PictureKind::None;
}

namespace {
struct PictureText
{
    PictureKind kind;
    const char *name;
    const char *suffix;
};
constexpr PictureText kPictureTexts[] = {
    {PictureKind::Png, "obrázek PNG", "png"},
    {PictureKind::Jpeg, "obrázek JPEG", "jpg"},
    {PictureKind::Gif, "obrázek GIF", "gif"},
    {PictureKind::Bmp, "obrázek BMP", "bmp"},
};
// A linear search of four entries; None, or any kind without an entry, gives nullptr, which both
// callers turn into an empty string.
const PictureText *pictureText(PictureKind kind)
{
    for (const PictureText &t : kPictureTexts)
        if (t.kind == kind)
            return &t;
    return nullptr;
}
} // namespace

QString pictureName(PictureKind kind)
{
    const PictureText *t = pictureText(kind);
    return t ? QString::fromUtf8(t->name) : QString();
}

QString pictureSuffix(PictureKind kind)
{
    const PictureText *t = pictureText(kind);
    return t ? QString::fromLatin1(t->suffix) : QString();
}

QString groupedNumber(qint64 number)
{
    // Czech grouping (a no-break space) whatever the system's locale.
    return QLocale(QLocale::Czech, QLocale::Czechia).toString(number);
}

QString describe(QByteArrayView bytes)
{
    QString text = QStringLiteral("binární, %1 B").arg(groupedNumber(bytes.size()));
    const QString picture = pictureName(pictureKind(bytes));
    if (!picture.isEmpty())
        text += QStringLiteral(", ") + picture;
    return text;
}

qint64 hexLineCount(qint64 size)
{
    // Rounds up to whole lines: 16 bytes give 1 line and 17 give 2; a size of zero or less gives
    // none.
    return size <= 0 ? 0 : (size + kHexBytesPerLine - 1) / kHexBytesPerLine;
}

QString hexLine(QByteArrayView bytes, qint64 line)
{
    const qint64 start = line * kHexBytesPerLine;
    if (line < 0 || start >= bytes.size())
        return QString();
    const int count = int(qMin<qint64>(kHexBytesPerLine, bytes.size() - start));
    QString out = QStringLiteral("%1").arg(start, 8, 16, QLatin1Char('0')).toUpper();
    // Room for the offset, two spaces, three characters per byte, the middle gap, the " |"
    // separator, the ASCII column and its closing bar.
    out.reserve(out.size() + 2 + kHexBytesPerLine * 3 + 1 + 2 + kHexBytesPerLine + 1);
    out += QLatin1String("  ");
    for (int k = 0; k < kHexBytesPerLine; ++k) {
        if (k < count) {
            const auto b = static_cast<unsigned char>(bytes[start + k]);
            out += QLatin1Char(kHexDigits[b >> 4]);
            out += QLatin1Char(kHexDigits[b & 0x0F]);
            out += QLatin1Char(' ');
        } else {
            // Bytes missing from the last line are padded with three spaces each, so the ASCII
            // column starts at the same place on every line.
            out += QLatin1String("   ");
        }
        // After the eighth byte an extra space splits the line into two groups of eight.
        if (k == kHexBytesPerLine / 2 - 1)
            out += QLatin1Char(' ');
    }
    out += QLatin1String(" |");
    for (int k = 0; k < count; ++k) {
        const auto b = static_cast<unsigned char>(bytes[start + k]);
        out += b >= 0x20 && b < 0x7F ? QLatin1Char(char(b)) : QLatin1Char('.');
    }
    out += QLatin1Char('|');
    return out;
}

QString displayText(QByteArrayView bytes)
{
    const std::string_view raw(bytes.data(), size_t(bytes.size()));
    // The UTF-8 check judges the whole value at once: a single ill-formed sequence sends every
    // byte through the Windows-1250 reading.
    QString text =
        LegacyText::isUtf8(raw) ? QString::fromUtf8(bytes) : LegacyText::fromWindows1250(bytes.toByteArray());
    // The test runs on decoded UTF-16 units, so surrogate halves fall outside both ranges and
    // characters beyond the BMP are kept.
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || (u >= 0x7F && u <= 0x9F))
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QByteArrayView utf8Prefix(QByteArrayView bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    // Example: with maxBytes 4, where bytes[4] and bytes[3] are continuation bytes (10xxxxxx), end
    // steps back to 2, the lead byte, which is then left out; an ASCII or lead byte at bytes[4]
    // leaves end at 4. A negative maxBytes counts as 0.
    qsizetype end = qMax<qsizetype>(0, maxBytes);
    // Back to the lead byte of a sequence, at most three continuation bytes away.
    for (int k = 0; k < 3 && end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80; ++k)
        --end;
    return bytes.first(end);
}

} // namespace BinaryValue
