/*
 * Runs posted functions on a private QThread by queuing them to a context object living there, so
 * they run one by one in posting order. drain queues a marker job and waits for it; the destructor
 * drains before quitting so queued jobs are not dropped.
 */
#include "database/JobThread.h"

#include <condition_variable>
#include <mutex>

JobThread::JobThread(const QString &name, QThread::Priority priority)
{
    m_thread.setObjectName(name);
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start(priority);
}

JobThread::~JobThread()
{
    drain();
    m_thread.quit();
    m_thread.wait();
}

void JobThread::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

void JobThread::drain()
{
    // Waiting from the thread itself would deadlock behind the job that called drain.
    if (QThread::currentThread() == &m_thread)
        return;
    // Someone waits: work that was allowed to wait for an idle processor must not keep them.
    const QThread::Priority priority = m_thread.priority();
    if (priority == QThread::IdlePriority)
        m_thread.setPriority(QThread::NormalPriority);
    std::mutex lock;
    std::condition_variable ran;
    bool done = false;
    post([&] {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        ran.notify_one();
    });
    std::unique_lock<std::mutex> wait(lock);
    ran.wait(wait, [&] { return done; });
    if (priority == QThread::IdlePriority)
        m_thread.setPriority(priority);
}
