/*
 * Runs one SQL statement on a connection and describes what it did, for the log. runStatement
 * calls executeStatement with a commit; on any exception it ends the channel's cancelling and
 * rolls back. executeStatement wraps execute and gives lock-conflict errors a readable first line.
 * execute prepares, binds the parameters, fetches or executes, can commit, and reads the engine's
 * counters before and after. reportLines turns a StatementReport into "-- " log lines, and
 * tableLines aligns the per-table counts. RelationNames caches table names by relation id across
 * statements.
 */
#include "workbench/RunStatement.h"

#include <algorithm>

#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "workbench/LockConflict.h"
#include "workbench/StatementWorker.h"

QString RelationNames::name(Connection &connection, int relationId)
{
    // A miss reloads the whole map once. An id still unknown after that is shown as "#" and the
    // id, for example "#142", and is not stored, so the next lookup reloads again.
    auto it = m_names.constFind(relationId);
    if (it == m_names.constEnd()) {
        m_names = relationNames(connection);
        it = m_names.constFind(relationId);
        if (it == m_names.constEnd())
            return QStringLiteral("#%1").arg(relationId);
    }
    return it.value();
}

StatementReport runStatement(Connection &connection, const QString &sql, WorkerChannel &channel, bool measure)
{
    try {
        return executeStatement(connection, sql, channel, measure, true);
    } catch (...) {
        // Every exception, a stop included, first ends the channel's cancelling, then rolls back
        // quietly, then goes on unchanged.
        channel.endCancelling();
        connection.transaction().rollbackQuietly();
        throw;
    }
}

StatementReport executeStatement(Connection &connection, const QString &sql, WorkerChannel &channel,
                                 bool measure, bool commit)
{
    StatementOptions options;
    options.measure = measure;
    options.commit = commit;
    return executeStatement(connection, sql, channel, options);
}

namespace {

StatementReport execute(Connection &connection, const QString &sql, WorkerChannel &channel,
                        const StatementOptions &options)
{
    const bool measure = options.measure;
    // Per-table counts are also read when only changedData is wanted, without plans or page
    // counters.
    const bool countRecords = measure || options.countChanges;
    StatementReport report;
    report.measured = measure;
    Connection::Counters before;
    // Page counters are taken before the prepare, so they include it; per-table counts are taken
    // only after it.
    if (measure)
        before = connection.counters();
    Query query(connection);
    query.setSql(sql);
    // Parameters are bound by name before prepare.
    for (const ParameterValue &p : options.parameters)
        query.setParam(p.name, p.value);
    query.prepare();
    if (measure) {
        report.plan = query.plan();
        report.explainedPlan = query.plan(true);
    }
    // The records the statement reads and writes, not those of preparing it.
    TableCounts tablesBefore;
    if (countRecords)
        tablesBefore = readTableCounts(connection);
    // A result is announced before the stop is looked at, so a stopped query is told from a
    // stopped change.
    const bool returnsRows = query.returnsRows();
    if (returnsRows)
        channel.resultStarted(query.fieldDefs());
    if (channel.stopRequested())
        throw StatementStopped();
    if (returnsRows) {
        report.returnedRows = true;
        qint64 fetched = 0;
        // Each chunk of up to kChunkRows rows is moved to the channel and the stop is checked
        // after it, so a stop ends the fetch at the next chunk boundary; rows counts only what was
        // fetched.
        query.stream(ColumnTable::kChunkRows, [&](ColumnTable &&chunk) {
            fetched += chunk.rowCount();
            channel.rows(std::move(chunk));
            if (channel.stopRequested())
                throw StatementStopped();
        });
        report.rows = fetched;
    } else {
        query.execSql();
        // For a statement without a result, rows stays -1 unless the engine says it changes data.
        if (query.changesData())
            report.rows = query.affectedRecords();
    }
    query.close();
    // The commit comes before the second table reading, so its work is counted with the statement.
    if (options.commit)
        connection.transaction().commit();
    if (countRecords) {
        const TableCounts tables = countsBetween(tablesBefore, readTableCounts(connection));
        for (const TableCount &c : tables)
            report.changedData = report.changedData || c.changes() > 0;
        if (measure) {
            RelationNames fresh;
            // Without a shared cache, a fresh RelationNames reads the names from the database for
            // this report only.
            RelationNames &names = options.names ? *options.names : fresh;
            for (auto it = tables.cbegin(); it != tables.cend(); ++it)
                report.tables.append({names.name(connection, it.key()), it.value()});
            std::sort(report.tables.begin(), report.tables.end(),
                      [](const TableReport &a, const TableReport &b) { return a.name < b.name; });
        }
    }
    if (measure) {
        const Connection::Counters after = connection.counters();
        // Each counter is the difference between the after and before readings.
        report.counters = {after.reads - before.reads, after.writes - before.writes,
                           after.fetches - before.fetches, after.marks - before.marks};
    }
    return report;
}

// The table of per-table counts: a header and one aligned line per table.
QStringList tableLines(const QList<TableReport> &tables)
{
    QStringList lines;
    if (tables.isEmpty())
        return lines;
    const QStringList headers{QStringLiteral("Indexem"), QStringLiteral("Sekvenčně"),
                              QStringLiteral("Vloženo"), QStringLiteral("Změněno"),
                              QStringLiteral("Smazáno")};
    // The name column is as wide as the longest name or the "Tabulka" header. Example: names "A"
    // and "INVOICE_LINES" give 13, and each number is right-aligned in 11 characters.
    int nameWidth = int(QStringLiteral("Tabulka").size());
    for (const TableReport &t : tables)
        nameWidth = qMax(nameWidth, int(t.name.size()));
    const int width = 11;
    QString header = QStringLiteral("-- ") + QStringLiteral("Tabulka").leftJustified(nameWidth);
    for (const QString &h : headers)
        header += h.rightJustified(width);
    lines << header;
    for (const TableReport &t : tables) {
        const TableCount &c = t.count;
        QString line = QStringLiteral("-- ") + t.name.leftJustified(nameWidth);
        for (qint64 n : {c.indexed, c.sequential, c.inserts, c.updates, c.deletes})
            line += QString::number(n).rightJustified(width);
        // Only counts strictly above kManySequentialReads are marked, so exactly 10000 is not.
        if (c.sequential > kManySequentialReads)
            line += QStringLiteral("  <<< sekvenčně přes 10 000 záznamů");
        lines << line;
    }
    return lines;
}

} // namespace

StatementReport executeStatement(Connection &connection, const QString &sql, WorkerChannel &channel,
                                 const StatementOptions &options)
{
    try {
        return execute(connection, sql, channel, options);
    } catch (const DatabaseError &e) {
        if (const std::optional<QString> text =
                lockConflictText(e, connection.transaction().activeSettings())) {
            // The new error keeps the code, SQL state and code list, with the explanation put
            // before the engine's message.
            DatabaseError named(*text + QStringLiteral("\n") + e.message(), e.code(), e.sqlState(),
                                e.codes());
            named.setExplained(true);
            throw named;
        }
        throw;
    }
}

QStringList reportLines(const StatementReport &report)
{
    QStringList lines;
    // An unmeasured report gives no lines at all, not even the record count.
    if (!report.measured)
        return lines;
    // Plan lines are trimmed and empty ones dropped; the explained plan keeps its lines as they
    // are, empty ones included, under its heading.
    for (const QString &line : report.plan.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << QStringLiteral("-- Plán: ") + line.trimmed();
    if (!report.explainedPlan.isEmpty()) {
        lines << QStringLiteral("-- Podrobný plán:");
        for (const QString &line : report.explainedPlan.split(QLatin1Char('\n')))
            lines << QStringLiteral("-- ") + line;
    }
    // A row count of -1 (unknown) is left out of the log.
    if (report.rows >= 0)
        lines << (report.returnedRows ? QStringLiteral("-- Načteno záznamů: %1")
                                      : QStringLiteral("-- Změněno záznamů: %1"))
                     .arg(report.rows);
    const Connection::Counters &c = report.counters;
    lines << QStringLiteral("-- Stránky: čtení %1, zápisy %2, přístupy %3, značky %4")
                 .arg(c.reads)
                 .arg(c.writes)
                 .arg(c.fetches)
                 .arg(c.marks);
    return lines + tableLines(report.tables);
}
