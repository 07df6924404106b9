#include "database/Connection.h"

#include "database/DatabaseError.h"
#include "database/FbStatus.h"
#include "database/Query.h"
#include "database/Transaction.h"

Connection::Connection() : m_transaction(std::make_unique<Transaction>(*this)) {}

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
    }
    // Queries outliving the connection must not reach back into it.
    m_queries.clear();
}

bool Connection::isOpen() const
{
    return m_attachment != nullptr;
}

QByteArray Connection::buildDpb(bool create) const
{
    FbStatus st;
    struct Dispose
    {
        void operator()(Firebird::IXpbBuilder *b) const { b->dispose(); }
    };
    std::unique_ptr<Firebird::IXpbBuilder, Dispose> dpb(
        FbClient::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
    st.check();
    if (!m_userName.isEmpty()) {
        dpb->insertString(&st, isc_dpb_user_name, m_userName.toUtf8().constData());
        st.check();
    }
    if (!m_password.isEmpty()) {
        dpb->insertString(&st, isc_dpb_password, m_password.toUtf8().constData());
        st.check();
    }
    dpb->insertString(&st, isc_dpb_lc_ctype,
                      (m_charSet.isEmpty() ? QStringLiteral("UTF8") : m_charSet).toUtf8().constData());
    st.check();
    dpb->insertInt(&st, isc_dpb_utf8_filename, 1);
    st.check();
    if (!m_role.isEmpty()) {
        dpb->insertString(&st, isc_dpb_sql_role_name, m_role.toUtf8().constData());
        st.check();
    }
    if (m_wireCompression) {
        dpb->insertString(&st, isc_dpb_config, "WireCompression=true");
        st.check();
    }
    if (m_connectTimeout > 0) {
        dpb->insertInt(&st, isc_dpb_connect_timeout, m_connectTimeout);
        st.check();
    }
    if (create) {
        dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
        st.check();
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        st.check();
    }
    const unsigned len = dpb->getBufferLength(&st);
    st.check();
    const unsigned char *buf = dpb->getBuffer(&st);
    st.check();
    return QByteArray(reinterpret_cast<const char *>(buf), int(len));
}

void Connection::open()
{
    if (m_attachment)
        close();
    const QByteArray dpb = buildDpb(false);
    FbStatus st;
    Firebird::IAttachment *att =
        FbClient::provider()->attachDatabase(&st, m_databaseName.toUtf8().constData(), unsigned(dpb.size()),
                                             reinterpret_cast<const unsigned char *>(dpb.constData()));
    st.check();
    m_attachment = att;
}

void Connection::close()
{
    for (Query *q : QList<Query *>(m_queries))
        q->close();
    if (!m_attachment)
        return;
    try {
        if (m_transaction->isActive())
            m_transaction->rollback();
    } catch (...) {
        // The attachment goes away below anyway.
    }
    FbStatus st;
    m_attachment->detach(&st);
    if (st.failed())
        m_attachment->release();
    m_attachment = nullptr;
}

void Connection::createDatabase()
{
    if (m_attachment)
        close();
    const QByteArray dpb = buildDpb(true);
    FbStatus st;
    Firebird::IAttachment *att =
        FbClient::provider()->createDatabase(&st, m_databaseName.toUtf8().constData(), unsigned(dpb.size()),
                                             reinterpret_cast<const unsigned char *>(dpb.constData()));
    st.check();
    FbStatus st2;
    att->detach(&st2);
    if (st2.failed()) {
        att->release();
        st2.raise();
    }
}

QStringList Connection::tableNames()
{
    Query q(*this);
    q.setSql(QStringLiteral("select rdb$relation_name from rdb$relations "
                            "where coalesce(rdb$system_flag, 0) = 0 order by rdb$relation_name"));
    q.open();
    QStringList names;
    names.reserve(q.recordCount());
    for (int row = 0; row < q.recordCount(); ++row)
        names << q.text(row, 0).trimmed();
    q.close();
    return names;
}

void Connection::registerQuery(Query *query)
{
    m_queries.append(query);
}

void Connection::unregisterQuery(Query *query)
{
    m_queries.removeAll(query);
}
