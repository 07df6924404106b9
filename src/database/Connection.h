#pragma once

#include "database/ConnectionUser.h"

#include <QList>
#include <QString>
#include <memory>

class Transaction;

namespace Firebird {
class IAttachment;
}

// One attachment to a database: a file through the embedded engine, or "host:path" on a server.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setDatabaseName(const QString &name) { m_databaseName = name; }
    QString databaseName() const { return m_databaseName; }
    void setUserName(const QString &user) { m_userName = user; }
    QString userName() const { return m_userName; }
    void setPassword(const QString &password) { m_password = password; }
    // For the engine's services, which take the same login; never shown or logged.
    QString password() const { return m_password; }
    void setCharSet(const QString &charSet) { m_charSet = charSet; }
    QString charSet() const { return m_charSet; }
    // Used only where not empty.
    void setRole(const QString &role) { m_role = role; }
    QString role() const { return m_role; }
    // Compressed traffic with a server; ignored by the embedded engine.
    void setWireCompression(bool on) { m_wireCompression = on; }
    bool wireCompression() const { return m_wireCompression; }
    // Seconds to reach a server; 0 leaves the client's own setting.
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    int connectTimeout() const { return m_connectTimeout; }

    // The database, login and options of another connection, for an attachment of one's own.
    void copySettingsFrom(const Connection &other);
    // Closes this connection and takes over the open attachment of another one (made on another
    // thread, say) with its settings; the other is left closed. It must have no active transaction.
    void takeAttachment(Connection &other);

    // Character set UTF8, no role, no compression, the client's own time limit: a local file after a
    // server.
    void resetLoginOptions();

    // Throws DatabaseError with the engine's message, or ours for a character set the program
    // cannot convert (CharacterSet::isConvertible) or does not know.
    void open();
    // Closes every open query (every registered user) and rolls back an active transaction first.
    void close();
    bool isOpen() const;
    // The file the engine opened, as its machine names it (after aliases); empty when closed or
    // when the engine does not say.
    QString databaseFile() const { return m_databaseFile; }

    // Creates the database file (default character set UTF8) and leaves it detached.
    void createDatabase();

    Transaction &transaction() { return *m_transaction; }

    // The engine's page counters of this attachment, read before and after a statement.
    struct Counters
    {
        qint64 reads = 0;
        qint64 writes = 0;
        qint64 fetches = 0;
        qint64 marks = 0;
    };
    Counters counters();

    // Asks the engine to stop the operation running on this attachment, from any thread: the call
    // that runs fails with the engine's "cancelled" error. Does nothing when none runs; never throws.
    void cancelOperation();
    // Forgets a cancel that reached the attachment after the operation it was meant for had ended:
    // the engine would otherwise fail the next call with it. Call on the thread that runs the
    // statements, between two of them; never throws.
    void clearPendingCancel();

    Firebird::IAttachment *attachment() const { return m_attachment; }

    // A user registers for its lifetime, so that closing the connection closes it first.
    void addUser(ConnectionUser *user);
    void removeUser(ConnectionUser *user);

private:
    QByteArray buildDpb(bool create) const;
    Firebird::IAttachment *attach(bool create) const;

    QString m_databaseName;
    QString m_userName;
    QString m_password;
    QString m_charSet;
    QString m_role;
    bool m_wireCompression = false;
    int m_connectTimeout = 0;
    Firebird::IAttachment *m_attachment = nullptr;
    QString m_databaseFile;
    QString m_protectedFile; // registered in OpenDatabases while open
    std::unique_ptr<Transaction> m_transaction;
    QList<ConnectionUser *> m_users;
};
