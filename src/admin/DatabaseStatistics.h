#pragma once

#include <QStringList>
#include <QVector>

#include "admin/DatabaseHeader.h"
#include "admin/TableStatistics.h"

struct ServiceLogin;
class TaskReport;

// gstat through the engine's statistics service: the same text as the program, for a local file
// through the embedded engine and for a server's database on its server.
namespace DatabaseStatistics {

// gstat -h.
DatabaseHeader readHeader(const ServiceLogin &login);
// gstat -a -r: every user table with its record versions and indexes. Reports each table as the
// engine reaches it; stopping throws TaskStopped.
QVector<TableStatistics> readTables(const ServiceLogin &login, TaskReport &report);

} // namespace DatabaseStatistics
