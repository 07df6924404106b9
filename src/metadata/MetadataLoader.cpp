#include "metadata/MetadataLoader.h"

#include <atomic>
#include <mutex>

#include <QCoreApplication>
#include <QThread>

#include "database/Connection.h"
#include "database/Error.h"
#include "metadata/MetadataReader.h"

struct MetadataLoader::Job
{
    Connection connection; // used on the job's thread; cancelled from the window's
    std::unique_ptr<QThread> thread;
    std::atomic<bool> abandoned{false};
    std::mutex attachment; // guards attached: cancelling reaches the engine only while it is
    bool attached = false;
    std::shared_ptr<DatabaseMetadata> result;
    QString error;

    void run()
    {
        if (abandoned)
            return;
        try {
            connection.open();
        } catch (...) {
            error = currentErrorMessage();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(attachment);
            attached = true;
        }
        try {
            if (!abandoned)
                result = std::make_shared<DatabaseMetadata>(readMetadata(connection));
        } catch (...) {
            error = currentErrorMessage();
        }
        {
            std::lock_guard<std::mutex> lock(attachment);
            attached = false;
        }
        try {
            connection.close();
        } catch (...) {
        }
    }

    void abandon()
    {
        abandoned = true;
        std::lock_guard<std::mutex> lock(attachment);
        if (attached)
            connection.cancelOperation();
    }
};

MetadataLoader::MetadataLoader(QObject *parent) : QObject(parent) {}

MetadataLoader::~MetadataLoader()
{
    m_next.reset();
    if (!m_job)
        return;
    // A cancel that arrives between two engine calls finds nothing to stop: ask again.
    m_job->abandon();
    while (!m_job->thread->wait(50))
        m_job->abandon();
}

void MetadataLoader::start(const Connection &connection)
{
    auto job = std::make_unique<Job>();
    job->connection.copySettingsFrom(connection);
    if (m_job) {
        m_job->abandon();
        m_next = std::move(job);
        return;
    }
    launch(std::move(job));
}

void MetadataLoader::cancel()
{
    m_next.reset();
    if (m_job)
        m_job->abandon();
}

void MetadataLoader::launch(std::unique_ptr<Job> job)
{
    // A thread of its own per reading rather than a queue like the statements' JobThread: an
    // abandoned reading may still wait for a server that does not answer, and the next one must
    // not wait behind it.
    Job *j = job.get();
    j->thread.reset(QThread::create([j] { j->run(); }));
    connect(j->thread.get(), &QThread::finished, this, &MetadataLoader::jobEnded, Qt::QueuedConnection);
    m_job = std::move(job);
    j->thread->start(QThread::LowPriority);
}

void MetadataLoader::jobEnded()
{
    if (!m_job)
        return;
    m_job->thread->wait();
    const std::unique_ptr<Job> job = std::move(m_job);
    if (m_next)
        launch(std::move(m_next));
    if (job->abandoned)
        return;
    if (job->result)
        emit loaded(job->result);
    else
        emit failed(job->error);
}

void MetadataLoader::waitForFinished()
{
    while (m_job) {
        m_job->thread->wait();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}
