#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// What the program tells of a binary value without showing it: the kind of picture its bytes
// begin as, its size, and its hexadecimal dump one line at a time (a view of a value of hundreds
// of megabytes asks only for the lines it shows).
namespace BinaryValue {

enum class PictureKind { None, Png, Jpeg, Gif, Bmp };

// By the format's signature at the start of the bytes; nothing is decoded.
PictureKind pictureKind(QByteArrayView bytes);
// "obrázek PNG"; empty for None.
QString pictureName(PictureKind kind);
// The file name extension of the picture, without the dot ("png", "jpg"); empty for None.
QString pictureSuffix(PictureKind kind);

// A count of bytes with its thousands grouped by a no-break space (U+00A0): "12 480".
QString groupedNumber(qint64 number);
// "binární, 12 480 B, obrázek PNG"; "binární, 3 B" without a picture.
QString describe(QByteArrayView bytes);

// The hexadecimal dump: 16 bytes a line, each line "00000000  89 50 4E 47 0D 0A 1A 0A  00 00 00 0D
// 49 48 44 52  |.PNG........IHDR|" (offset, bytes, printable ASCII with '.' for the rest), the
// last line padded so its ASCII column lines up. Offsets take more than 8 digits only past 4 GB.
constexpr int kHexBytesPerLine = 16;
qint64 hexLineCount(qint64 size);
// Line `line` (from 0) of the dump; empty past the end.
QString hexLine(QByteArrayView bytes, qint64 line);

// Bytes of no known character set as text to look at, never to write back: UTF-8 where they are
// well-formed UTF-8, else Windows-1250 as legacy NONE text is read; control characters (C0 but
// tab and line ends, DEL, C1) become U+FFFD.
QString displayText(QByteArrayView bytes);
// The first at most maxBytes of the bytes, shortened so no UTF-8 sequence is cut.
QByteArrayView utf8Prefix(QByteArrayView bytes, qsizetype maxBytes);

} // namespace BinaryValue
