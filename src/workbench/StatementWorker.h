#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

#include "database/ColumnTable.h"
#include "database/FieldDef.h"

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
};

// The one thread on which a connection's statements run, one job at a time, so the window keeps
// painting. A job runs to its end or to the first error; stop() asks the engine to cancel the
// operation that runs and marks the job as stopped.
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
    };

    explicit StatementWorker(Connection &connection, QObject *parent = nullptr);
    // Stops a running job and waits for it.
    ~StatementWorker() override;

    bool isRunning() const { return m_running; }
    // Starts the job on the worker thread; false when one still runs.
    bool start(Job job);
    // Asks the running job to stop: the engine cancels its operation within moments.
    void stop();
    // Blocks until the running job has ended and its signals are delivered.
    void waitForFinished();
    // Records handed over by the running job so far; readable from any thread.
    qint64 rowsSoFar() const { return m_rows.load(); }

signals:
    void resultStarted(const QVector<FieldDef> &fields);
    void rowsArrived(std::shared_ptr<ColumnTable> rows);
    void logLines(const QStringList &lines);
    void finished(const StatementWorker::Outcome &outcome);

private:
    class Channel;
    void runJob(const Job &job);

    Connection &m_connection;
    QThread m_thread;
    QObject *m_context = nullptr; // lives on the worker thread; jobs are queued to it
    QTimer m_repeatCancel;        // a stop asked between two engine calls finds nothing to cancel
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_rows{0};
};

Q_DECLARE_METATYPE(StatementWorker::Outcome)
