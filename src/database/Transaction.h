#pragma once

namespace Firebird {
class ITransaction;
}
class Connection;

// The connection's transaction: started on demand by the queries, ended by commit or rollback.
class Transaction
{
public:
    // How the transaction sees the work of others.
    enum class Isolation {
        Snapshot,     // one picture of the database as it was when the transaction started (isql's)
        ReadCommitted // each statement sees what others committed before it (record versions)
    };

    explicit Transaction(Connection &connection);
    ~Transaction(); // rolls back when still active; never throws
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Taken by the next start; a running transaction keeps its own.
    void setIsolation(Isolation isolation) { m_isolation = isolation; }
    Isolation isolation() const { return m_isolation; }

    void start();
    void commit();
    void rollback();
    // After an error: rolls back and lets a failure pass, the first error being the one to report;
    // the transaction is gone either way.
    void rollbackQuietly() noexcept;
    bool isActive() const { return m_handle != nullptr; }

    // Starts the transaction when needed and returns its handle.
    Firebird::ITransaction *handle();

private:
    Connection &m_connection;
    Isolation m_isolation = Isolation::Snapshot;
    Firebird::ITransaction *m_handle = nullptr;
};
