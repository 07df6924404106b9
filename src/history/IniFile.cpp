/*
 * Loads the settings file into an in-memory SimpleIni document, lets callers read and change
 * single values, and writes the whole document back. The constructor finds the byte order mark,
 * strips it, converts the rest to UTF-8 and remembers the encoding. save() asks SimpleIni for the
 * text, normalizes line ends and blank lines with withCrLf, restores the remembered encoding and
 * mark, and hands the bytes to AtomicFile. Every failure, whether reading, parsing or saving,
 * leaves through a FileError built by the helpers below.
 */
#include "history/IniFile.h"

#include <string>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "database/AtomicFile.h"
#include "database/Error.h"

// Only the UTF-8 char interface is used, so no wide-character conversion is needed.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {
// Used for an open or read error. The message shows the native form of the path and Qt's error
// text, and the exception carries the path as given.
[[noreturn]] void readFailed(const QString &path, const QString &why)
{
    throw FileError(
        QStringLiteral("Soubor nastavení \"%1\" nelze přečíst: %2").arg(QDir::toNativeSeparators(path), why),
        path);
}

[[noreturn]] void saveFailed(const QString &path, const QString &why)
{
    throw FileError(
        QStringLiteral("Soubor nastavení \"%1\" nelze uložit: %2").arg(QDir::toNativeSeparators(path), why),
        path);
}

// A separate message because the file's content failed, not access to it; it also tells the user
// that the history stays only in memory.
[[noreturn]] void notText(const QString &path)
{
    throw FileError(QStringLiteral("Soubor nastavení \"%1\" není čitelný text (UTF-8 nebo UTF-16). Program "
                                   "jej nepřepíše; historie zůstane jen v paměti. Opravte nebo smažte jej.")
                        .arg(QDir::toNativeSeparators(path)),
                    path);
}

// The text as UTF-8, or nothing when it is not text in any encoding the file may have.
std::optional<QByteArray> asUtf8(QByteArray data, QStringDecoder::Encoding encoding)
{
    // Stateless: the data is decoded as one whole, with no state kept for a later call.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    // A NUL counts as not text even when decoding succeeds. For example, a plain UTF-8 file with
    // one NUL byte is still refused.
    if (decoder.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    return text.toUtf8();
}

// SimpleIni ends lines the platform's way and puts two blank lines between sections;
// the file always uses CR LF and at most one blank line in a row.
QByteArray withCrLf(const std::string &text)
{
    QByteArray out;
    // Leaves room for about one extra CR per 16 characters plus the last line end. This is only a
    // guess, and the array still grows past it.
    out.reserve(static_cast<int>(text.size() + text.size() / 16 + 2));
    bool previousBlank = true; // no blank line at the start either
    size_t begin = 0;
    while (begin < text.size()) {
        // Each pass takes one line, up to '\n' or the end of the text, so a text without a final
        // '\n' still yields its last line.
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        size_t length = end - begin;
        // A CR already before the LF is cut, so it is not doubled into CR CR LF.
        if (length > 0 && text[begin + length - 1] == '\r')
            --length;
        const bool blank = length == 0;
        // Example: "[A]\n\n\n[B]\n" gives "[A]\r\n\r\n[B]\r\n". The second blank line follows a
        // blank one and is dropped.
        if (!(blank && previousBlank)) {
            out.append(text.data() + begin, static_cast<int>(length));
            out.append("\r\n");
        }
        previousBlank = blank;
        // On a last line without LF, end equals text.size(), so begin moves past the end and the
        // loop stops.
        begin = end + 1;
    }
    return out;
}
} // namespace

// Keeps SimpleIni's type out of the header; only this file includes SimpleIni, with its
// implementation.
struct IniFile::Data
{
    CSimpleIniA ini;
};

IniFile::IniFile(const QString &path) : m_path(path), m_data(std::make_unique<Data>())
{
    CSimpleIniA &ini = m_data->ini;
    // Sets UTF-8 data, one value per key, no multi-line values, and "key=value" written without
    // spaces around the sign.
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetSpaces(false);
    QFile file(path);
    // A missing file leaves the document empty with encoding Utf8, and save() then creates the
    // file.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        readFailed(path, file.errorString());
    QByteArray data = file.readAll();
    // readAll() can stop early on an error without throwing. Checking error() keeps a partial read
    // from being taken as the whole file.
    if (file.error() != QFileDevice::NoError)
        readFailed(path, file.errorString());
    // Without a mark, the content is taken as UTF-8. Each branch below strips the mark it finds
    // and records it, so save() can write it back.
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    if (data.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16Le;
        encoding = QStringDecoder::Utf16LE;
        data.remove(0, 2);
    } else if (data.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16Be;
        encoding = QStringDecoder::Utf16BE;
        data.remove(0, 2);
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        data.remove(0, 3);
    }
    // Every encoding reaches SimpleIni as UTF-8, the only interface compiled in
    // (SI_NO_CONVERSION).
    const std::optional<QByteArray> text = asUtf8(data, encoding);
    if (!text)
        notText(path);
    data = *text;
    // A negative result aborts the constructor, so no IniFile exists that could save over a file
    // it failed to parse.
    if (ini.LoadData(data.constData(), static_cast<size_t>(data.size())) < 0)
        throw FileError(
            QStringLiteral("Soubor nastavení \"%1\" nelze zpracovat.").arg(QDir::toNativeSeparators(path)),
            path);
}

IniFile::~IniFile() = default;

std::optional<QString> IniFile::value(const char *section, const char *key) const
{
    // A nullptr default tells a missing key apart from an empty value. An empty value comes back
    // as an empty QString, not nullopt.
    const char *v = m_data->ini.GetValue(section, key, nullptr);
    if (!v)
        return std::nullopt;
    return QString::fromUtf8(v);
}

bool IniFile::canHold(const QString &value)
{
    for (const QChar c : value) {
        // Other_Control covers CR, LF, tab and the other control codes, so a value holding a tab
        // is refused too.
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

void IniFile::setValue(const char *section, const char *key, const QString &value)
{
    // The check comes before SetValue, so a refused value changes nothing in memory either.
    if (!canHold(value))
        saveFailed(m_path, QStringLiteral("hodnota klíče %1 obsahuje konec řádku nebo jiný řídicí znak")
                               .arg(QString::fromLatin1(key)));
    if (m_data->ini.SetValue(section, key, value.toUtf8().constData()) < 0)
        saveFailed(m_path, QStringLiteral("nedostatek paměti"));
}

void IniFile::save()
{
    std::string text;
    // The text is saved into a string, not straight to the file, so its bytes can be reworked and
    // then written through AtomicFile.
    if (m_data->ini.Save(text) < 0)
        saveFailed(m_path, QStringLiteral("nedostatek paměti"));
    QByteArray data = withCrLf(text);
    // Example: a file read with the UTF-16LE mark is written back as UTF-16LE, and WriteBom
    // restores the mark the constructor stripped. Utf8Bom gets its three bytes back by hand.
    switch (m_encoding) {
    case Encoding::Utf8:
        break;
    case Encoding::Utf8Bom:
        data.prepend("\xEF\xBB\xBF");
        break;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        QStringEncoder encoder(m_encoding == Encoding::Utf16Le ? QStringEncoder::Utf16LE
                                                               : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::WriteBom);
        // data is already the CR LF UTF-8 text; it is decoded to a QString and encoded again, line
        // ends included.
        data = encoder.encode(QString::fromUtf8(data));
        break;
    }
    }
    // A crash or a full disk must never leave a truncated file behind. The file may hold the
    // database password and the files and servers the user works with: the user's alone.
    AtomicFile file(m_path, QStringLiteral("Soubor nastavení"), AtomicFile::Fallback::WriteInPlace,
                    AtomicFile::Access::Private);
    file.write(data);
    file.commit();
}
