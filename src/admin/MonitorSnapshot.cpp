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
    return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString cell(const Query &q, int row, int col)
{
    return q.isNull(row, col) ? QString() : q.text(row, col).trimmed();
}

qint64 integer(const Query &q, int row, int col)
{
    return q.isNull(row, col) ? 0 : q.text(row, col).toLongLong();
}

void open(Query &q, const QString &sql)
{
    q.setSql(sql);
    q.open();
}
} // namespace

qint64 MonitorSnapshot::oldestActiveTransaction() const
{
    qint64 oldest = 0;
    for (const Transaction &t : transactions)
        if (oldest == 0 || t.id < oldest)
            oldest = t.id;
    return oldest;
}

const MonitorSnapshot::Attachment *MonitorSnapshot::attachment(qint64 id) const
{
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
        s.ownAttachmentId = integer(q, 0, 0);
        s.taken = stamp(cell(q, 0, 1));
        q.close();

        open(q, QStringLiteral(
                    "SELECT A.MON$ATTACHMENT_ID, A.MON$USER, A.MON$ROLE, A.MON$REMOTE_PROTOCOL, "
                    "A.MON$REMOTE_ADDRESS, A.MON$REMOTE_PROCESS, A.MON$REMOTE_PID, C.RDB$CHARACTER_SET_NAME, "
                    "CAST(A.MON$TIMESTAMP AS VARCHAR(24)), A.MON$STATE "
                    "FROM MON$ATTACHMENTS A LEFT JOIN RDB$CHARACTER_SETS C "
                    "ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID "
                    "WHERE A.MON$SYSTEM_FLAG = 0 ORDER BY A.MON$ATTACHMENT_ID"));
        for (int r = 0; r < q.recordCount(); ++r) {
            Attachment a;
            a.id = integer(q, r, 0);
            a.user = cell(q, r, 1);
            a.role = cell(q, r, 2);
            a.protocol = cell(q, r, 3);
            a.remoteAddress = cell(q, r, 4);
            a.program = cell(q, r, 5);
            a.processId = integer(q, r, 6);
            a.charSet = cell(q, r, 7);
            a.since = stamp(cell(q, r, 8));
            a.active = integer(q, r, 9) == 1;
            a.own = a.id == s.ownAttachmentId;
            s.attachments.append(a);
        }
        q.close();

        open(q, QStringLiteral(
                    "SELECT MON$TRANSACTION_ID, MON$ATTACHMENT_ID, CAST(MON$TIMESTAMP AS VARCHAR(24)), "
                    "MON$ISOLATION_MODE, MON$READ_ONLY, MON$AUTO_COMMIT, MON$LOCK_TIMEOUT, MON$STATE "
                    "FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                    "ORDER BY MON$TRANSACTION_ID"));
        for (int r = 0; r < q.recordCount(); ++r) {
            Transaction t;
            t.id = integer(q, r, 0);
            t.attachmentId = integer(q, r, 1);
            t.since = stamp(cell(q, r, 2));
            t.isolation = int(integer(q, r, 3));
            t.readOnly = integer(q, r, 4) == 1;
            t.autoCommit = integer(q, r, 5) == 1;
            t.lockTimeout = int(integer(q, r, 6));
            t.active = integer(q, r, 7) == 1;
            s.transactions.append(t);
        }
        q.close();

        open(q, QStringLiteral(
                    "SELECT S.MON$STATEMENT_ID, S.MON$ATTACHMENT_ID, S.MON$TRANSACTION_ID, "
                    "CAST(S.MON$TIMESTAMP AS VARCHAR(24)), S.MON$SQL_TEXT, "
                    "R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS, S.MON$STATE "
                    "FROM MON$STATEMENTS S LEFT JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = S.MON$STAT_ID "
                    "WHERE S.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND S.MON$STATE <> 0 "
                    "ORDER BY S.MON$TIMESTAMP, S.MON$STATEMENT_ID"));
        for (int r = 0; r < q.recordCount(); ++r) {
            Statement st;
            st.id = integer(q, r, 0);
            st.attachmentId = integer(q, r, 1);
            st.transactionId = integer(q, r, 2);
            st.since = stamp(cell(q, r, 3));
            st.sql = q.isNull(r, 4) ? QString() : q.text(r, 4);
            st.recordsFetched = integer(q, r, 5);
            st.stalled = integer(q, r, 6) == 2;
            s.statements.append(st);
        }
        q.close();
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
        return QString::number(isolation);
    }
}

QString MonitorSnapshot::ageText(const QDateTime &since, const QDateTime &now)
{
    if (!since.isValid() || !now.isValid())
        return {};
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
        QString sql = st.sql.simplified();
        out +=
            line({QString::number(st.id), QString::number(st.attachmentId), QString::number(st.transactionId),
                  ageText(st.since, taken), QString::number(st.recordsFetched), sql});
    }
    return out;
}
