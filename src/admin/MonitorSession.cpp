/*
 * Works the monitor's attachment on a JobThread. start, stop, refresh, cancelStatement and
 * endAttachment each post a job that uses the Worker there, and results come back to this object's
 * thread through QMetaObject::invokeMethod, which emits the signals. m_pending counts posted jobs
 * that have not finished, and m_busy marks a refresh in flight; waitForIdle waits on both. The
 * Worker's connection only takes settings in start, and it is opened by the first job that needs
 * it.
 */
#include "admin/MonitorSession.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "database/Connection.h"
#include "database/Error.h"

// Used on the session's thread only; every call reaches it as a job posted there.
struct MonitorSession::Worker
{
    Connection connection;
    bool settingsKnown = false;

    void ensureOpen()
    {
        if (!connection.isOpen())
            connection.open();
    }

    void close()
    {
        try {
            connection.close();
        } catch (...) {
        }
    }
};

MonitorSession::MonitorSession(QObject *parent) : QObject(parent), m_worker(std::make_unique<Worker>())
{
    // Registration lets the snapshot pointer pass through queued signal connections.
    qRegisterMetaType<std::shared_ptr<const MonitorSnapshot>>();
}

MonitorSession::~MonitorSession()
{
    Worker *worker = m_worker.get();
    // Closing is posted and drained here, while the thread and the Worker both still exist, so the
    // connection is closed on its own thread.
    m_thread.post([worker] { worker->close(); });
    m_thread.drain();
}

void MonitorSession::start(const Connection &settings)
{
    Worker *worker = m_worker.get();
    // Plain values cross to the worker's thread; the connection stays the caller's.
    const QString database = settings.databaseName();
    const QString user = settings.userName();
    const QString password = settings.password();
    const QString charSet = settings.charSet();
    const QString role = settings.role();
    const int timeout = settings.connectTimeout();
    const bool compression = settings.wireCompression();
    m_thread.post([=] {
        worker->close();
        worker->connection.setDatabaseName(database);
        worker->connection.setUserName(user);
        worker->connection.setPassword(password);
        worker->connection.setCharSet(charSet);
        worker->connection.setRole(role);
        worker->connection.setConnectTimeout(timeout);
        worker->connection.setWireCompression(compression);
        worker->settingsKnown = true;
    });
    m_started = true;
}

void MonitorSession::stop()
{
    m_started = false;
    Worker *worker = m_worker.get();
    // m_pending goes up before posting and down at the end of the job, so waitForIdle never sees
    // zero while the job is still queued.
    ++m_pending;
    m_thread.post([this, worker] {
        worker->close();
        worker->settingsKnown = false;
        --m_pending;
    });
}

bool MonitorSession::refresh()
{
    // exchange sets m_busy and returns its old value in one step, so a second refresh while one is
    // in flight returns false without posting; only the reply on this object's thread clears
    // m_busy.
    if (!m_started || m_busy.exchange(true))
        return false;
    Worker *worker = m_worker.get();
    ++m_pending;
    m_thread.post([this, worker] {
        std::shared_ptr<const MonitorSnapshot> snapshot;
        QString error;
        // Without settings (after stop) nothing is read and neither signal fires, but the reply
        // still clears m_busy.
        if (worker->settingsKnown) {
            try {
                worker->ensureOpen();
                snapshot = std::make_shared<const MonitorSnapshot>(MonitorSnapshot::read(worker->connection));
            } catch (...) {
                error = currentErrorMessage();
                // The next refresh attaches again: the attachment may have been ended from outside.
                worker->close();
            }
        }
        QMetaObject::invokeMethod(this, [this, snapshot, error] {
            m_busy = false;
            if (snapshot)
                emit snapshotReady(snapshot);
            else if (!error.isEmpty())
                emit failed(error);
        });
        // The reply is queued before m_pending drops, and m_busy stays set until that reply runs,
        // so waitForIdle keeps looping until it has been delivered.
        --m_pending;
    });
    return true;
}

void MonitorSession::cancelStatement(qint64 statementId)
{
    Worker *worker = m_worker.get();
    ++m_pending;
    m_thread.post([this, worker, statementId] {
        QString error;
        try {
            worker->ensureOpen();
            MonitorSnapshot::cancelStatement(worker->connection, statementId);
        } catch (...) {
            error = currentErrorMessage();
        }
        QMetaObject::invokeMethod(this, [this, error] { emit actionDone(error.isEmpty(), error); });
        --m_pending;
    });
}

void MonitorSession::endAttachment(qint64 attachmentId)
{
    Worker *worker = m_worker.get();
    ++m_pending;
    m_thread.post([this, worker, attachmentId] {
        QString error;
        try {
            worker->ensureOpen();
            MonitorSnapshot::endAttachment(worker->connection, attachmentId);
        } catch (...) {
            error = currentErrorMessage();
        }
        QMetaObject::invokeMethod(this, [this, error] { emit actionDone(error.isEmpty(), error); });
        --m_pending;
    });
}

void MonitorSession::waitForIdle()
{
    // Each round sleeps 5 ms and then delivers the events posted to this object, which runs the
    // replies while the caller blocks. The final call delivers actionDone replies queued just
    // before m_pending reached zero.
    while (m_pending.load() > 0 || m_busy.load()) {
        QThread::msleep(5);
        QCoreApplication::sendPostedEvents(this);
    }
    QCoreApplication::sendPostedEvents(this);
}
