#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class Transaction;
class Query;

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

    // Throws DatabaseError with the engine's message.
    void open();
    // Closes every open query and rolls back an active transaction first.
    void close();
    bool isOpen() const;

    // Creates the database file (default character set UTF8) and leaves it detached.
    void createDatabase();

    // User relations (views included): system flag 0 or null, ordered by name, trimmed.
    QStringList tableNames();

    Transaction &transaction() { return *m_transaction; }

    Firebird::IAttachment *attachment() const { return m_attachment; }

private:
    friend class Query;
    void registerQuery(Query *query);
    void unregisterQuery(Query *query);
    QByteArray buildDpb(bool create) const;

    QString m_databaseName;
    QString m_userName;
    QString m_password;
    QString m_charSet;
    QString m_role;
    bool m_wireCompression = false;
    int m_connectTimeout = 0;
    Firebird::IAttachment *m_attachment = nullptr;
    std::unique_ptr<Transaction> m_transaction;
    QList<Query *> m_queries;
};
