#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <memory>
#include <optional>

#include "sql/SqlText.h"

class ScriptScanner;

// How the bytes of a script file become text. A file says its character set with SET NAMES at
// its top (before the first statement that goes to the engine), as isql scripts do; without one
// the bytes are read as UTF-8 when they are UTF-8, as Windows-1250 when they are not (the legacy
// Czech one). A file that holds UTF-8 sequences and also bytes that are not UTF-8 is neither:
// the reader must be told.
namespace ScriptEncoding {

// The name of UTF-8 and of Windows-1250 as the engine's sets.
QString utf8();
QString windows1250();
// The user's name of a set: "UTF-8", "Windows-1250", or the engine's name.
QString displayName(const QString &charSet);
// Whether text of the set can be read: the engine knows it and the program can convert it.
bool isReadable(const QString &charSet);
// Whether the set's text is read as UTF-8: UTF8, and the sets the layer passes through as it holds
// text (NONE, OCTETS, ASCII, UNICODE_FSS), whose bytes must be UTF-8 then.
bool readsAsUtf8(const QString &charSet);

// What one reading of all the bytes found.
struct Survey
{
    bool utf8 = true;        // every sequence of bytes is UTF-8
    bool multiByte = false;  // at least one UTF-8 sequence of more than one byte
    qint64 firstBadLine = 0; // line of the first byte that is not UTF-8
    QString header;          // the set SET NAMES at the top names, in capitals; empty: none
    bool nul = false;        // a NUL byte: where, with its column in characters of UTF-8
    SqlText::Position nulUtf8;
    SqlText::Position nulBytes; // and its column in bytes, for a set of one byte a character
    qint64 bytes = 0;

    // Valid UTF-8 sequences beside bytes that are not UTF-8.
    bool mixed() const { return !utf8 && multiByte; }
};

// Reads bytes piece by piece for a Survey.
class Surveyor
{
public:
    Surveyor();
    ~Surveyor();
    void add(QByteArrayView bytes);
    bool sawNul() const { return m_survey.nul; }
    Survey finish();

private:
    void badByte();
    void findHeader(QByteArrayView bytes, bool end);

    Survey m_survey;
    int m_need = 0; // continuation bytes still expected
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
    qint64 m_line = 1;
    qint64 m_sequenceLine = 1; // line of the sequence being read
    qint64 m_charColumn = 1;
    qint64 m_byteColumn = 1;
    bool m_afterCr = false;
    std::unique_ptr<ScriptScanner> m_headerScanner; // null once the header is decided
    bool m_markKnown = false;                       // whether the file starts with a byte order mark
    QByteArray m_start;                             // its first bytes until then
};

// The set to read a file in when nothing says it: UTF-8 for UTF-8, else Windows-1250; nothing
// for mixed bytes.
std::optional<QString> guess(const Survey &survey);

// Decodes bytes of one set piece by piece: a character cut between two pieces comes whole with
// the second. Windows-1250 as LegacyText reads it, the other sets through Qt.
class Decoder
{
public:
    explicit Decoder(const QString &charSet);
    QString decode(QByteArrayView bytes);
    // A byte sequence was not text of the set since the start (replaced by U+FFFD).
    bool hasError() const;

private:
    bool m_windows1250 = false;
    QStringDecoder m_decoder;
};

// The line (from firstLine) of the first character that is not text of the set in bytes, or 0
// when every byte is.
qint64 firstUnreadableLine(QByteArrayView bytes, const QString &charSet, qint64 firstLine = 1);

// UTF-8 with every byte that is not UTF-8 taken as Windows-1250: a file of UTF-8 with stray bytes
// of the old code page (caf\xE9) comes out as its author meant it.
QString decodeUtf8WithWindows1250(QByteArrayView bytes);

// Text in the set; throws Error naming the first character the set cannot hold and its line.
QByteArray encode(const QString &text, const QString &charSet);

} // namespace ScriptEncoding
