#include "database/Transaction.h"

#include <QByteArray>

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/FbStatus.h"

namespace {
// Never waiting for a lock: a workbench reports a conflict at once instead of hanging on it.
QByteArray parameterBlock(Transaction::Isolation isolation)
{
    QByteArray tpb;
    tpb += char(isc_tpb_version3);
    tpb += char(isc_tpb_write);
    switch (isolation) {
    case Transaction::Isolation::Snapshot:
        tpb += char(isc_tpb_concurrency);
        break;
    case Transaction::Isolation::ReadCommitted:
        tpb += char(isc_tpb_read_committed);
        tpb += char(isc_tpb_rec_version);
        break;
    }
    tpb += char(isc_tpb_nowait);
    return tpb;
}
} // namespace

Transaction::Transaction(Connection &connection) : m_connection(connection) {}

Transaction::~Transaction()
{
    rollbackQuietly();
}

void Transaction::rollbackQuietly() noexcept
{
    if (!m_handle)
        return;
    try {
        FbStatus st;
        m_handle->rollback(&st);
        if (st.failed())
            m_handle->release();
    } catch (...) {
    }
    m_handle = nullptr;
}

void Transaction::start()
{
    if (m_handle)
        return;
    if (!m_connection.attachment())
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    const QByteArray tpb = parameterBlock(m_isolation);
    FbStatus st;
    Firebird::ITransaction *t = m_connection.attachment()->startTransaction(
        &st, unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData()));
    st.check();
    m_handle = t;
}

void Transaction::commit()
{
    if (!m_handle)
        return;
    FbStatus st;
    m_handle->commit(&st);
    st.check(); // a failed commit keeps the transaction, so the caller can roll back
    m_handle = nullptr;
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    FbStatus st;
    m_handle->rollback(&st);
    if (st.failed()) {
        m_handle->release();
        m_handle = nullptr;
        st.raise();
    }
    m_handle = nullptr;
}

Firebird::ITransaction *Transaction::handle()
{
    start();
    return m_handle;
}
