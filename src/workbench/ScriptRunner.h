#pragma once

#include "workbench/ScriptStatement.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class Connection;
class Dataset;
class Query;

// Runs the statements of a split script, in order, on an open connection and its one transaction,
// as isql runs a script given with -i, except that the first error ends it:
// - SET AUTODDL ON (the default) commits after each DDL statement, and with it whatever the
//   transaction held before; OFF leaves DDL in the transaction.
// - COMMIT and ROLLBACK end the transaction; EXIT commits and ends the script, QUIT rolls back
//   and ends it. Commands of isql that do not touch the data are skipped with a note.
// - When a statement fails, is refused or the run is cancelled, the transaction is rolled back
//   (to the last commit: DDL committed by AUTODDL stays) and ScriptError is thrown.
// - When every statement ran, the transaction is committed.
// Statements that return records are opened on the result query, one after another (replacing
// its records, appended ones not yet sent included), so it holds the records of the last one at
// the end; after an error it is closed. DML reports no count of rows it touched, as the query
// does not give one. run() touches the connection and the result only from the thread that
// calls it; cancel() may come from any. One runner serves one run: once cancelled, it stays so.
class ScriptRunner
{
public:
    struct Report
    {
        int number = 0; // 1-based place in the list given to run(), client commands counted
        const ScriptStatement *statement = nullptr; // valid during the call
        qint64 elapsedMs = 0;
        int rows = -1;                    // records returned; -1 for a statement that returns none
        const Dataset *records = nullptr; // the query holding them, or null
    };
    using Listener = std::function<void(const Report &)>;

    // result: where records go; null for a query of the runner's own, kept until it is destroyed.
    explicit ScriptRunner(Connection &connection, Query *result = nullptr);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner &) = delete;
    ScriptRunner &operator=(const ScriptRunner &) = delete;

    // Called before each statement (elapsedMs and rows not yet known) and after each one that
    // succeeded, skipped commands included. An exception from a listener ends the run like an
    // error of the statement.
    void setStartedListener(Listener listener) { m_started = std::move(listener); }
    void setFinishedListener(Listener listener) { m_finished = std::move(listener); }

    // Throws ScriptError; nothing else escapes.
    void run(const QList<ScriptStatement> &statements);

    // Asks the run to stop before its next statement. An operation of the engine that fails
    // because the caller cancelled it meanwhile is reported as cancelled too.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

    bool autoDdl() const { return m_autoDdl; }

private:
    // Returns true when the statement ends the script.
    bool execute(const ScriptStatement &statement, Query &scratch, Report &report);
    void rollbackQuietly();

    Connection &m_connection;
    std::unique_ptr<Query> m_ownResult;
    Query *m_result;
    Listener m_started;
    Listener m_finished;
    std::atomic_bool m_cancelled{false};
    bool m_autoDdl = true;
};
