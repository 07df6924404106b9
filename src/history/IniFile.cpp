#include "history/IniFile.h"

#include <string>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "database/Error.h"

// Only the UTF-8 char interface is used, so no wide-character conversion is needed.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {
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

// SimpleIni ends lines the platform's way and puts two blank lines between sections;
// the file always uses CR LF and at most one blank line in a row.
QByteArray withCrLf(const std::string &text)
{
    QByteArray out;
    out.reserve(static_cast<int>(text.size() + text.size() / 16 + 2));
    bool previousBlank = true; // no blank line at the start either
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        size_t length = end - begin;
        if (length > 0 && text[begin + length - 1] == '\r')
            --length;
        const bool blank = length == 0;
        if (!(blank && previousBlank)) {
            out.append(text.data() + begin, static_cast<int>(length));
            out.append("\r\n");
        }
        previousBlank = blank;
        begin = end + 1;
    }
    return out;
}
} // namespace

struct IniFile::Data
{
    CSimpleIniA ini;
};

IniFile::IniFile(const QString &path) : m_path(path), m_data(std::make_unique<Data>())
{
    CSimpleIniA &ini = m_data->ini;
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetSpaces(false);
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        readFailed(path, file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        readFailed(path, file.errorString());
    if (ini.LoadData(data.constData(), static_cast<size_t>(data.size())) < 0)
        throw FileError(
            QStringLiteral("Soubor nastavení \"%1\" nelze zpracovat.").arg(QDir::toNativeSeparators(path)),
            path);
}

IniFile::~IniFile() = default;

std::optional<QString> IniFile::value(const char *section, const char *key) const
{
    const char *v = m_data->ini.GetValue(section, key, nullptr);
    if (!v)
        return std::nullopt;
    return QString::fromUtf8(v);
}

void IniFile::setValue(const char *section, const char *key, const QString &value)
{
    if (m_data->ini.SetValue(section, key, value.toUtf8().constData()) < 0)
        saveFailed(m_path, QStringLiteral("nedostatek paměti"));
}

void IniFile::save()
{
    std::string text;
    if (m_data->ini.Save(text) < 0)
        saveFailed(m_path, QStringLiteral("nedostatek paměti"));
    // A crash or a full disk must never leave a truncated file behind.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        saveFailed(m_path, file.errorString());
    const QByteArray data = withCrLf(text);
    if (file.write(data) != data.size())
        saveFailed(m_path, file.errorString());
    if (!file.commit())
        saveFailed(m_path, file.errorString());
}
