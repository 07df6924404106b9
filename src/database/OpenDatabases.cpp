/*
 * Keeps one process-wide list of attached paths behind a single mutex. Add and remove edit the
 * list under the lock, and contains matches against a copy of it.
 */
#include "database/OpenDatabases.h"

#include <QStringList>
#include <mutex>

#include "database/FileIdentity.h"

namespace {
std::mutex g_mutex;
QStringList g_files; // guarded by g_mutex
} // namespace

void OpenDatabases::add(const QString &path)
{
    // An empty path is never recorded.
    if (path.isEmpty())
        return;
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_files.append(path);
}

void OpenDatabases::remove(const QString &path)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_files.removeOne(path);
}

bool OpenDatabases::contains(const QString &path)
{
    // The copy lets the isSameFile comparisons run without the lock held.
    QStringList files;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        files = g_files;
    }
    for (const QString &file : files)
        if (isSameFile(file, path))
            return true;
    return false;
}
