#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "database/Connection.h"
#include "database/TableCounts.h"

class WorkerChannel;

// A value given for a :name parameter; nullopt is NULL.
struct ParameterValue
{
    QString name;
    std::optional<QString> value;
};
using ParameterValues = QList<ParameterValue>;

// What one table went through during one statement, by the engine's counters.
struct TableReport
{
    QString name;
    TableCount count;
};

// What one statement did, for the log.
struct StatementReport
{
    bool returnedRows = false; // a result was fetched
    qint64 rows = -1;          // records fetched, or changed by a statement without a result; -1 unknown
    QString plan;              // the engine's plan, empty when there is none
    QString explainedPlan;     // the same explained, one step a line, as isql's SET EXPLAIN shows it
    bool measured = false;     // the counters below were read
    Connection::Counters counters;
    QList<TableReport> tables; // measured: every table with a count, by name
    // The engine counted a record inserted, updated or deleted (only when the records were counted).
    bool changedData = false;
};

// The names of the tables by relation id, read once and again only when an id is not known
// (or after DDL, see clear()). Used on the thread that runs the statements.
class RelationNames
{
public:
    QString name(Connection &connection, int relationId);
    void clear() { m_names.clear(); }

private:
    QHash<int, QString> m_names;
};

// How a statement runs.
struct StatementOptions
{
    bool measure = false;      // read the plans and the engine's counters around the statement
    bool commit = false;       // commit at the end (counted with the statement)
    bool countChanges = false; // count the records changed even without measuring (changedData)
    ParameterValues parameters;
    RelationNames *names = nullptr; // a cache of table names; none: read each time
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

// The same within the transaction, which a script goes on using: commit only when asked (counted
// with the statement), and on an error the transaction is left to the caller. A lock conflict
// is reported with a first line that says so in the user's words (see lockConflictText).
StatementReport executeStatement(Connection &connection, const QString &sql, WorkerChannel &channel,
                                 const StatementOptions &options);
StatementReport executeStatement(Connection &connection, const QString &sql, WorkerChannel &channel,
                                 bool measure, bool commit);

// The log's comment lines of a report: the plans, the records, the page counters and the tables.
QStringList reportLines(const StatementReport &report);

// A table read in storage order more often than this is marked in the log.
inline constexpr qint64 kManySequentialReads = 10000;
