#include "database/AtomicFile.h"
#include "database/OpenDatabases.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifdef Q_OS_WIN
#include <QSaveFile>
#include <cstdio>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "database/Error.h"

namespace {
// Read at once after the failing call, before anything else can change it.
bool diskFull(int error)
{
#ifdef Q_OS_WIN
    const DWORD e = GetLastError();
    return e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL || error == ENOSPC;
#else
    return error == ENOSPC || error == EDQUOT;
#endif
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The descriptor a path names that the process already holds open: "-" and /dev/stdout for
// standard output, /dev/stderr, /dev/fd/N and /proc/self/fd/N; -1 for any other path.
int inheritedDescriptor(const QString &path)
{
    if (path == QLatin1String("-"))
        return 1;
#ifdef Q_OS_WIN
    return -1;
#else
    if (path == QLatin1String("/dev/stdout"))
        return 1;
    if (path == QLatin1String("/dev/stderr"))
        return 2;
    static const QRegularExpression fdPath(QStringLiteral("^/(?:dev|proc/self)/fd/([0-9]{1,6})$"));
    const QRegularExpressionMatch m = fdPath.match(path);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
#endif
}

// Writes everything or returns false with errno set by the failing call.
bool writeAll(QFileDevice &out, const char *data, qint64 size)
{
    while (size > 0) {
        errno = 0;
        const qint64 n = out.write(data, size);
        if (n <= 0) {
            if (errno == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Waits until the bytes are on the disk; some file systems report a full disk only here.
bool syncToDisk(QFileDevice &out)
{
#ifdef Q_OS_WIN
    return out.flush();
#else
    errno = 0;
    return out.handle() < 0 || ::fsync(out.handle()) == 0 || errno == EINVAL || errno == EROFS;
#endif
}
} // namespace

AtomicFile::AtomicFile(const QString &path, const QString &noun, Fallback fallback, Access access)
    : m_path(path), m_target(path), m_noun(noun), m_fallback(fallback), m_access(access)
{
    // Whatever the name (a link, another spelling), an open database is never replaced.
    if (OpenDatabases::contains(path))
        failWith(0, QStringLiteral("je to otevřená databáze; přepsáním by se zničila."));
    openTarget();
}

AtomicFile::~AtomicFile()
{
    if (m_out)
        m_out->close();
    removeTemporary();
}

bool AtomicFile::isStandardOutput(const QString &path)
{
    return inheritedDescriptor(path) == 1;
}

void AtomicFile::openDirect(int fd)
{
    m_mode = Mode::Direct;
    auto file = std::make_unique<QFile>();
    // Unbuffered: each write reaches the system at once, so its failure is seen where it happens.
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        failWith(error, file->errorString());
    }
    m_out = std::move(file);
}

#ifdef Q_OS_WIN

void AtomicFile::openTarget()
{
    if (inheritedDescriptor(m_path) == 1) {
        const int fd = _dup(_fileno(stdout));
        if (fd < 0)
            failErrno();
        openDirect(fd);
        return;
    }
    const QFileInfo info(m_path);
    if (info.isDir())
        failWith(0, QStringLiteral("je to složka, ne soubor."));
    m_existed = info.exists();
    auto save = std::make_unique<QSaveFile>(m_path);
    if (!save->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (m_fallback == Fallback::WriteInPlace && m_existed && info.isWritable()) {
            m_mode = Mode::InPlace;
            return;
        }
        fail(save->errorString());
    }
    m_out = std::move(save);
}

void AtomicFile::commitReplace()
{
    errno = 0;
    if (!static_cast<QSaveFile &>(*m_out).commit())
        fail(m_out->errorString());
    m_out.reset();
}

void AtomicFile::removeTemporary()
{
    // QSaveFile removes its temporary when destroyed uncommitted.
    m_out.reset();
}

#else

void AtomicFile::openTarget()
{
    const int inherited = inheritedDescriptor(m_path);
    if (inherited >= 0) {
        const int fd = ::fcntl(inherited, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            failErrno();
        openDirect(fd);
        return;
    }
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st;
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            failWith(0, QStringLiteral("je to složka, ne soubor."));
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            // Opened as it is, without truncating: a pipe or a device has nothing to replace.
            const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd < 0)
                failErrno();
            openDirect(fd);
            return;
        }
        if (!S_ISREG(st.st_mode))
            failWith(0, QStringLiteral("není to soubor, roura ani znakové zařízení."));
        m_existed = true;
        m_oldMode = unsigned(st.st_mode & 07777);
        m_oldOwner = unsigned(st.st_uid);
        m_oldGroup = unsigned(st.st_gid);
        // A link stays a link: the file it names is replaced.
        m_target = QFileInfo(m_path).canonicalFilePath();
    } else {
        const QFileInfo info(m_path);
        if (info.isSymLink())
            m_target = info.symLinkTarget();
    }

    const QFileInfo target(m_target);
    const QString stem = target.absolutePath() + QLatin1Char('/') + target.fileName() + QLatin1Char('.');
    // Until commit the temporary is the writer's alone; a new shared file gets the usual mode.
    const mode_t createMode = (m_access == Access::Private || m_existed) ? 0600 : 0666;
    int fd = -1;
    int error = 0;
    QString temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        temporary = stem;
        for (int i = 0; i < 6; ++i)
            temporary += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    createMode);
        error = errno;
        if (fd < 0 && error != EEXIST)
            break;
    }
    if (fd < 0) {
        if (m_fallback == Fallback::WriteInPlace && m_existed && (error == EACCES || error == EPERM)) {
            // Opened, not truncated: whether this process may write it, as the system judges.
            const int probe =
                ::open(QFile::encodeName(m_target).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (probe >= 0) {
                ::close(probe);
                m_mode = Mode::InPlace;
                return;
            }
        }
        failWith(error, systemText(error));
    }
    m_temporary = temporary;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(file->errorString());
    }
    m_out = std::move(file);
}

void AtomicFile::commitReplace()
{
    const int fd = m_out->handle();
    if (m_existed) {
        // Owner first: changing it clears the set-user and set-group bits the mode then restores.
        // Only root may give a file away; anyone else's replacement stays their own.
        if (::fchown(fd, uid_t(m_oldOwner), gid_t(m_oldGroup)) != 0)
            (void)::fchown(fd, uid_t(-1), gid_t(m_oldGroup));
    }
    const mode_t mode = m_access == Access::Private ? 0600 : m_existed ? mode_t(m_oldMode) : 0;
    if (mode != 0 && ::fchmod(fd, mode) != 0)
        failErrno();
    if (!syncToDisk(*m_out))
        failErrno();
    // Some network file systems report a failed write only when the file is closed.
    errno = 0;
    m_out->close();
    if (m_out->error() != QFileDevice::NoError)
        failWith(errno, m_out->errorString());
    m_out.reset();
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0)
        failErrno();
    m_temporary.clear();
    // The new name is on the disk too, not only the bytes.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

void AtomicFile::removeTemporary()
{
    m_out.reset();
    if (!m_temporary.isEmpty())
        ::unlink(QFile::encodeName(m_temporary).constData());
    m_temporary.clear();
}

#endif

void AtomicFile::write(const char *data, size_t size)
{
    if (m_mode == Mode::InPlace) {
        m_pending.append(data, qsizetype(size));
        return;
    }
    if (!m_out)
        failWith(0, QStringLiteral("soubor není otevřen"));
    // A short write (the disk filled up mid-block) is followed by one that reports why.
    if (!writeAll(*m_out, data, qint64(size))) {
        const int error = errno;
        failWith(error, m_out->errorString());
    }
    m_written += qint64(size);
#ifdef Q_OS_LINUX
    // The system starts writing what is there while more comes, so the sync before the rename
    // waits only for the last part of a large file.
    constexpr qint64 kStep = qint64(8) << 20;
    if (m_mode == Mode::Replace && m_written - m_started >= kStep && m_out->handle() >= 0) {
        ::sync_file_range(m_out->handle(), m_started, m_written - m_started, SYNC_FILE_RANGE_WRITE);
        m_started = m_written;
    }
#endif
}

void AtomicFile::commit()
{
    switch (m_mode) {
    case Mode::Replace:
        if (!m_out)
            failWith(0, QStringLiteral("soubor není otevřen"));
        commitReplace();
        break;
    case Mode::Direct:
        if (!m_out)
            failWith(0, QStringLiteral("soubor není otevřen"));
        if (!syncToDisk(*m_out))
            failErrno();
        m_out->close();
        m_out.reset();
        break;
    case Mode::InPlace:
        commitInPlace();
        break;
    }
}

void AtomicFile::commitInPlace()
{
    QFile file(m_target);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        fail(file.errorString());
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(file.errorString());
    const qint64 oldSize = old.size();
    const qint64 newSize = m_pending.size();
    // Room first: growing the file writes only past its old end, so a full disk finds the old bytes
    // untouched and the file is cut back to them.
    if (newSize > oldSize) {
        if (!file.seek(oldSize) || !writeAll(file, m_pending.constData() + oldSize, newSize - oldSize) ||
            !syncToDisk(file)) {
            const int error = errno;
            const QString why = file.errorString();
            file.resize(oldSize);
            syncToDisk(file);
            failWith(error, why);
        }
    }
    // Every block the new text needs is taken; should the system still refuse a write (a
    // copy-on-write file system), the old bytes go back.
    if (!file.seek(0) || !writeAll(file, m_pending.constData(), std::min(oldSize, newSize)) ||
        (newSize < oldSize && !file.resize(newSize)) || !syncToDisk(file)) {
        const int error = errno;
        const QString why = file.errorString();
        if (file.seek(0) && writeAll(file, old.constData(), oldSize))
            file.resize(oldSize);
        syncToDisk(file);
        failWith(error, why);
    }
#ifndef Q_OS_WIN
    if (m_access == Access::Private)
        (void)::fchmod(file.handle(), 0600);
#endif
    file.close();
    m_pending.clear();
}

void AtomicFile::fail(const QString &systemText)
{
    failWith(errno, systemText);
}

void AtomicFile::failErrno()
{
    const int error = errno;
    failWith(error, systemText(error));
}

void AtomicFile::failWith(int error, const QString &systemText)
{
    const bool full = diskFull(error);
    removeTemporary();
    const QString path = QDir::toNativeSeparators(m_path);
    if (full) {
        QString noun = m_noun;
        if (!noun.isEmpty())
            noun[0] = noun[0].toLower();
        throw FileError(QStringLiteral("Na disku není dost místa pro %1 \"%2\". Uvolněte místo nebo zvolte "
                                       "jiný disk.")
                            .arg(noun, path),
                        m_path);
    }
    throw FileError(QStringLiteral("%1 \"%2\" nelze uložit: %3").arg(m_noun, path, systemText), m_path);
}
