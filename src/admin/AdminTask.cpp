#include "admin/AdminTask.h"

#include <QCoreApplication>
#include <atomic>

// Shared by the task's thread, which writes, and the window's, which reads every delivery.
class AdminTask::Report : public TaskReport
{
public:
    void line(const QString &text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines << text;
    }
    void progress(qint64 d, qint64 t, const QString &w) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = d;
        total = t;
        what = w;
        progressChanged = true;
    }
    bool stopRequested() const override { return stop.load(); }

    std::mutex mutex;
    QStringList lines;
    qint64 done = 0;
    qint64 total = 0;
    QString what;
    bool progressChanged = false;
    std::atomic<bool> stop{false};
    Outcome outcome; // written by the thread before it ends
};

AdminTask::AdminTask(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<AdminTask::Outcome>();
    // A few deliveries a second keep the window's log and progress bar moving without flooding it.
    m_delivery.setInterval(100);
    connect(&m_delivery, &QTimer::timeout, this, &AdminTask::deliver);
}

AdminTask::~AdminTask()
{
    if (!m_thread)
        return;
    m_report->stop = true;
    m_thread->wait();
}

bool AdminTask::start(const QString &title, Work work)
{
    if (m_thread)
        return false;
    m_title = title;
    m_report = std::make_shared<Report>();
    m_clock.start();
    std::shared_ptr<Report> report = m_report;
    // A thread of its own per task rather than a JobThread: start refuses while a task runs, so a
    // queue would add nothing, and the thread's end is the task's end (isRunning, waitForFinished).
    m_thread.reset(QThread::create([report, work] {
        Outcome outcome;
        try {
            work(*report);
        } catch (const TaskStopped &) {
            outcome.ok = false;
            outcome.stopped = true;
        } catch (...) {
            outcome.ok = false;
            // Whatever the engine says after a stop (a cancelled operation, a shut connection)
            // is the stop itself.
            outcome.stopped = report->stop.load();
            outcome.error = currentErrorMessage();
        }
        report->outcome = outcome;
    }));
    connect(m_thread.get(), &QThread::finished, this, &AdminTask::threadEnded, Qt::QueuedConnection);
    m_thread->start();
    m_delivery.start();
    return true;
}

void AdminTask::stop()
{
    if (m_report)
        m_report->stop = true;
}

bool AdminTask::stopRequested() const
{
    return m_report && m_report->stop.load();
}

void AdminTask::deliver()
{
    if (!m_report)
        return;
    QStringList lines;
    bool progress = false;
    qint64 done = 0;
    qint64 total = 0;
    QString what;
    {
        std::lock_guard<std::mutex> lock(m_report->mutex);
        lines.swap(m_report->lines);
        progress = m_report->progressChanged;
        m_report->progressChanged = false;
        done = m_report->done;
        total = m_report->total;
        what = m_report->what;
    }
    if (!lines.isEmpty())
        emit linesArrived(lines);
    if (progress)
        emit progressChanged(done, total, what);
}

void AdminTask::threadEnded()
{
    if (!m_thread)
        return;
    m_thread->wait();
    m_delivery.stop();
    deliver();
    Outcome outcome = m_report->outcome;
    outcome.elapsedMs = m_clock.elapsed();
    m_thread.reset();
    emit finished(outcome);
}

void AdminTask::waitForFinished()
{
    while (m_thread) {
        m_thread->wait();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}
