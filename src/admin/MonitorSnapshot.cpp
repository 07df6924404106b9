/*
 * Reads the engine's MON$ tables into a MonitorSnapshot and acts on them. Each table is a constant
 * Table of Column entries, and each entry pairs an SQL expression with a function that stores the
 * column's value in a row struct through a member pointer. readRows joins the expressions into one
 * SELECT and fills one row per record. read takes the current connection and all three tables on
 * one Query, commits, and rolls back if any step throws. cancelStatement and endAttachment delete
 * a MON$ row and turn zero affected rows into an Error, and text lays the snapshot out as
 * tab-separated sections.
 */
#include "admin/MonitorSnapshot.h"

#include <algorithm>

#include "database/Connection.h"
#include "database/Error.h"
#include "database/Query.h"
#include "database/Transaction.h"

namespace {
// Time stamps come as text in the engine's own form, whatever the regional settings.
QDateTime stamp(const QString &text)
{
    // Only the first 19 characters are used, so any fraction after the seconds is dropped; text
    // that does not fit gives an invalid QDateTime, which ageText turns into an empty string.
    return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString cell(const Query &q, int row, int col)
{
    // NULL becomes an empty string, and other values are trimmed of their padding spaces.
    return q.isNull(row, col) ? QString() : q.text(row, col).trimmed();
}

qint64 integer(const Query &q, int row, int col)
{
    // NULL gives 0, and so does text that is not a number, because toLongLong returns 0 on
    // failure.
    return q.isNull(row, col) ? 0 : q.text(row, col).toLongLong();
}

void open(Query &q, const QString &sql)
{
    q.setSql(sql);
    q.open();
}

// One column of a MON$ table: what the select names and how its value is kept in the row.
template <typename Row> struct Column
{
    const char *expression;
    void (*keep)(Row &row, const Query &q, int record, int col);
};

// Each instance binds one member pointer, so a Column holds a plain function pointer with no
// state; for example, number<AttachmentRow, &AttachmentRow::id> writes the column's integer into
// id.
template <typename Row, qint64 Row::*member> void number(Row &row, const Query &q, int record, int col)
{
    row.*member = integer(q, record, col);
}
template <typename Row, int Row::*member> void smallNumber(Row &row, const Query &q, int record, int col)
{
    row.*member = int(integer(q, record, col));
}
template <typename Row, QString Row::*member> void text(Row &row, const Query &q, int record, int col)
{
    row.*member = cell(q, record, col);
}
// Statement texts keep their spaces.
template <typename Row, QString Row::*member> void wholeText(Row &row, const Query &q, int record, int col)
{
    row.*member = q.isNull(record, col) ? QString() : q.text(record, col);
}
template <typename Row, QDateTime Row::*member> void time(Row &row, const Query &q, int record, int col)
{
    row.*member = stamp(cell(q, record, col));
}
// A MON$STATE or a flag: true when the column holds value.
template <typename Row, bool Row::*member, int value = 1>
void is(Row &row, const Query &q, int record, int col)
{
    // NULL reads as 0, so it is false unless value is 0; kStatements passes 2 for stalled.
    row.*member = integer(q, record, col) == value;
}

template <typename Row, size_t count> struct Table
{
    Column<Row> columns[count];
    const char *rest; // FROM, WHERE and ORDER BY
};

template <typename Row, size_t count> QVector<Row> readRows(Query &q, const Table<Row, count> &table)
{
    QStringList names;
    for (const Column<Row> &c : table.columns)
        names << QLatin1String(c.expression);
    // The select list keeps the order of the columns, so for kTransactions the query starts
    // "SELECT MON$TRANSACTION_ID, MON$ATTACHMENT_ID, ..." and then rest follows after one space.
    open(q, QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QLatin1Char(' ') +
                QLatin1String(table.rest));
    QVector<Row> rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        Row row;
        for (size_t c = 0; c < count; ++c)
            table.columns[c].keep(row, q, r, int(c));
        rows.append(row);
    }
    // The Query is closed so that read can reuse it for the next table.
    q.close();
    return rows;
}

using AttachmentRow = MonitorSnapshot::Attachment;
// Only user attachments (system flag 0) are listed. The LEFT JOIN leaves charSet empty when no
// character set matches, and time stamps are cast to text for stamp.
const Table<AttachmentRow, 10> kAttachments = {
    {{"A.MON$ATTACHMENT_ID", number<AttachmentRow, &AttachmentRow::id>},
     {"A.MON$USER", text<AttachmentRow, &AttachmentRow::user>},
     {"A.MON$ROLE", text<AttachmentRow, &AttachmentRow::role>},
     {"A.MON$REMOTE_PROTOCOL", text<AttachmentRow, &AttachmentRow::protocol>},
     {"A.MON$REMOTE_ADDRESS", text<AttachmentRow, &AttachmentRow::remoteAddress>},
     {"A.MON$REMOTE_PROCESS", text<AttachmentRow, &AttachmentRow::program>},
     {"A.MON$REMOTE_PID", number<AttachmentRow, &AttachmentRow::processId>},
     {"C.RDB$CHARACTER_SET_NAME", text<AttachmentRow, &AttachmentRow::charSet>},
     {"CAST(A.MON$TIMESTAMP AS VARCHAR(24))", time<AttachmentRow, &AttachmentRow::since>},
     {"A.MON$STATE", is<AttachmentRow, &AttachmentRow::active>}},
    "FROM MON$ATTACHMENTS A LEFT JOIN RDB$CHARACTER_SETS C "
    "ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID "
    "WHERE A.MON$SYSTEM_FLAG = 0 ORDER BY A.MON$ATTACHMENT_ID"};

using TransactionRow = MonitorSnapshot::Transaction;
// The monitor's own transactions are left out through CURRENT_CONNECTION, so
// oldestActiveTransaction looks only at those of other attachments.
const Table<TransactionRow, 8> kTransactions = {
    {{"MON$TRANSACTION_ID", number<TransactionRow, &TransactionRow::id>},
     {"MON$ATTACHMENT_ID", number<TransactionRow, &TransactionRow::attachmentId>},
     {"CAST(MON$TIMESTAMP AS VARCHAR(24))", time<TransactionRow, &TransactionRow::since>},
     {"MON$ISOLATION_MODE", smallNumber<TransactionRow, &TransactionRow::isolation>},
     {"MON$READ_ONLY", is<TransactionRow, &TransactionRow::readOnly>},
     {"MON$AUTO_COMMIT", is<TransactionRow, &TransactionRow::autoCommit>},
     {"MON$LOCK_TIMEOUT", smallNumber<TransactionRow, &TransactionRow::lockTimeout>},
     {"MON$STATE", is<TransactionRow, &TransactionRow::active>}},
    "FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION ORDER BY MON$TRANSACTION_ID"};

using StatementRow = MonitorSnapshot::Statement;
// Idle statements (state 0) and the monitor's own are left out. When no MON$RECORD_STATS row
// matches, the sum is NULL and reads as 0.
const Table<StatementRow, 7> kStatements = {
    {{"S.MON$STATEMENT_ID", number<StatementRow, &StatementRow::id>},
     {"S.MON$ATTACHMENT_ID", number<StatementRow, &StatementRow::attachmentId>},
     {"S.MON$TRANSACTION_ID", number<StatementRow, &StatementRow::transactionId>},
     {"CAST(S.MON$TIMESTAMP AS VARCHAR(24))", time<StatementRow, &StatementRow::since>},
     {"S.MON$SQL_TEXT", wholeText<StatementRow, &StatementRow::sql>},
     {"R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS", number<StatementRow, &StatementRow::recordsFetched>},
     // 2: an open cursor waiting to be fetched from
     {"S.MON$STATE", is<StatementRow, &StatementRow::stalled, 2>}},
    "FROM MON$STATEMENTS S LEFT JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = S.MON$STAT_ID "
    "WHERE S.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND S.MON$STATE <> 0 "
    "ORDER BY S.MON$TIMESTAMP, S.MON$STATEMENT_ID"};
} // namespace

qint64 MonitorSnapshot::oldestActiveTransaction() const
{
    // 0 stands for none found, so with no transactions the result is 0; for example, ids 42, 17
    // and 30 give 17.
    qint64 oldest = 0;
    for (const Transaction &t : transactions)
        if (oldest == 0 || t.id < oldest)
            oldest = t.id;
    return oldest;
}

const MonitorSnapshot::Attachment *MonitorSnapshot::attachment(qint64 id) const
{
    // The pointer points into attachments and stays valid only while that vector is unchanged.
    for (const Attachment &a : attachments)
        if (a.id == id)
            return &a;
    return nullptr;
}

MonitorSnapshot MonitorSnapshot::read(Connection &connection)
{
    MonitorSnapshot s;
    // One transaction: the three tables are one snapshot of the engine.
    try {
        Query q(connection);
        open(q, QStringLiteral(
                    "SELECT CURRENT_CONNECTION, CAST(CURRENT_TIMESTAMP AS VARCHAR(24)) FROM RDB$DATABASE"));
        // The monitor's own id marks its attachment below, and the engine's time becomes taken,
        // against which text measures ages.
        s.ownAttachmentId = integer(q, 0, 0);
        s.taken = stamp(cell(q, 0, 1));
        q.close();

        s.attachments = readRows(q, kAttachments);
        for (Attachment &a : s.attachments)
            a.own = a.id == s.ownAttachmentId;
        s.transactions = readRows(q, kTransactions);
        s.statements = readRows(q, kStatements);
        // Committing ends the transaction, so the next read sees new contents instead of the same
        // snapshot.
        connection.transaction().commit();
    } catch (...) {
        connection.transaction().rollbackQuietly();
        throw;
    }
    return s;
}

void MonitorSnapshot::cancelStatement(Connection &connection, qint64 statementId)
{
    Query q(connection);
    q.setSql(QStringLiteral("DELETE FROM MON$STATEMENTS WHERE MON$STATEMENT_ID = :ID "
                            "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    q.setParam(QStringLiteral("ID"), QString::number(statementId));
    try {
        q.execSql();
        const qint64 n = q.affectedRecords();
        connection.transaction().commit();
        // The count is checked after the commit, so the throw for zero rows reaches the catch,
        // which then rolls back quietly.
        if (n == 0)
            throw Error(QStringLiteral("Příkaz už neběží."));
    } catch (...) {
        connection.transaction().rollbackQuietly();
        throw;
    }
}

void MonitorSnapshot::endAttachment(Connection &connection, qint64 attachmentId)
{
    Query q(connection);
    q.setSql(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    q.open();
    const qint64 own = q.text(0, 0).toLongLong();
    q.close();
    // Asking to end the monitor's own attachment gets its own message, and the reading transaction
    // is rolled back before the throw.
    if (attachmentId == own) {
        connection.transaction().rollbackQuietly();
        throw Error(QStringLiteral("Monitor nemůže odpojit své vlastní připojení."));
    }
    q.setSql(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
    q.setParam(QStringLiteral("ID"), QString::number(attachmentId));
    try {
        q.execSql();
        const qint64 n = q.affectedRecords();
        connection.transaction().commit();
        if (n == 0)
            throw Error(QStringLiteral("Připojení už neexistuje."));
    } catch (...) {
        connection.transaction().rollbackQuietly();
        throw;
    }
}

QString MonitorSnapshot::isolationText(int isolation)
{
    switch (isolation) {
    case 0:
        return QStringLiteral("snapshot table stability");
    case 1:
        return QStringLiteral("snapshot");
    case 2:
        return QStringLiteral("read committed (record version)");
    case 3:
        return QStringLiteral("read committed (no record version)");
    default:
        // Unknown codes are shown as the plain number.
        return QString::number(isolation);
    }
}

QString MonitorSnapshot::ageText(const QDateTime &since, const QDateTime &now)
{
    if (!since.isValid() || !now.isValid())
        return {};
    // A start later than now counts as 0 s. For example, 125 s gives "2 min 5 s" and 3725 s gives
    // "1 h 2 min".
    const qint64 s = std::max<qint64>(0, since.secsTo(now));
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60);
    if (s < 86400)
        return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(s % 3600 / 60);
    return QStringLiteral("%1 d %2 h").arg(s / 86400).arg(s % 86400 / 3600);
}

QString MonitorSnapshot::text() const
{
    const auto line = [](const QStringList &cells) {
        return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    const QString time = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QString out = QStringLiteral("Připojení\n");
    out += line({QStringLiteral("ID"), QStringLiteral("Uživatel"), QStringLiteral("Role"),
                 QStringLiteral("Adresa"), QStringLiteral("Program"), QStringLiteral("Od"),
                 QStringLiteral("Stav")});
    for (const Attachment &a : attachments)
        out += line({QString::number(a.id), a.user, a.role,
                     a.remoteAddress.isEmpty() ? QStringLiteral("(místní)") : a.remoteAddress, a.program,
                     a.since.toString(time),
                     a.own ? QStringLiteral("tento monitor")
                           : (a.active ? QStringLiteral("pracuje") : QStringLiteral("nečinné"))});
    const qint64 oldest = oldestActiveTransaction();
    out += QStringLiteral("\nTransakce\n");
    out += line({QStringLiteral("ID"), QStringLiteral("Připojení"), QStringLiteral("Izolace"),
                 QStringLiteral("Stáří"), QStringLiteral("Od"), QStringLiteral("Poznámka")});
    for (const Transaction &t : transactions)
        out += line({QString::number(t.id), QString::number(t.attachmentId), isolationText(t.isolation),
                     ageText(t.since, taken), t.since.toString(time),
                     t.id == oldest ? QStringLiteral("nejstarší aktivní") : QString()});
    out += QStringLiteral("\nPříkazy\n");
    out += line({QStringLiteral("ID"), QStringLiteral("Připojení"), QStringLiteral("Transakce"),
                 QStringLiteral("Běží"), QStringLiteral("Načteno záznamů"), QStringLiteral("SQL")});
    for (const Statement &st : statements) {
        // simplified collapses line breaks and runs of spaces, so each statement stays on one
        // tab-separated line.
        QString sql = st.sql.simplified();
        out +=
            line({QString::number(st.id), QString::number(st.attachmentId), QString::number(st.transactionId),
                  ageText(st.since, taken), QString::number(st.recordsFetched), sql});
    }
    return out;
}
