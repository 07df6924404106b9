#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class Connection;

// Who is attached to a database and what they run, read from the MON$ tables in one transaction
// (the engine takes one snapshot of them per transaction). Only the user's own attachments are
// visible unless the user is the administrator or the database's owner.
struct MonitorSnapshot
{
    struct Attachment
    {
        qint64 id = 0;
        QString user;
        QString role;
        QString protocol;      // "TCPv4", empty for the embedded engine
        QString remoteAddress; // the client's address on a server
        QString program;       // the client's program, where it tells
        qint64 processId = 0;
        QString charSet;
        QDateTime since;
        bool active = false; // running a statement
        bool own = false;    // the monitor's own attachment
    };
    struct Transaction
    {
        qint64 id = 0;
        qint64 attachmentId = 0;
        QDateTime since;
        int isolation = 0; // MON$ISOLATION_MODE
        bool readOnly = false;
        bool autoCommit = false;
        int lockTimeout = -1; // seconds; -1 waits for ever, 0 does not wait
        bool active = false;
    };
    struct Statement
    {
        qint64 id = 0;
        qint64 attachmentId = 0;
        qint64 transactionId = 0;
        QDateTime since;
        QString sql;
        qint64 recordsFetched = 0; // read sequentially and through indexes
        bool stalled = false;      // an open cursor waiting to be fetched from
    };

    QDateTime taken; // the server's time of the snapshot
    qint64 ownAttachmentId = 0;
    QVector<Attachment> attachments;   // the users' attachments, the engine's own left out
    QVector<Transaction> transactions; // of other attachments
    QVector<Statement> statements;     // running or stalled, of other attachments

    // The oldest transaction still open (the one that holds garbage collection back), 0 for none.
    qint64 oldestActiveTransaction() const;
    const Attachment *attachment(qint64 id) const;

    // Reads the snapshot on the connection (open, used for nothing else meanwhile) and commits.
    static MonitorSnapshot read(Connection &connection);

    // Stops a running statement of another attachment: it fails with the engine's "operation was
    // cancelled" and its attachment stays usable. Throws Error when the statement has ended.
    static void cancelStatement(Connection &connection, qint64 statementId);
    // Ends another attachment: its work is rolled back. Refuses the connection's own attachment.
    static void endAttachment(Connection &connection, qint64 attachmentId);

    // Czech names of the values.
    static QString isolationText(int isolation);
    // "12 s", "5 min 3 s", "2 h 4 min".
    static QString ageText(const QDateTime &since, const QDateTime &now);

    // The three tables as text for velurion-cli monitor.
    QString text() const;
};
