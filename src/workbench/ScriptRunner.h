#pragma once

#include "database/TransactionSettings.h"
#include "workbench/RunStatement.h"
#include "workbench/ScriptStatement.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Connection;
class ScriptSource;
class WorkerChannel;

// Runs the statements of a split script, in order, on the calling thread (the statement worker's
// in the window) and the connection's one transaction, as isql runs a script given with -i,
// except that the first error ends it:
// - Transactions start as isql's do (SNAPSHOT, READ WRITE, WAIT) unless other settings are given.
//   SET TRANSACTION rolls back the transaction in progress, as isql does, and starts one with its
//   own parameters; after the next COMMIT or ROLLBACK the settings apply again, or, when it ran
//   under SET KEEP_TRAN_PARAMS ON, that SET TRANSACTION again.
// - SET AUTODDL ON (the default) commits after each DDL statement, and with it whatever the
//   transaction held before; OFF leaves DDL in the transaction.
// - COMMIT and ROLLBACK end the transaction; EXIT commits and ends the script, QUIT rolls back
//   and ends it. Commands of isql that do not touch the data are skipped with a note.
// - When a statement fails, is refused or the channel asks to stop, the transaction is rolled back
//   (to the last commit: DDL committed by AUTODDL stays) and ScriptError is thrown.
// - When every statement ran, the transaction is committed.
// In the window's manual mode (setKeepTransaction) the transaction is the user's: the last two
// steps leave it open (a failed statement undoes only itself), and a SET TRANSACTION is refused
// while a transaction the script did not start is open.
// Each statement that returns records hands them to the channel as runStatement does (its columns,
// then chunks of records), so a grid fed by the channel shows the last result at the end. The
// channel's stop request is checked before each statement and while records are fetched; an
// engine call cancelled meanwhile fails, and either way the error says the script was stopped.
class ScriptRunner
{
public:
    struct Report
    {
        int number = 0; // 1-based place in the list given to run(), client commands counted
        const ScriptStatement *statement = nullptr; // valid during the call
        qint64 elapsedMs = 0;
        StatementReport result; // records fetched or changed, plan and counters; empty for commands
        QString note; // what the runner did beside the statement (a rollback before SET TRANSACTION)
    };
    using Listener = std::function<void(const Report &)>;

    explicit ScriptRunner(Connection &connection) : m_connection(connection) {}

    // Read the plan and the engine's counters of each statement (see runStatement).
    void setMeasure(bool measure) { m_measure = measure; }
    // Count the records each statement changed (Report::result.changedData) even without measuring.
    void setCountChanges(bool count) { m_countChanges = count; }
    // How the transactions the script starts begin; isql's by default.
    void setTransactionSettings(const TransactionSettings &settings) { m_settings = settings; }
    // Leave the transaction to the caller at the end and after an error or a stop.
    void setKeepTransaction(bool keep) { m_keepTransaction = keep; }
    // The values of :name parameters, for every statement that has them.
    void setParameters(const ParameterValues &parameters) { m_parameters = parameters; }
    // Called on the running thread before each statement (elapsedMs and result not yet known) and
    // after each one that succeeded, skipped commands included. An exception from a listener ends
    // the run like an error of the statement.
    void setStartedListener(Listener listener) { m_started = std::move(listener); }
    void setFinishedListener(Listener listener) { m_finished = std::move(listener); }

    // Throws ScriptError; nothing else escapes.
    void run(const QList<ScriptStatement> &statements, WorkerChannel &channel);
    // The statements of a script as the source reads them, one at a time (INPUT and SET NAMES
    // change nothing here: the source has read the file and the set).
    void run(ScriptSource &source, WorkerChannel &channel);

    bool autoDdl() const { return m_autoDdl; }

private:
    void runAll(const std::function<std::optional<ScriptStatement>()> &next, WorkerChannel &channel);
    // Returns true when the statement ends the script.
    bool execute(const ScriptStatement &statement, WorkerChannel &channel, Report &report);
    void setTransaction(const ScriptStatement &statement, Report &report);
    // After an error or a stop: the script's work goes, unless the transaction is the caller's.
    void abandon(WorkerChannel &channel);

    Connection &m_connection;
    Listener m_started;
    Listener m_finished;
    bool m_measure = false;
    bool m_countChanges = false;
    bool m_autoDdl = true;
    bool m_keepTransaction = false;
    bool m_keepTranParams = false;
    // A transaction open before the script, not yet ended by it (the window's manual mode).
    bool m_inherited = false;
    TransactionSettings m_settings = TransactionSettings::isql();
    ParameterValues m_parameters;
    RelationNames m_names;
};
