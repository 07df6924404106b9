#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "admin/MonitorSnapshot.h"
#include "database/JobThread.h"

class Connection;

// The monitor's own attachment, worked on a thread of its own so the window never waits for the
// engine: it reads a snapshot of the MON$ tables when asked, stops statements and ends attachments.
// A refresh asked for while one is being read is dropped, so a slow server never piles them up.
class MonitorSession : public QObject
{
    Q_OBJECT

public:
    explicit MonitorSession(QObject *parent = nullptr);
    // Detaches and ends the thread.
    ~MonitorSession() override;

    // The database and login to attach to (the connection itself is not used); attaches at the
    // first refresh. A session started before is closed.
    void start(const Connection &settings);
    // Detaches; refreshes are ignored until the next start.
    void stop();
    bool isStarted() const { return m_started; }
    // Asks for a snapshot; false when one is being read.
    bool refresh();
    bool isBusy() const { return m_busy.load(); }
    void cancelStatement(qint64 statementId);
    void endAttachment(qint64 attachmentId);
    // Blocks until the work asked for has been done and its signals delivered.
    void waitForIdle();

signals:
    void snapshotReady(std::shared_ptr<const MonitorSnapshot> snapshot);
    // Reading failed: the user's text of the error.
    void failed(const QString &message);
    // An action ended: ok, or the user's text of why not.
    void actionDone(bool ok, const QString &message);

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker; // used only on m_thread
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_pending{0};
    bool m_started = false;
    JobThread m_thread{QStringLiteral("MonitorSession")}; // declared last: ends first
};
