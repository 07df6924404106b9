#pragma once

#include "database/ServerLogin.h"

#include <QString>
#include <atomic>
#include <thread>

namespace TestSupport {

// Another program at work on the same database while a test reads it: on a connection of its own,
// it moves amounts between two rows of the table UCET (ID, ZUSTATEK) and commits each transfer,
// so the sum of ZUSTATEK stays the same in every committed state. Stops when destroyed.
class ConcurrentTransfers
{
public:
    // The table of `accounts` rows with `balance` each, made on a connection of its own.
    static void createAccounts(const ServerLogin &login, int accounts, int balance);

    ConcurrentTransfers(const ServerLogin &login, int accounts);
    ~ConcurrentTransfers();
    ConcurrentTransfers(const ConcurrentTransfers &) = delete;
    ConcurrentTransfers &operator=(const ConcurrentTransfers &) = delete;

    // Transfers committed so far.
    long long committed() const { return m_committed.load(); }
    // Waits until at least n transfers have been committed (or the writer failed); false on failure.
    bool waitFor(long long n) const;
    // The writer's error, empty while it works.
    QString error() const;

private:
    void run(ServerLogin login, int accounts);

    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_committed{0};
    std::atomic<bool> m_failed{false};
    QString m_error;
    std::thread m_thread;
};

} // namespace TestSupport
