#pragma once

#include <QByteArray>
#include <QString>

#include "database/Error.h"

// SQL script files as the editor opens and saves them. Reading takes the character set a SET NAMES
// at the top of the file names, else UTF-8 (with or without a byte order mark) when the bytes are
// UTF-8, else Windows-1250; a file of UTF-8 with other bytes among them is read only as the user
// chooses. Saving writes the text back in the set it was read in, with the mark and the line ends
// the file had, and replaces the file atomically.
namespace ScriptFile {

enum class LineEnds { CrLf, Lf, Cr };

struct Format
{
    QString charSet = QStringLiteral("UTF8"); // read in, saved in
    bool guessed = false; // read as Windows-1250 because it was not UTF-8 and nothing said so
    bool byteOrderMark = false;
    LineEnds lineEnds = LineEnds::CrLf;
};

// What the user may choose for mixed bytes, beside the engine's sets: UTF-8 with each other byte
// taken as Windows-1250. Such a file is saved as UTF-8.
QString utf8WithWindows1250();

// Thrown for bytes of UTF-8 mixed with others; line: of the first other byte.
class MixedBytes : public Error
{
public:
    explicit MixedBytes(qint64 line);
    qint64 line() const { return m_line; }

private:
    qint64 m_line;
};

// The line ends of a new file: the platform's own.
LineEnds nativeLineEnds();

// The text of the bytes, and how they were written. The line ends are the most frequent kind in
// the text (CR LF when tied); a text without any takes the platform's own. Throws MixedBytes, and
// Error for a NUL (the editor would cut the text there) or bytes that are not text of the set
// SET NAMES names.
QString decode(const QByteArray &bytes, Format *format = nullptr);
// The same in a set the user chose (or utf8WithWindows1250()).
QString decode(const QByteArray &bytes, const QString &charSet, Format *format = nullptr);
// Bytes of the text in the format's set: every line break (CR LF, LF or CR) written as the
// format's line ends, a byte order mark first when the format has one. Throws Error naming the
// first character the set cannot hold and its line.
QByteArray encode(const QString &text, const Format &format);

// Throws FileError naming the file when it cannot be read or written; a failed write leaves the
// old file as it was. read() throws MixedBytes as decode() does.
QByteArray readBytes(const QString &path);
QString read(const QString &path, Format *format = nullptr);
void write(const QString &path, const QString &text, const Format &format);

} // namespace ScriptFile
