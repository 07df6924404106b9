#include "workbench/RunStatement.h"

#include "database/Query.h"
#include "database/Transaction.h"
#include "workbench/StatementWorker.h"

StatementReport runStatement(Connection &connection, const QString &sql, WorkerChannel &channel, bool measure)
{
    try {
        return executeStatement(connection, sql, channel, measure, true);
    } catch (...) {
        channel.endCancelling();
        connection.transaction().rollbackQuietly();
        throw;
    }
}

StatementReport executeStatement(Connection &connection, const QString &sql, WorkerChannel &channel,
                                 bool measure, bool commit)
{
    StatementReport report;
    report.measured = measure;
    Connection::Counters before;
    if (measure)
        before = connection.counters();
    Query query(connection);
    query.setSql(sql);
    query.prepare();
    if (measure)
        report.plan = query.plan();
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
        query.stream(ColumnTable::kChunkRows, [&](ColumnTable &&chunk) {
            fetched += chunk.rowCount();
            channel.rows(std::move(chunk));
            if (channel.stopRequested())
                throw StatementStopped();
        });
        report.rows = fetched;
    } else {
        query.execSql();
        if (query.changesData())
            report.rows = query.affectedRecords();
    }
    query.close();
    if (commit)
        connection.transaction().commit();
    if (measure) {
        const Connection::Counters after = connection.counters();
        report.counters = {after.reads - before.reads, after.writes - before.writes,
                           after.fetches - before.fetches, after.marks - before.marks};
    }
    return report;
}

QStringList reportLines(const StatementReport &report)
{
    QStringList lines;
    if (!report.measured)
        return lines;
    for (const QString &line : report.plan.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << QStringLiteral("-- Plán: ") + line.trimmed();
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
    return lines;
}
