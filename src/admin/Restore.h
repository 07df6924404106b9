#pragma once

#include <QString>

#include "admin/ServiceManager.h"
#include "database/Error.h"

class TaskReport;

// A database restored from a .fbk file through the engine's services, as gbak -c does; the backup
// is read here and handed to the engine, so it may lie on this computer for a server's database
// too. A local database is built under a temporary name beside the target and renamed over it
// when complete; on a server it is built in place and dropped again when the restore fails or is
// stopped. A restore never replaces a database unless told to, nor one that is in use.
class Restore
{
public:
    struct Options
    {
        QString backupFile;
        int pageSize = 0;             // 0 keeps the backup's
        bool withoutIndexes = false;  // "obnovit bez indexů": indexes restored inactive
        bool withoutValidity = false; // "bez validity": NOT NULL and CHECK constraints not checked
        bool replace = false;         // an existing database is replaced
    };

    // The target exists and replace was not asked for; nothing was touched.
    class TargetExists : public Error
    {
    public:
        explicit TargetExists(const QString &target);
    };

    // login.database is the target database.
    Restore(const ServiceLogin &login, const Options &options);

    // Throws TargetExists, DatabaseError with the engine's text, FileError, or TaskStopped.
    void run(TaskReport &report);

    // The page sizes Firebird 3 creates.
    static QList<int> pageSizes();

private:
    void runService(const QString &targetPath, bool replace, TaskReport &report, bool &created);
    void dropOnServer();

    ServiceLogin m_login;
    Options m_options;
};
