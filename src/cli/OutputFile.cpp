#include "cli/OutputFile.h"

#include <QFileInfo>

#include "database/DatabaseAddress.h"
#include "database/Error.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {
#if defined(Q_OS_WIN)
bool fileIdentity(const QString &path, BY_HANDLE_FILE_INFORMATION &info)
{
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
}
#endif
} // namespace

bool isSameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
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

void checkOutputFile(const QString &database, const QString &output, bool force)
{
    if (output.isEmpty() || !QFileInfo::exists(output))
        return;
    // A database on a server is not a file here; a local one is never replaced by an output.
    if (!DatabaseAddress::parse(database).isServer() && isSameFile(database, output))
        throw FileError(
            QStringLiteral("Soubor \"%1\" je sama databáze, ze které se čte; výstup do něj nelze zapsat.")
                .arg(output),
            output);
    if (QFileInfo(output).isDir())
        throw FileError(QStringLiteral("\"%1\" je složka, ne soubor.").arg(output), output);
    if (!force)
        throw FileError(
            QStringLiteral("Soubor \"%1\" už existuje; přepíše ho jen přepínač --force.").arg(output),
            output);
}
