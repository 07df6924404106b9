/*
 * Decides whether two paths reach one file and whether a host name is this machine. isSameFile
 * compares canonical paths first, then the operating system's identity of each file: volume serial
 * and file index on Windows, device and inode elsewhere. isThisMachine accepts the loopback name
 * and the machine's own name, then resolves the host and binds a throwaway datagram socket to each
 * address.
 */
#include "database/FileIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#if defined(Q_OS_WIN)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {
#if defined(Q_OS_WIN)
bool fileIdentity(const QString &path, BY_HANDLE_FILE_INFORMATION &info)
{
    // Access 0 reads metadata without read rights, full sharing avoids failing on files held open
    // elsewhere, and FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open directories.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
}
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void closeSocket(Socket s)
{
    closesocket(s);
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void closeSocket(Socket s)
{
    ::close(s);
}
#endif

// Whether the address is one of this machine's: only those can be bound to.
bool canBind(const sockaddr *address, int length)
{
    // Getaddrinfo was called with no service, so the address carries port 0 and bind picks a free
    // port; only a non-local address makes bind fail, not a busy port.
    const Socket s = ::socket(address->sa_family, SOCK_DGRAM, 0);
    if (s == kNoSocket)
        return false;
    const bool bound = ::bind(s, address, length) == 0;
    closeSocket(s);
    return bound;
}
} // namespace

bool isSameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
    // Symbolic links and relative parts resolve to one canonical path, but two hard links keep
    // different paths and need the identity check below.
    if (fa.canonicalFilePath() == fb.canonicalFilePath())
        return true;
#if defined(Q_OS_WIN)
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return fileIdentity(a, ia) && fileIdentity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
#else
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
#endif
}

bool isThisMachine(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0)
        return true;
    addrinfo hints{};
    // Limiting results to datagram entries lists each address once rather than once per socket
    // type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    // A zone ("fe80::1%eth0") is the resolver's business.
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return false;
    bool here = false;
    for (const addrinfo *a = found; a && !here; a = a->ai_next)
        here = canBind(a->ai_addr, int(a->ai_addrlen));
    ::freeaddrinfo(found);
    return here;
}
