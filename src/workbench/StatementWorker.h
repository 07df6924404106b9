#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "database/ColumnTable.h"
#include "database/FieldDef.h"
#include "database/JobThread.h"

class Connection;

// What a job running on the worker thread may hand to the window while it runs. Every call is
// queued to the worker's owner thread; none waits for it.
class WorkerChannel
{
public:
    virtual ~WorkerChannel() = default;
    // A result is being fetched: its columns, before any record.
    virtual void resultStarted(const QVector<FieldDef> &fields) = 0;
    // Records fetched, in order; counted for the progress.
    virtual void rows(ColumnTable &&rows) = 0;
    // Lines for the log, as the job produces them.
    virtual void log(const QStringList &lines) = 0;
    // Whether the user asked to stop; checked between steps of a job.
    virtual bool stopRequested() const = 0;
    // The engine has answered the stop: what follows (undoing the changes) must not be cancelled,
    // and a cancel that arrived too late is forgotten. Called before the rollback.
    virtual void endCancelling() {}
};

// The one thread on which a connection's statements run, one job at a time, so the window keeps
// painting. A job runs to its end or to the first error; stop() asks the engine to cancel the
// operation that runs and marks the job as stopped. A cancel reaches only the job it was meant
// for: it is sent (and repeated, since a cancel that arrives between two engine calls may find
// nothing to stop) only while that job still works in the engine, and whatever arrived late is
// cleared before the next job starts.
class StatementWorker : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<void(WorkerChannel &)>;

    struct Outcome
    {
        bool ok = true;
        bool stopped = false; // the user asked to stop before the job ended
        QString error;        // the user's text of the error, when not ok
        qint64 elapsedMs = 0;
        qint64 stopAfterMs = -1; // from the start to the user's stop; -1 without one
        // From the user's stop to the end of the job: the engine stopping and undoing the work.
        qint64 stopTakenMs() const { return stopAfterMs < 0 ? 0 : qMax<qint64>(0, elapsedMs - stopAfterMs); }
    };

    explicit StatementWorker(Connection &connection, QObject *parent = nullptr);
    // Stops a running job and waits for it.
    ~StatementWorker() override;

    bool isRunning() const { return m_running; }
    // Whether the user asked the running job to stop.
    bool isStopping() const { return m_running && m_stop.load(); }
    // Starts the job on the worker thread; false when one still runs.
    bool start(Job job);
    // Asks the running job to stop: the engine cancels its operation within moments.
    void stop();
    // Blocks until the running job has ended and its signals are delivered.
    void waitForFinished();
    // Records handed over by the running job so far; readable from any thread.
    qint64 rowsSoFar() const { return m_rows.load(); }
    // Since the running (or last) job was started.
    qint64 elapsedMs() const;

signals:
    void resultStarted(const QVector<FieldDef> &fields);
    void rowsArrived(std::shared_ptr<ColumnTable> rows);
    void logLines(const QStringList &lines);
    void finished(const StatementWorker::Outcome &outcome);

private:
    class Channel;
    void runJob(const Job &job);
    void sendCancel();
    void endCancelling();

    Connection &m_connection;
    QTimer m_repeatCancel;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_rows{0};
    std::atomic<qint64> m_startedNs{0};
    std::atomic<qint64> m_stopNs{0};
    // Guards m_cancellable: a cancel is sent only while the job that it stops works in the engine.
    std::mutex m_cancelLock;
    bool m_cancellable = false;
    JobThread m_thread{QStringLiteral("StatementWorker")}; // declared last: ends first
};

Q_DECLARE_METATYPE(StatementWorker::Outcome)
