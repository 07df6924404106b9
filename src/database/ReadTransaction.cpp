/*
 * Borrows the connection's active transaction when there is one. Otherwise it starts its own
 * read-only, read-committed, no-wait transaction, and only that one is rolled back on destruction.
 */
#include "database/ReadTransaction.h"

#include "database/Connection.h"
#include "database/Transaction.h"

ReadTransaction::ReadTransaction(Connection &connection)
{
    Transaction &own = connection.transaction();
    if (own.isActive()) {
        m_handle = own.handle();
        return;
    }
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
    FbStatus st;
    m_own.reset(connection.attachment()->startTransaction(&st, sizeof tpb, tpb));
    st.check();
    m_handle = m_own.get();
}

ReadTransaction::~ReadTransaction()
{
    if (!m_own)
        return;
    FbStatus st;
    m_own->rollback(&st);
    // The handle is released from m_own only after a successful rollback.
    if (!st.failed())
        m_own.take();
}
