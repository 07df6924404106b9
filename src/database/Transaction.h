#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <optional>

#include "database/TransactionSettings.h"

namespace Firebird {
class ITransaction;
}
class Connection;

// The connection's transaction: started on demand by the queries, ended by commit or rollback.
// Whether one is open, since when and which one it is can be asked from any thread; everything
// else belongs to the thread that runs the statements.
class Transaction
{
public:
    using Isolation = TransactionSettings::Isolation;

    explicit Transaction(Connection &connection);
    ~Transaction(); // rolls back when still active; never throws
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Taken by the next start; a running transaction keeps its own.
    void setSettings(const TransactionSettings &settings) { m_settings = settings; }
    const TransactionSettings &settings() const { return m_settings; }
    void setIsolation(Isolation isolation) { m_settings.isolation = isolation; }
    Isolation isolation() const { return m_settings.isolation; }
    // A SET TRANSACTION statement the next starts run instead of the settings (isql's
    // KEEP_TRAN_PARAMS); empty for the settings.
    void setStartStatement(const QString &setTransaction) { m_startStatement = setTransaction; }
    QString startStatement() const { return m_startStatement; }

    void start();
    // Starts a transaction with a SET TRANSACTION statement; one must not be active.
    void startWith(const QString &setTransaction);
    void commit();
    void rollback();
    // After an error: rolls back and lets a failure pass, the first error being the one to report;
    // the transaction is gone either way.
    void rollbackQuietly() noexcept;
    bool isActive() const { return m_handle != nullptr; }
    // The settings the open transaction started with; nothing when none is open or a SET
    // TRANSACTION statement started it.
    std::optional<TransactionSettings> activeSettings() const
    {
        return m_handle ? m_activeSettings : std::nullopt;
    }

    // From any thread: whether a transaction is open, when it started, and a number that changes
    // with every transaction started (0 before the first).
    bool isOpen() const { return m_open.load(); }
    QDateTime startedAt() const;
    quint64 serial() const { return m_serial.load(); }

    // Starts the transaction when needed and returns its handle.
    Firebird::ITransaction *handle();

private:
    void started(Firebird::ITransaction *handle);
    void ended();

    Connection &m_connection;
    TransactionSettings m_settings = TransactionSettings::statements();
    QString m_startStatement;
    std::optional<TransactionSettings> m_activeSettings;
    Firebird::ITransaction *m_handle = nullptr;
    std::atomic<bool> m_open{false};
    std::atomic<qint64> m_startedMs{0};
    std::atomic<quint64> m_serial{0};
};
