#include "database/AtomicFile.h"

#include <cerrno>
#include <cstring>

#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "database/Error.h"

namespace {
// Read at once after the failing call, before anything else can change it.
bool diskFull()
{
#ifdef Q_OS_WIN
    const DWORD e = GetLastError();
    return e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL || errno == ENOSPC;
#else
    return errno == ENOSPC || errno == EDQUOT;
#endif
}
} // namespace

AtomicFile::AtomicFile(const QString &path, const QString &noun, Fallback fallback)
    : m_path(path), m_noun(noun), m_out(path)
{
    m_out.setDirectWriteFallback(fallback == Fallback::WriteInPlace);
    // Unbuffered: each write reaches the system at once, so its failure is seen where it happens
    // rather than lost in a final flush.
    if (!m_out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_out.errorString());
}

// QSaveFile removes its temporary when destroyed uncommitted.
AtomicFile::~AtomicFile() = default;

void AtomicFile::write(const char *data, size_t size)
{
    while (size > 0) {
        // A short write (the disk filled up mid-block) is followed by one that reports why.
        errno = 0;
        const qint64 n = m_out.write(data, qint64(size));
        if (n <= 0)
            fail(m_out.errorString());
        data += n;
        size -= size_t(n);
    }
}

void AtomicFile::commit()
{
#ifndef Q_OS_WIN
    // Some file systems report a full disk only when the data is flushed; Windows reports it at
    // the write itself.
    errno = 0;
    if (m_out.handle() >= 0 && ::fsync(m_out.handle()) != 0 && errno != EINVAL && errno != EROFS)
        fail(QString::fromLocal8Bit(strerror(errno)));
#endif
    errno = 0;
    if (!m_out.commit())
        fail(m_out.errorString());
}

void AtomicFile::fail(const QString &systemText)
{
    const bool full = diskFull();
    m_out.cancelWriting();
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
