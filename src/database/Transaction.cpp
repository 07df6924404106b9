#include "database/Transaction.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/FbStatus.h"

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
    // Read committed and no waiting: a workbench sees what others committed and never hangs on a lock.
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
    FbStatus st;
    Firebird::ITransaction *t = m_connection.attachment()->startTransaction(&st, sizeof tpb, tpb);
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
