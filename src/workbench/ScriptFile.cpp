/*
 * Reads and writes script files as text for the editor. decode() without a set strips a byte order
 * mark, surveys the bytes with ScriptEncoding::Surveyor, and takes the set SET NAMES names or the
 * one guess() picks. It then hands the bytes to the decode() that takes a set, which converts
 * them, refuses a NUL, and records the set, the mark and the most frequent line ends in a Format.
 * encode() turns text back into bytes with a Format, and read() and write() wrap these around a
 * file on disk, write() through AtomicFile.
 */
#include "workbench/ScriptFile.h"

#include <QDir>
#include <QFile>

#include "database/AtomicFile.h"
#include "database/Error.h"
#include "sql/SqlText.h"
#include "workbench/ScriptEncoding.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// CR LF counts as one break, and a CR counts alone only when no LF follows it; no breaks at all
// give the platform's. Ties go to CR LF, then to LF: 3 LF and 3 CR LF give CrLf, and 2 LF and 2 CR
// give Lf.
ScriptFile::LineEnds commonLineEnds(const QString &text)
{
    qsizetype crLf = 0;
    qsizetype lf = 0;
    qsizetype cr = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i) == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                ++crLf;
                ++i;
            } else {
                ++cr;
            }
        } else if (text.at(i) == QLatin1Char('\n')) {
            ++lf;
        }
    }
    if (crLf + lf + cr == 0)
        return ScriptFile::nativeLineEnds();
    if (crLf >= lf && crLf >= cr)
        return ScriptFile::LineEnds::CrLf;
    return lf >= cr ? ScriptFile::LineEnds::Lf : ScriptFile::LineEnds::Cr;
}

} // namespace

namespace ScriptFile {

LineEnds nativeLineEnds()
{
#ifdef Q_OS_WIN
    return LineEnds::CrLf;
#else
    return LineEnds::Lf;
#endif
}

QString utf8WithWindows1250()
{
    return QStringLiteral("UTF8+WIN1250");
}

MixedBytes::MixedBytes(qint64 line)
    : Error(QStringLiteral(
                "Soubor obsahuje text v UTF-8 i bajty, které znaky UTF-8 nejsou (první na řádku %1).")
                .arg(line)),
      m_line(line)
{
}

QString decode(const QByteArray &bytes, Format *format)
{
    // The survey sees the bytes without the mark, so the mark's three bytes do not count as a
    // UTF-8 sequence.
    const QByteArrayView body = QByteArrayView(bytes).sliced(bytes.startsWith(kByteOrderMark) ? 3 : 0);
    ScriptEncoding::Surveyor surveyor;
    surveyor.add(body);
    const ScriptEncoding::Survey survey = surveyor.finish();
    // A SET NAMES header wins over the guess, but a set read as UTF-8 must find every byte valid;
    // firstBadLine is the line of the first byte that is not.
    if (!survey.header.isEmpty()) {
        if (!ScriptEncoding::isReadable(survey.header))
            throw Error(
                QStringLiteral("Znakovou sadu %1, kterou soubor uvádí příkazem SET NAMES, program neumí "
                               "číst.")
                    .arg(survey.header));
        if (ScriptEncoding::readsAsUtf8(survey.header) && !survey.utf8)
            throw Error(
                QStringLiteral("Soubor nelze číst ve znakové sadě %1, kterou uvádí příkazem SET NAMES: "
                               "na řádku %2 jsou bajty, které v ní znaky nejsou.")
                    .arg(survey.header)
                    .arg(survey.firstBadLine));
        // The full bytes are passed on, and the decode() that takes a set removes the mark itself.
        return decode(bytes, survey.header, format);
    }
    const std::optional<QString> guessed = ScriptEncoding::guess(survey);
    // A byte order mark says UTF-8 as much as a character of it does.
    if (!guessed || (!survey.utf8 && body.size() < bytes.size()))
        throw MixedBytes(survey.firstBadLine);
    const QString text = decode(bytes, *guessed, format);
    // A set from SET NAMES leaves guessed false, and here it is true only when guess() chose
    // Windows-1250.
    if (format)
        format->guessed = *guessed != ScriptEncoding::utf8();
    return text;
}

QString decode(const QByteArray &bytes, const QString &charSet, Format *format)
{
    Format found;
    QByteArrayView body(bytes);
    // The mark is taken off only for sets read as UTF-8 and for UTF-8 with Windows-1250.
    const bool utf8 = charSet == utf8WithWindows1250() || ScriptEncoding::readsAsUtf8(charSet);
    if (utf8 && body.startsWith(kByteOrderMark)) {
        found.byteOrderMark = true;
        body = body.sliced(3);
    }
    QString text;
    if (charSet == utf8WithWindows1250()) {
        text = ScriptEncoding::decodeUtf8WithWindows1250(body);
        // Recorded as UTF8, so a save writes all the text as UTF-8, the stray bytes included.
        found.charSet = ScriptEncoding::utf8();
    } else {
        ScriptEncoding::Decoder decoder(charSet);
        text = decoder.decode(body);
        // On an error the whole body is read again line by line, only to name the line.
        if (decoder.hasError())
            throw Error(
                QStringLiteral("Soubor nelze číst ve znakové sadě %1: na řádku %2 jsou bajty, které v ní "
                               "znaky nejsou.")
                    .arg(charSet)
                    .arg(ScriptEncoding::firstUnreadableLine(body, charSet)));
        found.charSet = charSet.toUpper();
    }
    // The editor would end the text at a NUL, and a save would lose the rest.
    if (const std::optional<SqlText::Position> nul = SqlText::findEarlyEnd(text))
        throw Error(
            QStringLiteral("Soubor obsahuje znak NUL na řádku %1, ve sloupci %2; editor by text v tom "
                           "místě ukončil.")
                .arg(nul->line)
                .arg(nul->column));
    found.lineEnds = commonLineEnds(text);
    // *format is written only here, after every check, so a throw leaves the caller's Format
    // unchanged.
    if (format)
        *format = found;
    return text;
}

QByteArray encode(const QString &text, const Format &format)
{
    const QLatin1String lineEnd(format.lineEnds == LineEnds::CrLf ? "\r\n"
                                : format.lineEnds == LineEnds::Lf ? "\n"
                                                                  : "\r");
    QString out;
    // One unit in 32 is added as room for LF turning into CR LF.
    out.reserve(text.size() + text.size() / 32);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // CR LF, a lone CR and a lone LF each become one lineEnd, so with CrLf both breaks in
        // "a\rb\nc" become CR LF.
        if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += lineEnd;
        } else if (c == QLatin1Char('\n')) {
            out += lineEnd;
        } else {
            out += c;
        }
    }
    const bool utf8 = ScriptEncoding::readsAsUtf8(format.charSet);
    // The mark is written only for sets read as UTF-8, whatever the Format says.
    QByteArray bytes = format.byteOrderMark && utf8 ? QByteArray(kByteOrderMark) : QByteArray();
    bytes += ScriptEncoding::encode(out, format.charSet);
    return bytes;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Soubor skriptu %1 nelze otevřít: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()),
                        path);
    const QByteArray bytes = file.readAll();
    // An empty result may mean an empty file or a failed read, and error() tells the two apart.
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Soubor skriptu %1 nelze přečíst: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()),
                        path);
    return bytes;
}

QString read(const QString &path, Format *format)
{
    const QByteArray bytes = readBytes(path);
    try {
        return decode(bytes, format);
    } catch (const MixedBytes &) {
        throw;
    } catch (const Error &e) {
        // Every other Error gains the file's path and becomes a FileError.
        throw FileError(
            QStringLiteral("Soubor skriptu %1: %2").arg(QDir::toNativeSeparators(path), e.message()), path);
    }
}

void write(const QString &path, const QString &text, const Format &format)
{
    // The old file stays whole until the new one is complete on the disk.
    AtomicFile file(path);
    // encode() runs, and may throw, before any byte reaches the file, and commit() is reached only
    // after a complete write.
    file.write(encode(text, format));
    file.commit();
}

} // namespace ScriptFile
