/*
 * Makes a database backup through the engine's service manager, in one of two ways. For a local
 * database, it counts the user's tables, writes into a temporary file beside the target, reads the
 * verbose lines for per-table progress, and flushes and moves that file into place. For a server,
 * it receives the backup stream into an AtomicFile and reports each megabyte. Both ways open a
 * helper connection and note the attachments before and after the service starts, so that a stop
 * can end the backup's own attachment before TaskStopped is thrown.
 */
#include "admin/Backup.h"

#include <QRegularExpression>
#include <memory>

#include "admin/FilePlacement.h"
#include "admin/ServiceAttachments.h"
#include "admin/TaskReport.h"
#include "database/AtomicFile.h"
#include "database/Connection.h"
#include "database/Error.h"
#include "database/Query.h"
#include "database/Transaction.h"

#include <ibase.h>

namespace {
// Tables whose records gbak writes: persistent ones of the user.
int tablesWithData(Connection &connection)
{
    Query q(connection);
    // Counts tables that are not views, not system tables and of relation type 0.
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NULL "
                            "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(RDB$RELATION_TYPE, 0) = 0"));
    q.open();
    const int count = q.text(0, 0).toInt();
    q.close();
    // Ends the transaction the count used, so the helper holds none open while the backup runs.
    connection.transaction().commit();
    return count;
}

QString megabytes(qint64 bytes)
{
    // For example, 1572864 bytes gives "1.5 MB".
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// An attachment of our own beside the action: it finds the action's attachment when the user stops.
std::unique_ptr<Connection> helperConnection(const ServiceLogin &login)
{
    auto connection = std::make_unique<Connection>();
    login.applyTo(*connection);
    connection->open();
    return connection;
}

// After a stop: the action's attachment is ended, and the engine's reply to that is drained.
void stopAction(ServiceManager &service, ServiceAttachments &attachments)
{
    attachments.end();
    try {
        service.run({});
    } catch (const Error &) {
        // "connection shutdown": what ending it was for.
    }
}
} // namespace

Backup::Backup(const ServiceLogin &login, const QString &file) : m_login(login), m_file(file) {}

void Backup::run(TaskReport &report)
{
    if (m_login.database.isServer())
        runFromServer(report);
    else
        runLocal(report);
}

void Backup::runLocal(TaskReport &report)
{
    const std::unique_ptr<Connection> helper = helperConnection(m_login);
    const int tables = tablesWithData(*helper);
    ServiceAttachments attachments(*helper);
    // noteBefore has to come before service.start and noteStarted after it, so the two snapshots
    // bracket the attachment the action makes.
    attachments.noteBefore();

    const QString temporary = FilePlacement::temporaryBeside(m_file);
    // On any exit, including a stop or an exception, the guard deletes the temporary file, unless
    // the path was cleared after the file was placed.
    struct RemoveUnlessPlaced
    {
        QString path;
        ~RemoveUnlessPlaced() { FilePlacement::remove(path); }
    } cleanup{temporary};

    ServiceManager service(m_login);
    ServiceRequest request(isc_action_svc_backup);
    request.add(isc_spb_dbname, m_login.databasePath()).add(isc_spb_bkp_file, temporary).add(isc_spb_verbose);
    service.start(request);
    attachments.noteStarted();

    static const QRegularExpression tableLine(QStringLiteral("writing data for table (.+?)\\s*$"));
    static const QRegularExpression recordsLine(QStringLiteral("(\\d+) records written"));
    int tablesStarted = 0;
    QString table;
    FilePlacement::Writeback writeback(temporary);
    report.progress(0, tables, QString());
    ServiceManager::Io io;
    io.line = [&](const QString &line) {
        writeback.advance();
        report.line(line);
        const QRegularExpressionMatch t = tableLine.match(line);
        // Each table line moves the table count on, and the tables before the current one count as
        // done. The third table line, for example, reports 2 of the total.
        if (t.hasMatch()) {
            table = t.captured(1);
            ++tablesStarted;
            report.progress(tablesStarted - 1, tables, QStringLiteral("Tabulka %1").arg(table));
            return;
        }
        const QRegularExpressionMatch r = recordsLine.match(line);
        // Record counts seen before the first table line are ignored, because no table name is
        // known yet.
        if (r.hasMatch() && !table.isEmpty())
            report.progress(tablesStarted - 1, tables,
                            QStringLiteral("Tabulka %1: %2 záznamů").arg(table, r.captured(1)));
    };
    io.stopRequested = [&] { return report.stopRequested(); };
    // run returns false only when a stop was requested; the guard then removes the temporary file.
    if (!service.run(io)) {
        stopAction(service, attachments);
        throw TaskStopped();
    }
    service.detach();
    // The data reaches the disk before the file takes the target's name, so the target never names
    // a partly flushed backup.
    FilePlacement::sync(temporary);
    FilePlacement::replace(temporary, m_file);
    // After the replace there is nothing left for the guard to remove.
    cleanup.path.clear();
    report.progress(tables, tables, QString());
}

void Backup::runFromServer(TaskReport &report)
{
    const std::unique_ptr<Connection> helper = helperConnection(m_login);
    ServiceAttachments attachments(*helper);
    attachments.noteBefore();

    AtomicFile out(m_file);
    ServiceManager service(m_login);
    ServiceRequest request(isc_action_svc_backup);
    // The server sends the backup instead of writing a file of its own; it has no verbose report then.
    request.add(isc_spb_dbname, m_login.databasePath()).add(isc_spb_bkp_file, QStringLiteral("stdout"));
    service.start(request);
    attachments.noteStarted();

    qint64 received = 0;
    qint64 reported = 0;
    // A total of 0 marks the size as unknown, because the stream has no length in advance.
    report.progress(0, 0, QString());
    ServiceManager::Io io;
    io.output = [&](const char *data, int size) {
        out.write(data, size_t(size));
        received += size;
        // Progress is reported at most once per 1 MiB (1048576 bytes) received. With 64 KiB
        // pieces, that is every sixteenth piece.
        if (received - reported >= (qint64(1) << 20)) {
            reported = received;
            report.progress(0, 0, QStringLiteral("Přijato %1").arg(megabytes(received)));
        }
    };
    io.stopRequested = [&] { return report.stopRequested(); };
    if (!service.run(io)) {
        stopAction(service, attachments);
        throw TaskStopped();
    }
    service.detach();
    // Without commit, as on a stop or an exception, AtomicFile leaves any existing file as it was.
    out.commit();
    report.line(QStringLiteral("Záloha ze serveru: %1").arg(megabytes(received)));
    // 1 of 1 marks the bar as complete.
    report.progress(1, 1, QString());
}
