/*
 * Owns the connection's single transaction handle. It begins from the stored settings or from a
 * stored SET TRANSACTION statement, and it ends by commit, rollback, rollbackQuietly or the
 * destructor. Every start and end passes through started and ended, which keep the handle, the
 * open flag, the start time and the serial number in step. handle() starts a transaction on
 * demand, so callers need not call start first.
 */
#include "database/Transaction.h"

#include <QByteArray>

#include "database/CharacterSet.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/FbStatus.h"

Transaction::Transaction(Connection &connection) : m_connection(connection) {}

Transaction::~Transaction()
{
    rollbackQuietly();
}

void Transaction::started(Firebird::ITransaction *handle)
{
    m_handle = handle;
    // The start time and serial are stored before m_open becomes true, so a thread that sees the
    // transaction open also reads its start time.
    m_startedMs = QDateTime::currentMSecsSinceEpoch();
    ++m_serial;
    m_open = true;
}

void Transaction::ended()
{
    m_handle = nullptr;
    m_open = false;
}

QDateTime Transaction::startedAt() const
{
    return m_open.load() ? QDateTime::fromMSecsSinceEpoch(m_startedMs.load()) : QDateTime();
}

void Transaction::rollbackQuietly() noexcept
{
    if (!m_handle)
        return;
    try {
        FbStatus st;
        m_handle->rollback(&st);
        // After a failed rollback the handle is released rather than kept, the error is dropped,
        // and the object ends inactive either way.
        if (st.failed())
            m_handle->release();
    } catch (...) {
    }
    ended();
}

void Transaction::start()
{
    if (m_handle)
        return;
    if (!m_connection.attachment())
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    // A stored start statement takes precedence over the settings.
    if (!m_startStatement.isEmpty()) {
        startWith(m_startStatement);
        return;
    }
    const QByteArray tpb = m_settings.parameterBlock();
    FbStatus st;
    Firebird::ITransaction *t = m_connection.attachment()->startTransaction(
        &st, unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData()));
    st.check();
    started(t);
    // Recorded only here. startWith clears it because the statement's own settings are not known.
    m_activeSettings = m_settings;
}

void Transaction::startWith(const QString &setTransaction)
{
    if (m_handle)
        throw DatabaseError(QStringLiteral("Transakce už je zahájena."));
    if (!m_connection.attachment())
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    const QByteArray sql = CharacterSet::ofStatements(m_connection.charSet()).encode(setTransaction);
    FbStatus st;
    // The engine answers SET TRANSACTION with the transaction it started.
    Firebird::ITransaction *t = m_connection.attachment()->execute(&st, nullptr, 0, sql.constData(), 3,
                                                                   nullptr, nullptr, nullptr, nullptr);
    st.check();
    if (!t)
        throw DatabaseError(QStringLiteral("Příkaz nezahájil transakci: ") + setTransaction);
    started(t);
    m_activeSettings.reset();
}

void Transaction::commit()
{
    if (!m_handle)
        return;
    FbStatus st;
    m_handle->commit(&st);
    st.check(); // a failed commit keeps the transaction, so the caller can roll back
    ended();
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    FbStatus st;
    m_handle->rollback(&st);
    // The handle is released and cleared before the error is raised, so a failed rollback still
    // leaves no transaction active.
    if (st.failed()) {
        m_handle->release();
        ended();
        st.raise();
    }
    ended();
}

Firebird::ITransaction *Transaction::handle()
{
    start();
    return m_handle;
}
