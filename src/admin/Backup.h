#pragma once

#include <QString>

#include "admin/ServiceManager.h"

class TaskReport;

// A backup of a database into a .fbk file through the engine's services, as gbak makes it (the
// file restores with gbak -c). The embedded engine writes a local database's backup itself, into a
// temporary file beside the target, with its verbose report in the log; a server's comes over the
// connection. Either way the file takes the target's name only when complete: stopped or failed,
// the backup leaves no file and an existing one as it was.
class Backup
{
public:
    Backup(const ServiceLogin &login, const QString &file);

    // Throws DatabaseError with the engine's text, FileError, or TaskStopped.
    void run(TaskReport &report);

private:
    void runLocal(TaskReport &report);
    void runFromServer(TaskReport &report);

    ServiceLogin m_login;
    QString m_file;
};
