/*
 * Runs the engine's statistics service for the login's database and collects every line of its
 * text output, which DatabaseHeader::parse or TableStatistics::parse then turns into values.
 * readHeader asks only for the header pages and passes no report, so it shows no progress and
 * cannot be stopped. readTables asks for data pages, index pages and record versions, and passes a
 * report for progress and stopping.
 */
#include "admin/DatabaseStatistics.h"

#include <QRegularExpression>

#include "admin/ServiceManager.h"
#include "admin/TaskReport.h"

#include <ibase.h>

namespace DatabaseStatistics {

namespace {
QStringList run(const ServiceLogin &login, unsigned options, TaskReport *report)
{
    ServiceManager service(login);
    ServiceRequest request(isc_action_svc_db_stats);
    request.add(isc_spb_dbname, login.databasePath()).add(isc_spb_options, options);
    service.start(request);
    // A line that starts with a non-space and ends in a number in parentheses, such as "CUSTOMERS
    // (128)", begins a table's section; the text before " (" names the table in the progress.
    static const QRegularExpression tableLine(QStringLiteral("^(\\S.*) \\(\\d+\\)\\s*$"));
    QStringList lines;
    ServiceManager::Io io;
    io.line = [&](const QString &line) {
        lines << line;
        if (report && tableLine.match(line).hasMatch())
            report->progress(0, 0,
                             QStringLiteral("Tabulka %1").arg(line.section(QStringLiteral(" ("), 0, 0)));
    };
    if (report)
        io.stopRequested = [report] { return report->stopRequested(); };
    // The statistics only read: a stop leaves the engine to finish its reading unseen.
    if (!service.run(io))
        throw TaskStopped();
    service.detach();
    return lines;
}
} // namespace

DatabaseHeader readHeader(const ServiceLogin &login)
{
    return DatabaseHeader::parse(run(login, isc_spb_sts_hdr_pages, nullptr));
}

QVector<TableStatistics> readTables(const ServiceLogin &login, TaskReport &report)
{
    return TableStatistics::parse(
        run(login, isc_spb_sts_data_pages | isc_spb_sts_idx_pages | isc_spb_sts_record_versions, &report));
}

} // namespace DatabaseStatistics
