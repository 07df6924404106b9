#include "cli/OutputFile.h"

#include <QFileInfo>
#include <QSysInfo>

#include "database/AtomicFile.h"
#include "database/Connection.h"
#include "database/DatabaseAddress.h"
#include "database/FileIdentity.h"
#include "database/Error.h"

namespace {
[[noreturn]] void refuseDatabase(const QString &output)
{
    throw FileError(
        QStringLiteral("Soubor \"%1\" je sama databáze, ze které se čte; výstup do něj nelze zapsat.")
            .arg(output),
        output);
}

// A file that exists and is no regular file: written as it is, never replaced (see AtomicFile).
bool isStream(const QString &output)
{
    const QFileInfo info(output);
    return AtomicFile::isStandardOutput(output) || (info.exists() && !info.isFile() && !info.isDir());
}

} // namespace

void checkOutputFile(const QString &database, const QString &output, bool force)
{
    if (output.isEmpty() || isStream(output) || !QFileInfo::exists(output))
        return;
    // A database on a server is not a file here; a local one is never replaced by an output. (A
    // name that is no address at all is refused when connecting.)
    bool server = true;
    try {
        server = DatabaseAddress::parse(database).isServer();
    } catch (const Error &) {
    }
    if (!server && isSameFile(database, output))
        refuseDatabase(output);
    if (QFileInfo(output).isDir())
        throw FileError(QStringLiteral("\"%1\" je složka, ne soubor.").arg(output), output);
    if (!force)
        throw FileError(
            QStringLiteral("Soubor \"%1\" už existuje; přepíše ho jen přepínač --force.").arg(output),
            output);
}

void checkOutputAgainstDatabase(Connection &connection, const QString &database, const QString &output)
{
    if (output.isEmpty() || isStream(output) || !QFileInfo::exists(output))
        return;
    const DatabaseAddress address = DatabaseAddress::parse(database);
    // A server elsewhere opens a file of its own machine: no file here can be it.
    if (address.isServer() && !isThisMachine(address.host()))
        return;
    // The engine says which file it opened, after aliases and whatever the name held.
    if (isSameFile(connection.databaseFile(), output))
        refuseDatabase(output);
}
