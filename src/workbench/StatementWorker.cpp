#include "workbench/StatementWorker.h"

#include <new>

#include <QElapsedTimer>
#include <QEventLoop>

#include "database/Connection.h"
#include "database/Error.h"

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
        m_worker.m_rows += rows.rowCount();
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

private:
    StatementWorker &m_worker;
};

StatementWorker::StatementWorker(Connection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    qRegisterMetaType<StatementWorker::Outcome>();
    m_thread.setObjectName(QStringLiteral("StatementWorker"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
    m_repeatCancel.setInterval(100);
    connect(&m_repeatCancel, &QTimer::timeout, this, [this] {
        if (m_running)
            m_connection.cancelOperation();
        else
            m_repeatCancel.stop();
    });
}

StatementWorker::~StatementWorker()
{
    if (m_running) {
        stop();
        waitForFinished();
    }
    m_thread.quit();
    m_thread.wait();
}

bool StatementWorker::start(Job job)
{
    if (m_running)
        return false;
    m_running = true;
    m_stop = false;
    m_rows = 0;
    QMetaObject::invokeMethod(
        m_context, [this, job = std::move(job)] { runJob(job); }, Qt::QueuedConnection);
    return true;
}

void StatementWorker::runJob(const Job &job)
{
    Outcome outcome;
    QElapsedTimer timer;
    timer.start();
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
    outcome.elapsedMs = timer.elapsed();
    outcome.stopped = m_stop.load();
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
            m_running = false;
            m_repeatCancel.stop();
            emit finished(outcome);
        },
        Qt::QueuedConnection);
}

void StatementWorker::stop()
{
    if (!m_running)
        return;
    m_stop = true;
    m_connection.cancelOperation();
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
    while (m_running)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(done);
}
