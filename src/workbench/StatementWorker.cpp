/*
 * Runs each job on its own worker thread, one at a time, and hands what the job reports (the
 * column list, fetched rows, log lines, the final Outcome) back to the owner thread as queued
 * signals through a private Channel. start() resets the counters and posts the job. runJob() turns
 * any exception into the outcome. stop() raises a flag, sends the engine a cancel and repeats it
 * every 100 ms while the job runs. A mutex-guarded m_cancellable limits cancels to the span
 * between runJob's start and endCancelling(), and the connection's pending cancel is cleared at
 * both ends. m_running changes only on the owner thread, so waitForFinished() spins a local event
 * loop until it drops.
 */
#include "workbench/StatementWorker.h"

#include <chrono>
#include <new>

#include <QEventLoop>

#include "database/Connection.h"
#include "database/Error.h"

namespace {
// A steady clock, so elapsed times do not jump when the wall clock is changed.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// Used on the worker thread while runJob runs; each call copies its data into a lambda queued to
// the worker object, so the job never waits for the window.
class StatementWorker::Channel : public WorkerChannel
{
public:
    explicit Channel(StatementWorker &worker) : m_worker(worker) {}

    void resultStarted(const QVector<FieldDef> &fields) override
    {
        QMetaObject::invokeMethod(
            &m_worker, [w = &m_worker, fields] { emit w->resultStarted(fields); }, Qt::QueuedConnection);
    }
    void rows(ColumnTable &&rows) override
    {
        // Counted on the worker thread before the rows are queued, so rowsSoFar() includes rows
        // not yet delivered.
        m_worker.m_rows += rows.rowCount();
        // The rows are moved once into shared storage, so queuing the signal copies only the
        // pointer.
        auto shared = std::make_shared<ColumnTable>(std::move(rows));
        QMetaObject::invokeMethod(
            &m_worker, [w = &m_worker, shared] { emit w->rowsArrived(shared); }, Qt::QueuedConnection);
    }
    void log(const QStringList &lines) override
    {
        QMetaObject::invokeMethod(
            &m_worker, [w = &m_worker, lines] { emit w->logLines(lines); }, Qt::QueuedConnection);
    }
    bool stopRequested() const override { return m_worker.m_stop.load(); }
    void endCancelling() override { m_worker.endCancelling(); }

private:
    StatementWorker &m_worker;
};

StatementWorker::StatementWorker(Connection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    qRegisterMetaType<StatementWorker::Outcome>();
    m_repeatCancel.setInterval(100);
    connect(&m_repeatCancel, &QTimer::timeout, this, [this] {
        // The timer stops itself once the job has ended, even if no one stopped it.
        if (m_running)
            sendCancel();
        else
            m_repeatCancel.stop();
    });
}

StatementWorker::~StatementWorker()
{
    // Waits so that the job's queued finish is delivered before the members it uses are destroyed.
    if (m_running) {
        stop();
        waitForFinished();
    }
}

bool StatementWorker::start(Job job)
{
    // A second start while one runs changes nothing.
    if (m_running)
        return false;
    m_running = true;
    m_stop = false;
    m_rows = 0;
    // Timing restarts for this job; m_stopNs stays 0 unless stop() is called.
    m_startedNs = nowNs();
    m_stopNs = 0;
    m_thread.post([this, job = std::move(job)] { runJob(job); });
    return true;
}

qint64 StatementWorker::elapsedMs() const
{
    return (nowNs() - m_startedNs.load()) / 1000000;
}

void StatementWorker::runJob(const Job &job)
{
    // A cancel meant for an earlier job must not fail this one.
    m_connection.clearPendingCancel();
    {
        std::lock_guard<std::mutex> lock(m_cancelLock);
        // Set under the lock, so a concurrent sendCancel() sees the job either before or after
        // this point, never half-way.
        m_cancellable = true;
    }
    Outcome outcome;
    Channel channel(*this);
    try {
        job(channel);
    } catch (const std::bad_alloc &) {
        // What runs out of memory here is the result being fetched.
        outcome.ok = false;
        outcome.error = QStringLiteral("Nedostatek paměti pro výsledek dotazu.");
    } catch (...) {
        outcome.ok = false;
        outcome.error = currentErrorMessage();
    }
    // Called again in case the job did not; a second call returns early because m_cancellable is
    // already false.
    endCancelling();
    const qint64 end = nowNs();
    outcome.elapsedMs = (end - m_startedNs.load()) / 1000000;
    outcome.stopped = m_stop.load();
    if (outcome.stopped)
        outcome.stopAfterMs = qMax<qint64>(0, (m_stopNs.load() - m_startedNs.load()) / 1000000);
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
            // Cleared in the same queued call that emits finished, after the rows and log lines
            // this thread posted earlier have been delivered.
            m_running = false;
            m_repeatCancel.stop();
            emit finished(outcome);
        },
        Qt::QueuedConnection);
}

void StatementWorker::sendCancel()
{
    std::lock_guard<std::mutex> lock(m_cancelLock);
    if (m_cancellable)
        m_connection.cancelOperation();
}

void StatementWorker::endCancelling()
{
    {
        std::lock_guard<std::mutex> lock(m_cancelLock);
        if (!m_cancellable)
            return;
        m_cancellable = false;
    }
    // Nothing is sent from here on; what arrived meanwhile is dropped.
    m_connection.clearPendingCancel();
}

void StatementWorker::stop()
{
    if (!m_running || m_stop.load())
        return;
    // Set before m_stop, so once runJob reads m_stop as true, the stop time is already there.
    m_stopNs = nowNs();
    m_stop = true;
    sendCancel();
    m_repeatCancel.start();
}

void StatementWorker::waitForFinished()
{
    // The job's last signals are queued to this thread: let them arrive, and nothing else.
    if (!m_running)
        return;
    QEventLoop loop;
    const auto done =
        connect(this, &StatementWorker::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // Clicks and keys wait; the loop is restarted until finished has cleared m_running.
    while (m_running)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(done);
}
