#pragma once

#include <QString>
#include <memory>
#include <optional>

// The settings file as text sections of keys: read whole, changed in memory, replaced atomically.
// Section and key names compare without regard to ASCII letter case; other sections and keys
// survive a rewrite in their order. Every failure throws FileError naming the file.
class IniFile
{
public:
    // Reads the file when it exists; a missing file is an empty one.
    explicit IniFile(const QString &path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    QString path() const { return m_path; }
    std::optional<QString> value(const char *section, const char *key) const;
    void setValue(const char *section, const char *key, const QString &value);
    // Writes every line with CR LF into a temporary file and renames it over the old one.
    void save();

private:
    struct Data;
    QString m_path;
    std::unique_ptr<Data> m_data;
};
