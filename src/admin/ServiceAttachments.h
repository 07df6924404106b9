#pragma once

#include <QList>

class Connection;

// The attachments a service action makes to its database (gbak's, the sweep's, the validation's),
// found from an attachment of our own in MON$ATTACHMENTS so that a running action can be ended:
// the services of Firebird 3 have no call that stops one, and detaching leaves it running. An
// action's attachment is one made after noteBefore() by the same user inside the engine (no
// network protocol): a client's attachment over the network is never taken for one.
class ServiceAttachments
{
public:
    // connection: open on the action's database, for as long as this object lives.
    explicit ServiceAttachments(Connection &connection);

    // Before the action starts.
    void noteBefore();
    // Once the action has started (it attaches before its start returns): remembers its attachments.
    void noteStarted();
    // Ends the action's attachments, found again when none were seen at the start; the action then
    // fails with the engine's "connection shutdown". Returns how many were ended.
    int end();

private:
    QList<qint64> actionAttachments();

    Connection &m_connection;
    qint64 m_lastBefore = 0;
    QList<qint64> m_started;
};
