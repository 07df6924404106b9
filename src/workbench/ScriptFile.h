#pragma once

#include <QByteArray>
#include <QString>

// SQL script files as the editor opens and saves them. Reading takes UTF-8 with or without a byte
// order mark, and Windows-1250 when the bytes are not valid UTF-8. Saving always writes UTF-8,
// with the mark and the line ends the file had, and replaces the file atomically: a file read as
// Windows-1250 is saved as UTF-8 (the editor holds Unicode text, and Windows-1250 cannot hold all
// of it).
namespace ScriptFile {

enum class LineEnds { CrLf, Lf, Cr };

struct Format
{
    bool windows1250 = false; // read as Windows-1250; saved as UTF-8 all the same
    bool byteOrderMark = false;
    LineEnds lineEnds = LineEnds::CrLf;
};

// The line ends of a new file: the platform's own.
LineEnds nativeLineEnds();

// The text of the bytes, and how they were written. The line ends are the most frequent kind in
// the text (CR LF when tied); a text without any takes the platform's own.
QString decode(const QByteArray &bytes, Format *format = nullptr);
// UTF-8 bytes of the text: every line break (CR LF, LF or CR) written as the format's line ends,
// a byte order mark first when the format has one.
QByteArray encode(const QString &text, const Format &format);

// Throws FileError naming the file when it cannot be read or written; a failed write leaves the
// old file as it was.
QString read(const QString &path, Format *format = nullptr);
void write(const QString &path, const QString &text, const Format &format);

} // namespace ScriptFile
