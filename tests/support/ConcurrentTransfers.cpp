/*
 * Creates the UCET table and drives a background writer: the constructor starts a thread that
 * moves 7 between rows and commits each move until the destructor sets m_stop and joins; committed
 * transfers and a failure flag are shared through atomics for waitFor and error to read.
 */
#include "support/ConcurrentTransfers.h"

#include <chrono>
#include <random>

#include "database/Connection.h"
#include "database/Error.h"
#include "database/Query.h"
#include "database/Transaction.h"

namespace TestSupport {

void ConcurrentTransfers::createAccounts(const ServerLogin &login, int accounts, int balance)
{
    Connection c;
    login.applyTo(c);
    c.open();
    // Each statement is committed on its own: the table first, then an EXECUTE BLOCK that inserts
    // IDs 1 to accounts, each with the balance.
    for (const QString &sql :
         {QStringLiteral("CREATE TABLE UCET (ID INTEGER NOT NULL PRIMARY KEY, ZUSTATEK INTEGER NOT NULL)"),
          QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                         "INSERT INTO UCET VALUES (:I, %2); I = I + 1; END END")
              .arg(accounts)
              .arg(balance)}) {
        Query q(c);
        q.setSql(sql);
        q.execSql();
        c.transaction().commit();
    }
}

// m_thread is the last member, so the atomics and m_error exist before run starts on it; login is
// copied into the lambda because the thread outlives the caller's reference.
ConcurrentTransfers::ConcurrentTransfers(const ServerLogin &login, int accounts)
    : m_thread([this, login, accounts] { run(login, accounts); })
{
}

ConcurrentTransfers::~ConcurrentTransfers()
{
    m_stop = true;
    m_thread.join();
}

bool ConcurrentTransfers::waitFor(long long n) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 5 ms for at most 60 s and stops early once the writer failed.
    while (m_committed.load() < n && !m_failed.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return m_committed.load() >= n;
}

QString ConcurrentTransfers::error() const
{
    // m_error is set before m_failed, so once the flag reads true the text is complete.
    return m_failed.load() ? m_error : QString();
}

void ConcurrentTransfers::run(ServerLogin login, int accounts)
{
    try {
        Connection c;
        login.applyTo(c);
        c.open();
        // A fixed seed, so each run draws the same sequence of rows.
        std::mt19937 random(20240305);
        std::uniform_int_distribution<int> account(1, accounts);
        while (!m_stop.load()) {
            // From a row near the end to one near the start: a reader that walks the table in
            // order and sees the commit between the two rows counts the amount twice or never.
            const int from = accounts - account(random) / 4;
            const int to = account(random) / 4 + 1;
            Query q(c);
            q.setSql(QStringLiteral("EXECUTE BLOCK AS BEGIN "
                                    "UPDATE UCET SET ZUSTATEK = ZUSTATEK - 7 WHERE ID = %1; "
                                    "UPDATE UCET SET ZUSTATEK = ZUSTATEK + 7 WHERE ID = %2; END")
                         .arg(from)
                         .arg(to));
            q.execSql();
            c.transaction().commit();
            ++m_committed;
        }
    } catch (...) {
        m_error = currentErrorMessage();
        m_failed = true;
    }
}

} // namespace TestSupport
