#pragma once

#include <QString>
#include <QStringList>

#include "database/Connection.h"

class WorkerChannel;

// What one statement did, for the log.
struct StatementReport
{
    bool returnedRows = false; // a result was fetched
    qint64 rows = -1;          // records fetched, or changed by a statement without a result; -1 unknown
    QString plan;              // the engine's plan, empty when there is none
    bool measured = false;     // the counters below were read
    Connection::Counters counters;
};

// Thrown by a job that saw the user's stop between two engine calls.
class StatementStopped : public std::exception
{
public:
    const char *what() const noexcept override { return "stopped"; }
};

// Runs one statement on the calling thread (the worker's): the statement type reported by the
// engine decides; a result is fetched in chunks handed to the channel, anything else is executed.
// Either way the work is committed at the end, so no row written by a RETURNING, a procedure or
// a block is left to how the user later leaves; on any error the transaction is rolled back.
// measure: read the plan and the engine's counters around the statement.
StatementReport runStatement(Connection &connection, const QString &sql, WorkerChannel &channel,
                             bool measure);

// The log's comment lines of a report: the plan, the records and the counters.
QStringList reportLines(const StatementReport &report);
