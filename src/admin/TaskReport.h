#pragma once

#include <QString>

#include "database/Error.h"

// What a maintenance task (backup, restore, statistics, sweep, validation) tells its caller while
// it runs on its own thread, and how it learns that the user asked to stop. Called on the task's
// thread.
class TaskReport
{
public:
    virtual ~TaskReport() = default;
    // A line of the engine's report, for the log.
    virtual void line(const QString &text) = 0;
    // How far the task is: done of total (total 0 when unknown) and what it does now.
    virtual void progress(qint64 done, qint64 total, const QString &what) = 0;
    virtual bool stopRequested() const = 0;
};

// Ends a task the user stopped; whatever it wrote is gone.
class TaskStopped : public Error
{
public:
    TaskStopped() : Error(QStringLiteral("Zastaveno uživatelem.")) {}
};
