#include "database/DatabaseFileState.h"

#include <QFileInfo>
#include <firebird/Interface.h>

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Transaction.h"

DatabaseFileState databaseFileState(const QString &path, const QString &user, const QString &password)
{
    // Shorter than the header page of any database.
    const QFileInfo info(path);
    if (info.isFile() && info.size() < 1024)
        return DatabaseFileState::NotDatabase;
    Connection connection;
    connection.setDatabaseName(path);
    connection.setUserName(user);
    connection.setPassword(password);
    try {
        connection.open();
    } catch (const DatabaseError &e) {
        // A process holding the file makes the engine refuse the lock, whatever the file holds.
        if (e.hasCode(isc_already_opened) || e.hasCode(isc_lock_conflict))
            return DatabaseFileState::InUse;
        if (e.hasCode(isc_bad_db_format) || e.hasCode(isc_wrong_ods) || e.hasCode(isc_badodsver))
            return DatabaseFileState::NotDatabase;
        return DatabaseFileState::InUse;
    }
    try {
        // Other attachments in this process share the engine and so the file.
        Query others(connection);
        others.setSql(
            QStringLiteral("select count(*) from mon$attachments "
                           "where mon$attachment_id <> current_connection and mon$system_flag = 0"));
        others.open();
        const bool alone = others.value(0, 0).i == 0;
        others.close();
        connection.transaction().commit();
        connection.close();
        return alone ? DatabaseFileState::Free : DatabaseFileState::InUse;
    } catch (const DatabaseError &) {
        return DatabaseFileState::InUse;
    }
}
