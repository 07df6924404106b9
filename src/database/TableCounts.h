#pragma once

#include <QHash>
#include <QMap>
#include <QString>

class Connection;

// The engine's record counters of one table on an attachment: reads through an index, reads in
// storage order (natural, sequential), and records inserted, updated and deleted.
struct TableCount
{
    qint64 indexed = 0;
    qint64 sequential = 0;
    qint64 inserts = 0;
    qint64 updates = 0;
    qint64 deletes = 0;

    bool isZero() const { return !indexed && !sequential && !inserts && !updates && !deletes; }
    qint64 changes() const { return inserts + updates + deletes; }
};

// By the table's relation id. The counters run from the attachment's start; what a statement did
// is the difference of two readings.
using TableCounts = QMap<int, TableCount>;

// The attachment's counters, as the engine's per-table information items give them.
TableCounts readTableCounts(Connection &connection);
// after - before, tables without any change left out.
TableCounts countsBetween(const TableCounts &before, const TableCounts &after);
// The name of every table and view by its relation id, read in a short read-only transaction of
// its own, so the connection's transaction is neither started nor touched.
QHash<int, QString> relationNames(Connection &connection);
