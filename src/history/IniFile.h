#pragma once

#include <QString>
#include <memory>
#include <optional>

// The settings file as text sections of keys: read whole, changed in memory, replaced atomically.
// Section and key names compare without regard to ASCII letter case; other sections and keys
// survive a rewrite in their order, and the file keeps its encoding (UTF-8, or UTF-16 with its
// byte order mark as Notepad's "Unicode" writes it). Every failure throws FileError naming the file.
class IniFile
{
public:
    // Reads the file when it exists; a missing file is an empty one. A file that is not text
    // (a NUL byte, neither UTF-8 nor UTF-16 with a byte order mark) is refused, so that no save
    // ever replaces what could not be read.
    explicit IniFile(const QString &path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    QString path() const { return m_path; }
    std::optional<QString> value(const char *section, const char *key) const;
    // Throws FileError for a value canHold() refuses: nothing of it reaches the file.
    void setValue(const char *section, const char *key, const QString &value);
    // Whether the value can be written as it is: no line break nor any other control character,
    // which would end the line early and let the rest be read as keys and sections of its own.
    static bool canHold(const QString &value);
    // Writes every line with CR LF into a temporary file and renames it over the old one; where
    // the folder allows no new file (a read-only program folder), the file is rewritten in place.
    void save();

private:
    enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };
    struct Data;
    QString m_path;
    Encoding m_encoding = Encoding::Utf8;
    std::unique_ptr<Data> m_data;
};
