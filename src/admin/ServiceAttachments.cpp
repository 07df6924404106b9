/*
 * Finds and ends the attachments a service action makes, through the caller's own connection.
 * noteBefore() records the highest attachment id in MON$ATTACHMENTS. noteStarted() or end() then
 * list the attachments above that id that were made by the same user, through no network protocol,
 * and that are not the caller's own. end() deletes each listed row, which ends that attachment.
 * Every step commits afterwards so that the next query reads a fresh snapshot of the monitoring
 * tables, and noteBefore() must run before the action starts.
 */
#include "admin/ServiceAttachments.h"

#include "database/Connection.h"
#include "database/Query.h"
#include "database/Transaction.h"

ServiceAttachments::ServiceAttachments(Connection &connection) : m_connection(connection) {}

void ServiceAttachments::noteBefore()
{
    Query q(m_connection);
    q.setSql(QStringLiteral("SELECT MAX(MON$ATTACHMENT_ID) FROM MON$ATTACHMENTS"));
    q.open();
    // An empty result or a NULL maximum gives 0, so every attachment counts as made later. With a
    // maximum of 41, only ids from 42 up belong to the action.
    m_lastBefore = q.recordCount() > 0 && !q.isNull(0, 0) ? q.text(0, 0).toLongLong() : 0;
    q.close();
    // The monitoring tables keep their snapshot until the transaction ends.
    m_connection.transaction().commit();
}

QList<qint64> ServiceAttachments::actionAttachments()
{
    Query q(m_connection);
    q.setSql(QStringLiteral("SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID > :LAST "
                            "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0 "
                            "AND MON$REMOTE_PROTOCOL IS NULL AND MON$USER = CURRENT_USER"));
    // The id is bound as text because the query layer takes parameters as strings.
    q.setParam(QStringLiteral("LAST"), QString::number(m_lastBefore));
    q.open();
    QList<qint64> ids;
    for (int r = 0; r < q.recordCount(); ++r)
        ids << q.text(r, 0).toLongLong();
    q.close();
    m_connection.transaction().commit();
    return ids;
}

void ServiceAttachments::noteStarted()
{
    m_started = actionAttachments();
}

int ServiceAttachments::end()
{
    // When nothing was seen at the start, the list is read again now and may include attachments
    // made since then.
    const QList<qint64> ids = m_started.isEmpty() ? actionAttachments() : m_started;
    int ended = 0;
    for (const qint64 id : ids) {
        Query q(m_connection);
        q.setSql(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
        q.setParam(QStringLiteral("ID"), QString::number(id));
        q.execSql();
        // A row already gone affects no records, and a negative count is clamped to 0, so only
        // rows actually deleted are counted.
        ended += int(qMax<qint64>(0, q.affectedRecords()));
    }
    // One commit after the loop ends the transaction that holds all the deletions.
    m_connection.transaction().commit();
    return ended;
}
