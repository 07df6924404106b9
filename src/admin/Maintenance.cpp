/*
 * Builds service requests for sweep, validation, shutdown and bringing a database online, and runs
 * each one through ServiceManager with the engine's lines copied into the TaskReport. Sweep and
 * validation go through runStoppable, which opens an attachment of its own and brackets the
 * service start with ServiceAttachments, so that a stop can end the work. Shutdown and online go
 * through runSimple, which gives no stop handler. Each action ends with a Czech summary line, and
 * the sweep and validation lines are timed.
 */
#include "admin/Maintenance.h"

#include <QElapsedTimer>
#include <functional>
#include <QRegularExpression>
#include <memory>

#include "admin/ServiceAttachments.h"
#include "admin/ServiceManager.h"
#include "admin/TaskReport.h"
#include "database/Connection.h"
#include "database/Error.h"

#include <ibase.h>

namespace Maintenance {

namespace {
// Runs an action that works on an attachment of its own, which a stop ends.
void runStoppable(const ServiceLogin &login, const ServiceRequest &request, TaskReport &report,
                  const std::function<void(const QString &)> &onLine)
{
    // The calls keep a fixed order: the helper is opened, noteBefore comes before start and
    // noteStarted comes after it, and on a stop end is called before the service is read again.
    Connection helper;
    login.applyTo(helper);
    helper.open();
    ServiceAttachments attachments(helper);
    attachments.noteBefore();
    ServiceManager service(login);
    service.start(request);
    attachments.noteStarted();
    ServiceManager::Io io;
    io.line = onLine;
    io.stopRequested = [&report] { return report.stopRequested(); };
    if (!service.run(io)) {
        attachments.end();
        try {
            // After end, the service is run once more with no handlers to take what remains of its
            // output. An Error from that read is swallowed, so the caller sees TaskStopped.
            service.run({});
        } catch (const Error &) {
        }
        throw TaskStopped();
    }
    service.detach();
}

void runSimple(const ServiceLogin &login, const ServiceRequest &request, TaskReport &report)
{
    ServiceManager service(login);
    service.start(request);
    ServiceManager::Io io;
    io.line = [&report](const QString &line) { report.line(line); };
    service.run(io);
    service.detach();
}

QString seconds(qint64 ms)
{
    // Milliseconds become seconds with one decimal; for example, 12345 gives "12.3".
    return QString::number(double(ms) / 1000.0, 'f', 1);
}
} // namespace

QString modeText(ShutdownMode mode)
{
    switch (mode) {
    case ShutdownMode::Multi:
        return QStringLiteral("víceuživatelská údržba");
    case ShutdownMode::Single:
        return QStringLiteral("jednouživatelská údržba");
    case ShutdownMode::Full:
        return QStringLiteral("úplné odstavení");
    }
    // Reached only for a value outside the three enumerators, which gives an empty string.
    return {};
}

void sweep(const ServiceLogin &login, TaskReport &report)
{
    ServiceRequest request(isc_action_svc_repair);
    request.add(isc_spb_dbname, login.databasePath()).add(isc_spb_options, unsigned(isc_spb_rpr_sweep_db));
    report.progress(0, 0, QStringLiteral("Úklid (sweep) běží"));
    QElapsedTimer timer;
    // The timer starts before runStoppable, so the reported time includes opening the helper
    // attachment.
    timer.start();
    runStoppable(login, request, report, [&report](const QString &line) { report.line(line); });
    report.line(QStringLiteral("Úklid (sweep) dokončen za %1 s.").arg(seconds(timer.elapsed())));
}

int validate(const ServiceLogin &login, TaskReport &report)
{
    ServiceRequest request(isc_action_svc_validate);
    request.add(isc_spb_dbname, login.databasePath());
    // "Relation 128 (T) : 2 ERRORS found", "Index 1 (RDB$PRIMARY1) : 1 ERRORS found"
    static const QRegularExpression errors(QStringLiteral("(\\d+) ERRORS found"));
    // Captures the table name from a line such as "Relation 128 (T) : 2 ERRORS found" and allows
    // one leading word before it. The errors pattern counts on every line, for tables and indexes
    // alike, so that line and the Index line above add up to 3.
    static const QRegularExpression relation(QStringLiteral("^\\S*\\s*Relation \\d+ \\((.+?)\\)"));
    int found = 0;
    QElapsedTimer timer;
    timer.start();
    runStoppable(login, request, report, [&](const QString &line) {
        report.line(line);
        const QRegularExpressionMatch e = errors.match(line);
        if (e.hasMatch())
            found += e.captured(1).toInt();
        const QRegularExpressionMatch r = relation.match(line);
        if (r.hasMatch())
            report.progress(0, 0, QStringLiteral("Tabulka %1").arg(r.captured(1)));
    });
    report.line(found == 0
                    ? QStringLiteral("Validace dokončena za %1 s: bez chyb.").arg(seconds(timer.elapsed()))
                    : QStringLiteral("Validace dokončena za %1 s: nalezeno chyb: %2.")
                          .arg(seconds(timer.elapsed()))
                          .arg(found));
    return found;
}

void shutdown(const ServiceLogin &login, ShutdownMode mode, int waitSeconds, TaskReport &report)
{
    // Multi is the starting value, so any mode other than Single or Full is sent as multi.
    unsigned char value = isc_spb_prp_sm_multi;
    if (mode == ShutdownMode::Single)
        value = isc_spb_prp_sm_single;
    else if (mode == ShutdownMode::Full)
        value = isc_spb_prp_sm_full;
    ServiceRequest request(isc_action_svc_properties);
    request.add(isc_spb_dbname, login.databasePath())
        .addByte(isc_spb_prp_shutdown_mode, value)
        .add(isc_spb_prp_force_shutdown, unsigned(qMax(0, waitSeconds)));
    runSimple(login, request, report);
    report.line(QStringLiteral("Databáze odstavena (%1).").arg(modeText(mode)));
}

void bringOnline(const ServiceLogin &login, TaskReport &report)
{
    ServiceRequest request(isc_action_svc_properties);
    request.add(isc_spb_dbname, login.databasePath()).addByte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
    runSimple(login, request, report);
    report.line(QStringLiteral("Databáze je opět v provozu."));
}

} // namespace Maintenance
