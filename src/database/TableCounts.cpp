/*
 * Reads the attachment's per-table record counters with one information request and parses the
 * reply into a map keyed by relation id. countsBetween subtracts two such readings, and
 * relationNames maps relation ids to names so that the differences can be shown by table. The
 * reply is a run of clumps, each an item byte, a two-byte little-endian length and its data. The
 * reader retries with a larger buffer while the reply is cut short.
 */
#include "database/TableCounts.h"

#include <vector>

#include "database/CharacterSet.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/FbMessage.h"
#include "database/FbStatement.h"
#include "database/FbStatus.h"

namespace {

// Bytes are taken low byte first and at most 8 are read; {0x34, 0x12} gives 0x1234. A four-byte
// count is never sign-extended.
qint64 littleEndian(const unsigned char *p, unsigned length)
{
    qint64 value = 0;
    for (unsigned k = 0; k < length && k < 8; ++k)
        value |= qint64(p[k]) << (8 * k);
    return value;
}

// Maps each requested counter item to the TableCount field it adds to. Any other item gives
// nullptr, and its clump is skipped.
qint64 TableCount::*memberOf(unsigned char item)
{
    switch (item) {
    case isc_info_read_idx_count:
        return &TableCount::indexed;
    case isc_info_read_seq_count:
        return &TableCount::sequential;
    case isc_info_insert_count:
        return &TableCount::inserts;
    case isc_info_update_count:
        return &TableCount::updates;
    case isc_info_delete_count:
        return &TableCount::deletes;
    default:
        return nullptr;
    }
}

} // namespace

TableCounts readTableCounts(Connection &connection)
{
    if (!connection.attachment())
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    static const unsigned char items[] = {isc_info_read_idx_count, isc_info_read_seq_count,
                                          isc_info_insert_count,   isc_info_update_count,
                                          isc_info_delete_count,   isc_info_end};
    // Six bytes per table and item: grown until the answer fits.
    for (unsigned size = 8192;; size *= 4) {
        std::vector<unsigned char> buffer(size);
        FbStatus st;
        connection.attachment()->getInfo(&st, sizeof items, items, size, buffer.data());
        st.check();
        TableCounts counts;
        bool truncated = false;
        const unsigned char *end = buffer.data() + size;
        for (const unsigned char *p = buffer.data(); p < end && *p != isc_info_end;) {
            // A truncation marker, or a clump header or body that would pass the buffer's end,
            // means the reply did not fit. The partly parsed counts are dropped and the request is
            // repeated.
            if (*p == isc_info_truncated || p + 3 > end) {
                truncated = true;
                break;
            }
            const unsigned char item = *p;
            const unsigned length = unsigned(p[1]) | unsigned(p[2]) << 8;
            const unsigned char *data = p + 3;
            if (data + length > end) {
                truncated = true;
                break;
            }
            // A relation id may appear under several items, and each item adds to its own field of
            // that table's entry. Trailing bytes shorter than six are ignored.
            if (qint64 TableCount::*member = memberOf(item)) {
                // Each table: its relation id in two bytes, its count in four.
                for (unsigned k = 0; k + 6 <= length; k += 6)
                    counts[int(littleEndian(data + k, 2))].*member += littleEndian(data + k + 2, 4);
            }
            // Skipping by the stated length also steps past items that memberOf does not know.
            p = data + length;
        }
        if (!truncated)
            return counts;
        if (size > (1u << 26))
            throw DatabaseError(QStringLiteral("Počitadla tabulek se nevešla do vyrovnávací paměti."));
    }
}

// Only tables present in after are visited. A table missing from before is compared with zeros, so
// before indexed 10 and after 15 gives 5, and a new table keeps its full counts.
TableCounts countsBetween(const TableCounts &before, const TableCounts &after)
{
    TableCounts difference;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const TableCount was = before.value(it.key());
        const TableCount &now = it.value();
        const TableCount d{now.indexed - was.indexed, now.sequential - was.sequential,
                           now.inserts - was.inserts, now.updates - was.updates, now.deletes - was.deletes};
        if (!d.isZero())
            difference.insert(it.key(), d);
    }
    return difference;
}

QHash<int, QString> relationNames(Connection &connection)
{
    if (!connection.attachment())
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
    FbStatus st;
    FbRef<Firebird::ITransaction> tra(connection.attachment()->startTransaction(&st, sizeof tpb, tpb));
    st.check();
    QHash<int, QString> names;
    {
        const CharacterSet charSet = CharacterSet::ofStatements(connection.charSet());
        FbStatement statement(connection.attachment(), tra.get(),
                              "select rdb$relation_id, trim(rdb$relation_name) from rdb$relations", charSet);
        FbRef<Firebird::IResultSet> cursor = statement.openCursor(tra.get());
        FbMessage &row = statement.output();
        FbMessage::Io io(connection.attachment(), tra.get(), RegionalSettings::current());
        ColumnTable table(row.fieldDefs());
        for (;;) {
            // fetchNext returns something other than RESULT_OK at the end of the cursor, which
            // ends the loop; errors throw first through check.
            const int r = cursor->fetchNext(&st, row.buffer());
            st.check();
            if (r != Firebird::IStatus::RESULT_OK)
                break;
            row.decodeRow(table, io);
        }
        cursor->close(&st);
        // A successful close frees the cursor in the engine's interface, so the reference is given
        // up only then.
        if (!st.failed())
            cursor.take();
        st.check();
        // Column 0 holds the relation id and column 1 the trimmed name as UTF-8 bytes.
        for (int i = 0; i < table.rowCount(); ++i) {
            const std::string_view name = table.column(1).bytesAt(i);
            names.insert(int(table.column(0).intAt(i)),
                         QString::fromUtf8(name.data(), qsizetype(name.size())));
        }
    }
    // Nothing was written: a commit ends it at no cost.
    tra->commit(&st);
    if (!st.failed())
        tra.take();
    return names;
}
