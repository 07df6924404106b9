#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

// One long-lived thread that runs the functions posted to it, one at a time, in the order posted.
// The program's work beside the window that must keep an order or a single user of a resource
// (the user's attachment, the monitor's attachment, the statement history file) goes through one
// of these: an attachment is used by one thread at a time and a job's results must arrive in
// order, and the history's lines must be appended in the order the statements ran.
class JobThread
{
public:
    // priority: QThread::IdlePriority for work that may wait while anything else wants the processor.
    explicit JobThread(const QString &name, QThread::Priority priority = QThread::InheritPriority);
    // Runs what was posted, then ends the thread and waits for it.
    ~JobThread();
    JobThread(const JobThread &) = delete;
    JobThread &operator=(const JobThread &) = delete;

    void post(std::function<void()> job);
    // Blocks until everything posted so far has run.
    void drain();

private:
    QThread m_thread;
    QObject *m_context = nullptr; // lives on the thread; jobs are queued to it
};
