#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

#include "admin/ServiceManager.h"
#include "admin/TaskReport.h"
#include "support/Programs.h"

class Connection;

namespace AdminFixture {

// The tables of everyFieldType(), for comparing rows.
QStringList tables();
// Fills a database built from MetadataFixture::richSchema() with records holding every field
// type, nulls, binary values, Czech text and arrays; commits.
void fillEveryFieldType(Connection &connection);
// Creates the database the connection is set to, with MetadataFixture::richSchema() filled by
// fillEveryFieldType(); left open.
void createEveryFieldType(Connection &connection);
// The test account's login to the services for a database file.
ServiceLogin loginFor(const QString &path);
// A table T of count rows with an index: enough for a backup to take a moment.
QStringList bigTable(int count);

// The rows of every table of tables(), as the test compares them.
QString allRows(Connection &connection);

// A report that keeps what a task says; stopWhen decides on each progress whether to ask for a stop.
class RecordingReport : public TaskReport
{
public:
    void line(const QString &text) override;
    void progress(qint64 done, qint64 total, const QString &what) override;
    bool stopRequested() const override { return stop.load(); }

    QStringList lines() const;
    std::function<bool(qint64 done, qint64 total, const QString &what)> stopWhen;
    std::atomic<bool> stop{false};
    std::atomic<int> progressCalls{0};

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// Runs a Debian tool (gbak, fbstat, gfix, isql-fb) as SYSDBA through the embedded engine, or with
// ISC_PASSWORD for a server; returns its exit code and output (standard output and errors).
using ToolResult = TestSupport::ProgramRun;
ToolResult runTool(const QString &program, const QStringList &args, const QString &password = {});

} // namespace AdminFixture
