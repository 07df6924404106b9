#pragma once

#include <QString>

// The history always holds this many entries.
inline constexpr int kHistorySize = 20;

// The settings file beside the program: its name, the database account of section "Pripojeni"
// with its defaults, and the program's options in section "Volby". The history keys of section
// "Historie" are read and written by the history routines.
class Settings
{
public:
    struct Account
    {
        QString user;
        QString password;
    };

    // folder: the program folder, with or without a trailing delimiter.
    explicit Settings(const QString &folder);

    static QString fileName() { return QStringLiteral("brizolan.ini"); }
    QString path() const { return m_path; }

    // Read only; a missing or blank key takes its default. Throws FileError for an unreadable file.
    Account account() const;

    // An option of section "Volby" ("1" or "0"); the fallback when missing or unreadable.
    bool option(const char *key, bool fallback) const;
    // Writes the option, keeping every other section and key; throws FileError on failure.
    void setOption(const char *key, bool value);

private:
    QString m_path;
};
