#pragma once

#include <QString>

struct ServiceLogin;
class TaskReport;

// gfix's work through the engine's services: sweep, the online validation of Firebird 3, shutting
// a database down and bringing it back. The engine's report goes to the task's lines.
namespace Maintenance {

enum class ShutdownMode { Multi, Single, Full };

// Removes the record versions no transaction needs any more (gfix -sweep); stoppable.
void sweep(const ServiceLogin &login, TaskReport &report);
// Checks tables and indexes while the database stays in use (fbsvcmgr action_validate); stoppable.
// Returns the number of errors the engine reported.
int validate(const ServiceLogin &login, TaskReport &report);
// Shuts the database down (gfix -shut MODE -force SECONDS): after waitSeconds every attachment the
// mode does not allow is ended. Multi lets in only the administrator and the owner, Single one such
// attachment, Full none.
void shutdown(const ServiceLogin &login, ShutdownMode mode, int waitSeconds, TaskReport &report);
// Brings a shut-down database back into normal use (gfix -online).
void bringOnline(const ServiceLogin &login, TaskReport &report);

QString modeText(ShutdownMode mode);

} // namespace Maintenance
