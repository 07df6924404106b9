#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "database/FieldDef.h"
#include "database/RecordEditing.h"
#include "database/TransactionSettings.h"
#include "database/JobThread.h"
#include "workbench/RunStatement.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptSource.h"
#include "workbench/ScriptSplitter.h"
#include "workbench/ScriptStatement.h"
#include "workbench/StatementWorker.h"

class Connection;
class Query;
class ScriptRunner;
class StatementHistory;

// Runs what the user starts on a connection: F9's text, the statement under the caret, a script,
// and the end of the user's transaction. It owns the worker thread and the state of the run,
// fills the result dataset as records arrive, writes the log lines of every run, keeps each run in
// the statement history (beside the window) and says when metadata changed. Windows call it and
// listen to its signals; it knows no widget.
//
// One run at a time. How a run ends its work is the transaction mode:
// - AutoCommit: every statement and every script is committed at its end and rolled back on an
//   error or a stop, so nothing stays open once a result is fetched.
// - Manual: statements and scripts work in one transaction until commitTransaction() or
//   rollbackTransaction(); a failed or stopped statement undoes only itself. A script's own COMMIT
//   and ROLLBACK end it in both modes, as in isql.
class StatementSession : public QObject
{
    Q_OBJECT

public:
    enum class TransactionMode { AutoCommit, Manual };
    enum class Start { Started, Busy, Empty };

    // How a run ended, for the window to tell the user.
    struct Result
    {
        bool script = false;
        bool transactionEnd = false; // commitTransaction() or rollbackTransaction()
        bool ok = true;
        bool stopped = false;
        QString error; // the user's text when neither ok nor stopped
        qint64 elapsedMs = 0;
        std::optional<ScriptError> scriptError; // a script ended early: where and why
    };

    // The user's transaction, for the status bar and the question before it would be lost.
    struct TransactionState
    {
        bool open = false;
        QDateTime since;
        int changes = 0; // statements that changed data in it (inserted, updated, deleted a record; DDL)
    };

    // A :name parameter to ask for: its name, the type the engine expects (empty when it cannot
    // tell) and the value given for it last in this session.
    struct ParameterField
    {
        QString name;
        QString type;
        bool remembered = false;
        std::optional<QString> value;
    };

    // result: the dataset that shows what a run fetches. Both must outlive the session.
    StatementSession(Connection &connection, Query &result, QObject *parent = nullptr);
    ~StatementSession() override;

    // Asked before a run, a commit or a rollback replaces the result or ends the transaction (the
    // grid's unwritten record is settled); false leaves everything as it is (Start::Busy).
    void setRunGuard(std::function<bool()> guard) { m_runGuard = std::move(guard); }

    // Plans and the engine's counters in the log.
    void setMeasure(bool measure) { m_measure = measure; }
    bool measure() const { return m_measure; }
    TransactionMode transactionMode() const { return m_mode; }
    // Not while a run is going; a transaction left open stays open (the window ends it first).
    void setTransactionMode(TransactionMode mode);
    // How the window's transactions start on this database; nullopt for the defaults: statements
    // never wait for a lock (TransactionSettings::statements()), scripts start as isql's do.
    // Taken by the next transaction; not while a run is going.
    void setTransactionSettings(const std::optional<TransactionSettings> &settings);
    std::optional<TransactionSettings> transactionSettings() const { return m_settings; }
    // From any thread, also while a run is going.
    TransactionState transactionState() const;

    // Where runs are kept; none until set.
    void setHistoryPath(const QString &path);
    StatementHistory *history() const { return m_history.get(); }

    // The parameters of a statement as runStatement() would run it, each name once in order of
    // first use, with its type and remembered value. Not while a run is going. Throws
    // DatabaseError when the statement cannot be prepared.
    QList<ParameterField> statementParameters(const QString &typed);
    // The same for a script; a statement that cannot be prepared before the ones above it have run
    // leaves its types unknown.
    QList<ParameterField> scriptParameters(const QList<ScriptStatement> &statements);

    // F9 and the statement under the caret: one statement as typed (CR LF line ends). Comments are
    // removed before it runs; it is kept in the history as typed. parameters: the values of its
    // :name parameters, remembered for the session.
    Start runStatement(const QString &sql, const ParameterValues &parameters = {});
    // A split script, one statement after another in one job; text is kept in the history.
    Start runScript(const QList<ScriptStatement> &statements, const QString &text,
                    const ParameterValues &parameters = {});
    // The editor's text as a script (a selection starts at origin), with the files INPUT names:
    // read through once before anything runs; historyText is kept in the history.
    Start runScript(const QString &script, const ScriptSplitter::Origin &origin,
                    const ScriptSource::Options &reading, const QString &historyText,
                    const ParameterValues &parameters = {});
    // Ends the open transaction; Empty when none is open.
    Start commitTransaction();
    Start rollbackTransaction();
    // Asks the run to stop; stopping() says at once that it was heard.
    void stop();

    // What of the result shown can be changed in the grid: read beside the window once the result
    // of a statement is fetched; nothing while a run goes or after a script.
    const EditTarget &editTarget() const { return m_editTarget; }
    // Writes records of the result as one unit, every value bound as a parameter: in the automatic
    // mode committed together, in the manual mode joining the open transaction; on an error none of
    // them stays. recordsWritten() tells how it went.
    Start writeRecords(const QVector<RecordChange> &changes);

    bool isRunning() const { return m_worker.isRunning(); }
    bool isStopping() const { return m_worker.isStopping(); }
    qint64 rowsSoFar() const { return m_worker.rowsSoFar(); }
    qint64 elapsedMs() const { return m_worker.elapsedMs(); }
    // Blocks until the run has ended and its signals were delivered.
    void waitForFinished();
    // Blocks until the history holds every run so far (tests, the end of the program).
    void waitForHistory();

    // A note of the window's in the log, as a comment line (how a script file was read).
    void logNote(const QString &text) { emit logLines({QStringLiteral("-- ") + text}); }

    // The log's time stamp: "-- 2025-03-14 9:26:53.589".
    static QString timeStamp(const QDateTime &time);

signals:
    void started();
    // The user's stop was heard; the engine stops and undoes the work.
    void stopping();
    // A result starts to arrive in the dataset (its columns are there).
    void resultStarted();
    void logLines(const QStringList &lines);
    void finished(const StatementSession::Result &result);
    // Statements that ran changed metadata (also when a later one failed).
    void metadataChanged();
    // The user's transaction was opened, ended or changed data, or the mode changed.
    void transactionChanged();
    // What of the result can be changed is known (or nothing can be, for a new run).
    void editTargetChanged();
    // writeRecords() ended: the records as the engine stored them, one per change (empty for a
    // delete), or the error in the user's words.
    void recordsWritten(bool ok, const QString &error, const QVector<QVector<Value>> &stored);

private:
    struct Run;
    Start startScript(int count, const QString &text, const ParameterValues &parameters,
                      std::function<void(ScriptRunner &, WorkerChannel &)> body);
    void remember(const QString &text);
    void rememberParameters(const ParameterValues &parameters);
    QList<ParameterField> parameterFields(const QStringList &statements, bool single);
    void statementFinished(const StatementWorker::Outcome &outcome);
    void scriptFinished(const StatementWorker::Outcome &outcome);
    void transactionEnded(const StatementWorker::Outcome &outcome);
    void recordsFinished(const StatementWorker::Outcome &outcome);
    void setEditTarget(const EditTarget &target);
    Start endTransaction(bool commit);
    bool guardPasses() { return !m_runGuard || m_runGuard(); }
    // Counts a statement that changed data in the transaction now open (job's thread).
    void countChange();

    Connection &m_connection;
    Query &m_result;
    TransactionMode m_mode = TransactionMode::AutoCommit;
    std::optional<TransactionSettings> m_settings;
    bool m_measure = true;
    std::shared_ptr<Run> m_run;
    std::unique_ptr<StatementHistory> m_history;
    bool m_historyFailed = false; // reported once
    ParameterValues m_parameters; // given in this session
    // Statements that changed data, and in which transaction (Transaction::serial()).
    mutable std::mutex m_changesLock;
    quint64 m_changesSerial = 0;
    int m_changes = 0;
    bool m_ddlPending = false; // DDL in the open transaction: metadata changes when it ends
    EditTarget m_editTarget;
    std::function<bool()> m_runGuard;
    StatementWorker m_worker;
    // Table names for the per-table counts, read on the worker's thread.
    std::shared_ptr<RelationNames> m_names = std::make_shared<RelationNames>();
    // Appends to the history file, which may wait for another process's lock; declared last, so it
    // finishes what it was given before anything else goes.
    // It runs at idle priority: trimming a long history must not take the processor from the window.
    JobThread m_historyThread{QStringLiteral("StatementHistory"), QThread::IdlePriority};
};

Q_DECLARE_METATYPE(StatementSession::Result)
