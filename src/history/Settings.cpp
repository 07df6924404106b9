/*
 * Each call opens the settings file afresh through IniFile, so reads see the current file and
 * setOption rewrites it while keeping the other sections.
 */
#include "history/Settings.h"

#include <QDir>

#include "history/IniFile.h"

namespace {
const char kAccountSection[] = "Pripojeni";
const char kOptionsSection[] = "Volby";
const char kDefaultUser[] = "SYSDBA";
const char kDefaultPassword[] = "tulipwand";
} // namespace

Settings::Settings(const QString &folder) : m_path(QDir(folder).filePath(fileName())) {}

Settings::Account Settings::account() const
{
    const IniFile ini(m_path);
    // A key that is present but blank counts as missing and takes the built-in default. A
    // non-blank value is returned untrimmed.
    auto read = [&](const char *key, const char *fallback) {
        const std::optional<QString> v = ini.value(kAccountSection, key);
        return v && !v->trimmed().isEmpty() ? *v : QString::fromLatin1(fallback);
    };
    return {read("Uzivatel", kDefaultUser), read("Heslo", kDefaultPassword)};
}

bool Settings::option(const char *key, bool fallback) const
{
    // Any std::exception from reading is swallowed here, so option() never throws; setOption()
    // still can.
    try {
        const std::optional<QString> v = IniFile(m_path).value(kOptionsSection, key);
        // Example: " 1 " reads as true, while "yes" or "2" fall through to the fallback.
        if (v && v->trimmed() == QLatin1String("1"))
            return true;
        if (v && v->trimmed() == QLatin1String("0"))
            return false;
    } catch (const std::exception &) {
        // An unreadable file was reported when the history was read; options keep their defaults.
    }
    return fallback;
}

void Settings::setOption(const char *key, bool value)
{
    IniFile ini(m_path);
    ini.setValue(kOptionsSection, key, value ? QStringLiteral("1") : QStringLiteral("0"));
    ini.save();
}
