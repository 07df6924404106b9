/*
 * Holds the steps for putting a finished file over its target. temporaryBeside picks an unused
 * name in the target's folder. On Linux, Writeback::advance starts writing out the growing file in
 * 8 MiB steps. sync flushes the file, and replace renames it over the target. remove deletes a
 * leftover temporary file without throwing. sync and replace report failure as a FileError with a
 * Czech message that names the file and gives the system's reason.
 */
#include "admin/FilePlacement.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "database/Error.h"

namespace FilePlacement {

namespace {
QString systemError()
{
#ifdef Q_OS_WIN
    // The Win32 calls in this file report through GetLastError, so that code is added in
    // parentheses after the errno text.
    return QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(" (%1)").arg(GetLastError());
#else
    return QString::fromLocal8Bit(std::strerror(errno));
#endif
}
} // namespace

QString temporaryBeside(const QString &target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    // The random value is masked to 24 bits and padded to six hex digits, so the suffix always has
    // six characters; the loop ends only when no file has that path.
    for (;;) {
        const QString name =
            QStringLiteral(".%1.%2.tmp")
                .arg(info.fileName())
                .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        const QString path = folder.filePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

void sync(const QString &path)
{
#ifdef Q_OS_WIN
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                 GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
    // The reason is taken before the handle is closed, so that closing cannot change the error
    // code first.
    const QString why = ok ? QString() : systemError();
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // EINVAL: a file system without syncing has nothing to wait for.
    const bool ok = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS);
    const QString why = ok ? QString() : systemError();
    if (fd >= 0)
        ::close(fd);
#endif
    if (!ok)
        throw FileError(
            QStringLiteral("Soubor \"%1\" nelze uložit: %2").arg(QDir::toNativeSeparators(path), why), path);
}

void replace(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    const bool ok = MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                                reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    const bool ok = std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
    if (!ok)
        throw FileError(
            QStringLiteral("Soubor \"%1\" nelze uložit: %2").arg(QDir::toNativeSeparators(to), systemError()),
            to);
}

void remove(const QString &path) noexcept
{
    try {
        if (!path.isEmpty() && QFileInfo::exists(path))
            QFile::remove(path);
    } catch (...) {
    }
}

Writeback::Writeback(const QString &path) : m_path(path) {}

Writeback::~Writeback()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void Writeback::advance()
{
#ifdef Q_OS_LINUX
    // The engine creates the file once it has started.
    if (m_fd < 0)
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // Writeback is started only once at least 8 MiB have been added since the last start. For
    // example, with m_started at 8 MiB a size of 15 MiB does nothing, while a size of 17 MiB
    // starts the range from 8 to 17 MiB and moves m_started to 17 MiB.
    constexpr qint64 kStep = qint64(8) << 20;
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || qint64(st.st_size) - m_started < kStep)
        return;
    ::sync_file_range(m_fd, m_started, qint64(st.st_size) - m_started, SYNC_FILE_RANGE_WRITE);
    m_started = qint64(st.st_size);
#endif
}

} // namespace FilePlacement
