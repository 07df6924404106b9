#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

#include "database/FieldDef.h"
#include "workbench/JobThread.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptSource.h"
#include "workbench/ScriptSplitter.h"
#include "workbench/ScriptStatement.h"
#include "workbench/StatementWorker.h"

class Connection;
class Query;
class ScriptRunner;
class StatementHistory;

// Runs what the user starts on a connection: F9's text, the statement under the caret, a script.
// It owns the worker thread and the state of the run, fills the result dataset as records arrive,
// writes the log lines of every run, keeps each run in the statement history (beside the window)
// and says when metadata changed. Windows call it and listen to its signals; it knows no widget.
//
// One run at a time. How a run ends its work is the transaction mode: today every statement and
// every script is committed at its end (AutoCommit) and rolled back on an error or a stop.
class StatementSession : public QObject
{
    Q_OBJECT

public:
    enum class TransactionMode { AutoCommit };
    enum class Start { Started, Busy, Empty };

    // How a run ended, for the window to tell the user.
    struct Result
    {
        bool script = false;
        bool ok = true;
        bool stopped = false;
        QString error; // the user's text when neither ok nor stopped
        qint64 elapsedMs = 0;
        std::optional<ScriptError> scriptError; // a script ended early: where and why
    };

    // result: the dataset that shows what a run fetches. Both must outlive the session.
    StatementSession(Connection &connection, Query &result, QObject *parent = nullptr);
    ~StatementSession() override;

    // Plans and the engine's counters in the log.
    void setMeasure(bool measure) { m_measure = measure; }
    bool measure() const { return m_measure; }
    TransactionMode transactionMode() const { return m_mode; }
    // Where runs are kept; none until set.
    void setHistoryPath(const QString &path);
    StatementHistory *history() const { return m_history.get(); }

    // F9 and the statement under the caret: one statement as typed (CR LF line ends). Comments are
    // removed before it runs; it is kept in the history as typed.
    Start runStatement(const QString &sql);
    // A split script, one statement after another in one job; text is kept in the history.
    Start runScript(const QList<ScriptStatement> &statements, const QString &text);
    // The editor's text as a script (a selection starts at origin), with the files INPUT names:
    // read through once before anything runs; historyText is kept in the history.
    Start runScript(const QString &script, const ScriptSplitter::Origin &origin,
                    const ScriptSource::Options &reading, const QString &historyText);
    // Asks the run to stop; stopping() says at once that it was heard.
    void stop();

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

private:
    struct Run;
    Start startScript(int count, const QString &text,
                      std::function<void(ScriptRunner &, WorkerChannel &)> body);
    void remember(const QString &text);
    void statementFinished(const StatementWorker::Outcome &outcome);
    void scriptFinished(const StatementWorker::Outcome &outcome);

    Connection &m_connection;
    Query &m_result;
    TransactionMode m_mode = TransactionMode::AutoCommit;
    bool m_measure = true;
    std::shared_ptr<Run> m_run;
    std::unique_ptr<StatementHistory> m_history;
    bool m_historyFailed = false; // reported once
    StatementWorker m_worker;
    // Appends to the history file, which may wait for another process's lock; declared last, so it
    // finishes what it was given before anything else goes.
    JobThread m_historyThread{QStringLiteral("StatementHistory")};
};

Q_DECLARE_METATYPE(StatementSession::Result)
