#include "database/Connection.h"

#include "database/DatabaseError.h"
#include "database/FbStatus.h"
#include "database/Transaction.h"

Connection::Connection() : m_transaction(std::make_unique<Transaction>(*this)) {}

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
    }
    // Queries outliving the connection must not reach back into it.
    m_users.clear();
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

Firebird::IAttachment *Connection::attach(bool create) const
{
    const QByteArray dpb = buildDpb(create);
    const QByteArray name = m_databaseName.toUtf8();
    const auto *items = reinterpret_cast<const unsigned char *>(dpb.constData());
    Firebird::IProvider *provider = FbClient::provider();
    FbStatus st;
    Firebird::IAttachment *att =
        create ? provider->createDatabase(&st, name.constData(), unsigned(dpb.size()), items)
               : provider->attachDatabase(&st, name.constData(), unsigned(dpb.size()), items);
    st.check();
    return att;
}

void Connection::open()
{
    if (m_attachment)
        close();
    m_attachment = attach(false);
}

void Connection::close()
{
    for (ConnectionUser *user : QList<ConnectionUser *>(m_users))
        user->connectionClosing();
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
    Firebird::IAttachment *att = attach(true);
    FbStatus st;
    att->detach(&st);
    if (st.failed()) {
        att->release();
        st.raise();
    }
}

void Connection::addUser(ConnectionUser *user)
{
    m_users.append(user);
}

void Connection::removeUser(ConnectionUser *user)
{
    m_users.removeAll(user);
}
