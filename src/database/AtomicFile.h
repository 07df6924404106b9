#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <cstddef>

// Replaces a file all at once: the bytes go into a temporary file beside it, written straight
// through with every write, the final flush and the sync checked, and only then is the temporary
// renamed over the target. Destroyed without commit() (an error on the way), it removes the
// temporary and leaves the old file as it was. Every failure throws FileError naming the file; a
// full disk says so in those words.
class AtomicFile
{
public:
    enum class Fallback {
        None,
        // The folder allows no new file but the file itself is writable (a settings file under a
        // read-only program folder): it is rewritten in place, which is not atomic.
        WriteInPlace
    };

    // noun: how the messages name the file ("Soubor", "Soubor nastavení").
    explicit AtomicFile(const QString &path, const QString &noun = QStringLiteral("Soubor"),
                        Fallback fallback = Fallback::None);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    void write(const char *data, size_t size);
    void write(const QByteArray &data) { write(data.constData(), size_t(data.size())); }
    // Syncs the temporary and renames it over the target.
    void commit();

private:
    // Throws for the platform's last error, the temporary removed.
    [[noreturn]] void fail(const QString &systemText);

    QString m_path;
    QString m_noun;
    QSaveFile m_out;
};
