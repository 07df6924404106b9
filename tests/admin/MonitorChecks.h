#pragma once

#include <functional>

class Connection;

// The monitor's checks, run on the embedded engine and on a server alike: attach(c) sets c to the
// database and opens it.
namespace MonitorChecks {
// A second attachment's long statement appears within two seconds; "Zastavit příkaz" stops it within
// half a second, the attachment gets the engine's cancel error and stays usable; "Odpojit" ends it;
// the monitor's own attachment cannot be ended.
void longStatementIsSeenStoppedAndItsAttachmentEnded(const std::function<void(Connection &)> &attach);
} // namespace MonitorChecks
