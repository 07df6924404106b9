#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <cstddef>
#include <memory>

// Replaces a file all at once: the bytes go into a temporary file beside it, written straight
// through with every write, the final flush and the sync checked, and only then is the temporary
// renamed over the target, which keeps the mode and owner of the file it replaces. Destroyed
// without commit() (an error on the way), it removes the temporary and leaves the old file as it
// was. Every failure throws FileError naming the file; a full disk says so in those words.
//
// What is not a regular file is never replaced: a pipe, a character device (/dev/null, a
// terminal) and standard output ("-", /dev/stdout) are written directly as the bytes come. A
// folder, a block device or a socket is refused.
class AtomicFile
{
public:
    enum class Fallback {
        None,
        // The folder allows no new file but the file itself is writable (a settings file under a
        // read-only program folder): it is rewritten in place, only after room for every byte is
        // taken on the disk, and put back as it was when a write fails all the same.
        WriteInPlace
    };

    enum class Access {
        // The mode of the file replaced; a new file the usual one (the user's umask).
        Shared,
        // Readable and writable by its owner only (0600) from its first byte: files that hold
        // statements or logins.
        Private
    };

    // noun: how the messages name the file ("Soubor", "Soubor nastavení").
    explicit AtomicFile(const QString &path, const QString &noun = QStringLiteral("Soubor"),
                        Fallback fallback = Fallback::None, Access access = Access::Shared);
    AtomicFile(const QString &path, const QString &noun, Access access)
        : AtomicFile(path, noun, Fallback::None, access)
    {
    }
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    void write(const char *data, size_t size);
    void write(const QByteArray &data) { write(data.constData(), size_t(data.size())); }
    // Syncs the temporary and renames it over the target.
    void commit();

    // The path names the process's standard output: "-", /dev/stdout, /dev/fd/1.
    static bool isStandardOutput(const QString &path);

private:
    enum class Mode {
        Replace, // a temporary renamed over the target at commit
        Direct,  // written as it comes: a pipe, a device, standard output
        InPlace  // gathered here, then rewritten in place at commit
    };

    void openTarget();
    void openDirect(int fd);
    void commitReplace();
    void commitInPlace();
    void removeTemporary();
    // Throws for the platform's last error (errno), the temporary removed.
    [[noreturn]] void fail(const QString &systemText);
    [[noreturn]] void failWith(int error, const QString &systemText);
    [[noreturn]] void failErrno();

    QString m_path;   // as the caller named it, for messages
    QString m_target; // the file written: the path with its links followed
    QString m_noun;
    Fallback m_fallback;
    Access m_access;
    Mode m_mode = Mode::Replace;
    std::unique_ptr<QFileDevice> m_out;
    QString m_temporary;
    bool m_existed = false; // a regular file was there to replace
    unsigned m_oldMode = 0;
    unsigned m_oldOwner = 0;
    unsigned m_oldGroup = 0;
    QByteArray m_pending; // InPlace: every byte, written at commit
    qint64 m_written = 0; // bytes written so far
    qint64 m_started = 0; // bytes the system was asked to start writing out
};
