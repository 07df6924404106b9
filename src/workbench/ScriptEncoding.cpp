/*
 * Decides how the bytes of a script become text and back. Surveyor takes a file in pieces through
 * add() and then finish(): it checks every byte against the UTF-8 rules, counts lines and columns
 * to place the first NUL, and feeds the start of the file, read as Latin-1, to a ScriptScanner
 * until a SET NAMES with an argument, or a statement that is not a client setting, settles the
 * header. guess() turns the finished Survey into a set. Decoder, firstUnreadableLine() and
 * decodeUtf8WithWindows1250() read bytes in a set, and encode() writes text back, naming the first
 * character the set cannot hold. Windows-1250 always goes through one 256-entry table built from
 * LegacyText, so reading and writing agree.
 */
#include "workbench/ScriptEncoding.h"

#include <functional>

#include <QHash>
#include <QStringEncoder>

#include "database/CharacterSet.h"
#include "database/Error.h"
#include "database/LegacyText.h"
#include "workbench/ScriptCommands.h"
#include "workbench/ScriptScanner.h"

namespace {

// A name CharacterSet does not know counts as UTF-8 too, so Decoder and encode() ask for a codec
// name only after fromName() has found the set.
bool isUtf8Name(const QString &charSet)
{
    const std::optional<CharacterSet> set = CharacterSet::fromName(charSet);
    // NONE, OCTETS, ASCII and UNICODE_FSS pass text through as the layer holds it: UTF-8.
    return !set || set->passesThrough();
}

bool isWindows1250(const QString &charSet)
{
    return charSet.compare(QLatin1String("WIN1250"), Qt::CaseInsensitive) == 0;
}

char16_t windows1250Char(unsigned char byte)
{
    // Built once by running every byte from 0 to 255 through LegacyText in one call, so index b
    // holds the character that byte b reads as; indexing by byte relies on the result having one
    // UTF-16 unit per byte.
    static const QString table = [] {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += char(b);
        return LegacyText::fromWindows1250(all);
    }();
    return table.at(byte).unicode();
}

// The length of the UTF-8 sequence at p (up to end), or 0 when no valid one starts there.
int utf8SequenceAt(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = *p;
    if (c < 0x80)
        return 1;
    // Lead bytes follow the UTF-8 rules: C2 to DF start two bytes, E0 to EF three, and F0 to F4
    // four, while C0, C1, F5 to FF and a lone 80 to BF start nothing. low and high bound the
    // second byte only: A0 after E0 and 90 after F0 shut out overlong forms, 9F after ED shuts out
    // surrogates, and 8F after F4 stops above U+10FFFF.
    int more = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // end - p <= more means fewer than more + 1 bytes remain; a lead byte E9 as the last byte
    // gives 0, so the caller takes it alone. Bytes after the second need only the 10xxxxxx
    // pattern.
    if (end - p <= more || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k <= more; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    }
    return more + 1;
}

} // namespace

namespace ScriptEncoding {

QString utf8()
{
    return QStringLiteral("UTF8");
}

QString windows1250()
{
    return QStringLiteral("WIN1250");
}

QString displayName(const QString &charSet)
{
    if (charSet.compare(utf8(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("UTF-8");
    if (isWindows1250(charSet))
        return QStringLiteral("Windows-1250");
    return charSet.toUpper();
}

bool readsAsUtf8(const QString &charSet)
{
    return isUtf8Name(charSet);
}

bool isReadable(const QString &charSet)
{
    const std::optional<CharacterSet> set = CharacterSet::fromName(charSet);
    return set && set->isConvertible();
}

Surveyor::Surveyor() : m_headerScanner(std::make_unique<ScriptScanner>()) {}

Surveyor::~Surveyor() = default;

// Only the first fault sets firstBadLine, and m_sequenceLine is the line of the sequence's lead
// byte, so a sequence cut short is reported where it began.
void Surveyor::badByte()
{
    if (m_survey.utf8) {
        m_survey.utf8 = false;
        m_survey.firstBadLine = m_sequenceLine;
    }
}

void Surveyor::findHeader(QByteArrayView bytes, bool end)
{
    // A byte order mark before the header is no part of the text: the first three bytes wait
    // until it is known whether they are one.
    QByteArray start;
    // Pieces gather in m_start until three bytes have come or the end is reached, so a mark split
    // over two add() calls is still seen; a file shorter than three bytes is decided at finish().
    if (!m_markKnown) {
        m_start.append(bytes.data(), bytes.size());
        if (m_start.size() < 3 && !end)
            return;
        m_markKnown = true;
        start = m_start.startsWith("\xEF\xBB\xBF") ? m_start.mid(3) : m_start;
        m_start.clear();
        bytes = start;
    }
    // The header is plain ASCII; any byte stands for one character until then.
    try {
        if (!bytes.isEmpty())
            m_headerScanner->append(QString::fromLatin1(bytes.data(), bytes.size()));
        // At the end the scanner is told that no more text comes, and any statements it then
        // returns are examined the same way.
        if (end)
            m_headerScanner->finish();
        // The first SET NAMES with an argument sets the header, and the first statement that is
        // not a client setting means there is none. Either way the scanner is dropped, so later
        // pieces skip this step; client settings before that point are passed over.
        while (const std::optional<ScriptStatement> s = m_headerScanner->next()) {
            if (s->kind == ScriptStatement::Kind::SetNames && !s->argument.isEmpty()) {
                m_survey.header = s->argument;
                m_headerScanner.reset();
                return;
            }
            if (!isClientSetting(s->kind)) {
                m_headerScanner.reset();
                return;
            }
        }
    } catch (const ScriptScanner::TooLong &) {
        // A statement the scanner refuses as too long ends the search with no header.
        m_headerScanner.reset();
    }
}

void Surveyor::add(QByteArrayView bytes)
{
    if (m_headerScanner)
        findHeader(bytes, false);
    m_survey.bytes += bytes.size();
    // The UTF-8 state (m_need, m_low, m_high), m_afterCr and the counters carry over between
    // calls, so a sequence or a CR LF split between two pieces is read as if it were whole.
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Most of a script: printable ASCII outside any sequence.
        if (b >= 0x20 && b < 0x80 && m_need == 0) {
            m_afterCr = false;
            ++m_byteColumn;
            ++m_charColumn;
            continue;
        }
        bool continuation = false;
        if (m_need > 0) {
            // Only the first continuation byte has a narrower range, and the bounds widen back to
            // 80 to BF after it; multiByte is set only when a sequence completes.
            if (b >= m_low && b <= m_high) {
                continuation = true;
                m_low = 0x80;
                m_high = 0xBF;
                if (--m_need == 0)
                    m_survey.multiByte = true;
            } else {
                // A sequence cut short; the byte starts afresh.
                badByte();
                m_need = 0;
            }
        }
        // A lead byte, or a stray byte of 80 and up, records its line for badByte(). A byte below
        // 80 that broke a sequence is counted below as an ordinary character.
        if (!continuation && b >= 0x80) {
            m_sequenceLine = m_line;
            m_low = 0x80;
            m_high = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                m_need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                m_need = 2;
                m_low = b == 0xE0 ? 0xA0 : 0x80;
                m_high = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                m_need = 3;
                m_low = b == 0xF0 ? 0x90 : 0x80;
                m_high = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                badByte();
            }
        }

        // Only the first NUL is kept, with both columns, because the same byte sits at a different
        // column when the file is read as UTF-8 than in a set of one byte per character.
        if (b == 0 && !m_survey.nul) {
            m_survey.nul = true;
            m_survey.nulUtf8 = {m_line, m_charColumn, false};
            m_survey.nulBytes = {m_line, m_byteColumn, false};
        }
        if (b == '\n' || b == '\r') {
            if (b == '\r' || !m_afterCr)
                ++m_line;
            m_afterCr = b == '\r';
            m_charColumn = 1;
            m_byteColumn = 1;
        } else {
            m_afterCr = false;
            ++m_byteColumn;
            // Continuation bytes add to the byte column but not to the character column: after the
            // two bytes C3 A9, starting from 1, the byte column is 3 and the character column is
            // 2.
            if ((b & 0xC0) != 0x80)
                ++m_charColumn;
        }
    }
}

Survey Surveyor::finish()
{
    // A sequence still open at the end of the file counts as a bad byte.
    if (m_need > 0)
        badByte();
    m_need = 0;
    // A scanner still alive means fewer than three bytes came, or no statement has decided the
    // header yet.
    if (m_headerScanner)
        findHeader(QByteArrayView(), true);
    m_headerScanner.reset();
    return m_survey;
}

// Plain ASCII counts as UTF-8 here, and bytes that are not UTF-8 with no multi-byte sequence among
// them read as Windows-1250.
std::optional<QString> guess(const Survey &survey)
{
    if (survey.utf8)
        return utf8();
    if (survey.mixed())
        return std::nullopt;
    return windows1250();
}

Decoder::Decoder(const QString &charSet)
    : m_windows1250(isWindows1250(charSet)),
      m_decoder(isUtf8Name(charSet) || m_windows1250
                    ? QStringDecoder(QStringDecoder::Utf8)
                    : QStringDecoder(CharacterSet::fromName(charSet)->codecName()))
{
}

QString Decoder::decode(QByteArrayView bytes)
{
    // Windows-1250 has one byte per character, so a piece never ends inside a character and each
    // call stands alone.
    if (m_windows1250) {
        std::string out;
        LegacyText::appendWindows1250(out, std::string_view(bytes.data(), size_t(bytes.size())));
        return QString::fromUtf8(out.data(), qsizetype(out.size()));
    }
    return m_decoder.decode(bytes);
}

bool Decoder::hasError() const
{
    // The Windows-1250 path never reports an error here.
    return !m_windows1250 && (!m_decoder.isValid() || m_decoder.hasError());
}

qint64 firstUnreadableLine(QByteArrayView bytes, const QString &charSet, qint64 firstLine)
{
    // Line breaks are the same bytes in every set the engine has, and never part of another
    // character, so each line decodes on its own.
    qint64 line = firstLine;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    // i runs up to n inclusive, so the last line, which has no break after it, is checked too.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        if (i > start) {
            // A fresh Decoder for each line keeps a fault in one line from carrying over into the
            // next.
            Decoder decoder(charSet);
            (void)decoder.decode(bytes.sliced(start, i - start));
            if (decoder.hasError())
                return line;
        }
        if (i == n)
            break;
        if (bytes[i] == '\r' || i == 0 || bytes[i - 1] != '\r')
            ++line;
        start = i + 1;
    }
    return 0;
}

QString decodeUtf8WithWindows1250(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    QString text;
    text.reserve(bytes.size());
    // Each valid UTF-8 sequence is decoded whole and any other byte goes alone through the table:
    // "caf\xE9" gives three ASCII characters and then the table's character for E9, because E9 has
    // no bytes after it.
    while (p < end) {
        const int n = utf8SequenceAt(p, end);
        if (n == 0) {
            text += QChar(windows1250Char(*p));
            ++p;
        } else {
            text += QString::fromUtf8(reinterpret_cast<const char *>(p), n);
            p += n;
        }
    }
    return text;
}

QByteArray encode(const QString &text, const QString &charSet)
{
    if (isUtf8Name(charSet))
        return text.toUtf8();
    // One character (a pair of surrogates is one) at a time; empty when the set has no code for it.
    std::function<QByteArray(QStringView)> one;
    // Built once from the reading table, so encoding inverts exactly what windows1250Char() reads;
    // if two bytes read as the same character, insert() keeps the later, higher byte.
    static const QHash<char16_t, char> kWindows1250 = [] {
        QHash<char16_t, char> map;
        for (int b = 0; b < 256; ++b)
            map.insert(windows1250Char(static_cast<unsigned char>(b)), char(b));
        return map;
    }();
    const char *codec = CharacterSet::fromName(charSet)->codecName();
    if (isWindows1250(charSet)) {
        // As LegacyText reads it, so every byte read comes back.
        one = [](QStringView c) {
            // A surrogate pair is two units and is never in the map, so it has no code.
            const auto it =
                c.size() == 1 ? kWindows1250.constFind(c.at(0).unicode()) : kWindows1250.constEnd();
            return it == kWindows1250.constEnd() ? QByteArray() : QByteArray(1, it.value());
        };
    } else {
        // A new encoder for each character, so an error belongs to that character alone.
        one = [codec](QStringView c) {
            QStringEncoder encoder(codec);
            QByteArray b = encoder.encode(c);
            return encoder.hasError() ? QByteArray() : b;
        };
    }
    // For other sets the whole text is tried in one go, and the walk below runs only when that
    // fails, to find the first character to name; Windows-1250 always takes the walk.
    if (!isWindows1250(charSet)) {
        QStringEncoder whole(codec);
        QByteArray bytes = whole.encode(text);
        if (!whole.hasError())
            return bytes;
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    qint64 line = 1;
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate followed by any unit is taken as a pair, and one at the very end goes
        // alone.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView c = QStringView(text).sliced(i, n);
        // Line breaks are written as their Latin-1 byte without asking the set.
        const QByteArray b = c.at(0) == u'\n' || c.at(0) == u'\r' ? c.toLatin1() : one(c);
        if (b.isEmpty())
            throw Error(QStringLiteral("Znak „%1“ na řádku %2 nelze zapsat v kódování %3, ve kterém byl "
                                       "soubor přečten.")
                            .arg(c.toString())
                            .arg(line)
                            .arg(displayName(charSet)));
        if (c.at(0) == u'\n' || (c.at(0) == u'\r' && (i + 1 >= text.size() || text.at(i + 1) != u'\n')))
            ++line;
        bytes += b;
        i += n;
    }
    return bytes;
}

} // namespace ScriptEncoding
