#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>

#include "admin/TaskReport.h"

// The one owner of a maintenance task the user starts (backup, restore, statistics, sweep,
// validation, shutdown): it runs the work on a thread of its own, collects its report lines and
// progress and hands them to the window a few times a second, and stops it on request. The window
// only listens to its signals. One task at a time.
class AdminTask : public QObject
{
    Q_OBJECT

public:
    using Work = std::function<void(TaskReport &report)>;

    struct Outcome
    {
        bool ok = true;
        bool stopped = false; // ended by stop(): TaskStopped, or any error after the request
        QString error;        // the user's text of the error
        qint64 elapsedMs = 0;
    };

    explicit AdminTask(QObject *parent = nullptr);
    // Stops a running task and waits for it.
    ~AdminTask() override;

    bool isRunning() const { return m_thread != nullptr; }
    QString title() const { return m_title; }
    // Starts the work; false when a task still runs.
    bool start(const QString &title, Work work);
    // Asks the running task to stop; it ends within moments, leaving nothing half written.
    void stop();
    bool stopRequested() const;
    // Blocks until the running task has ended and its signals are delivered.
    void waitForFinished();

signals:
    void linesArrived(const QStringList &lines);
    // total 0: not known.
    void progressChanged(qint64 done, qint64 total, const QString &what);
    void finished(const AdminTask::Outcome &outcome);

private:
    class Report;
    void deliver();
    void threadEnded();

    QString m_title;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<Report> m_report;
    QTimer m_delivery;
    QElapsedTimer m_clock;
};

Q_DECLARE_METATYPE(AdminTask::Outcome)
