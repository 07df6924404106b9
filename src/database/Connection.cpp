#include "database/Connection.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <QFile>

#ifdef Q_OS_UNIX
#include <csignal>
#include <pthread.h>
#endif

#include "database/CharacterSet.h"
#include "database/DatabaseAddress.h"
#include "database/DatabaseError.h"
#include "database/FbStatus.h"
#include "database/FileIdentity.h"
#include "database/OpenDatabases.h"
#include "database/Transaction.h"

namespace {
// An attachment being made on a thread of its own (see Connection::attach).
struct PendingAttach
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;  // guarded by mutex
    bool abandoned = false; // guarded by mutex: the caller gave up waiting
    Firebird::IAttachment *attachment = nullptr;
    std::exception_ptr error;
};

#ifdef Q_OS_UNIX
// A signal whose handler does nothing: it only makes a blocking call of the thread it is sent to
// (the system's connect) return, so the client gives up on a server that never answered. Without
// it the thread would hold the client library, and with it the process's exit, for minutes.
const int kWakeSignal = SIGRTMIN + 5;

void ignoreWake(int) {}

void interruptWait(pthread_t thread)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action
        {
        };
        action.sa_handler = ignoreWake;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the call fails with EINTR instead of going on
        sigaction(kWakeSignal, &action, nullptr);
    });
    pthread_kill(thread, kWakeSignal);
}
#else
template <typename Handle> void interruptWait(Handle)
{
    // Windows has no such signal; the thread ends when the system gives up on the server.
}
#endif

bool isServerName(const QString &name)
{
    try {
        return DatabaseAddress::parse(name).isServer();
    } catch (const Error &) {
        return false;
    }
}
// The file the engine opened for the attachment (after aliases, as its machine names it), from the
// attachment's own description; empty when it does not say.
QString engineFileName(Firebird::IAttachment *attachment)
{
    static const unsigned char items[] = {isc_info_db_id, isc_info_end};
    unsigned char buffer[1024];
    FbStatus st;
    attachment->getInfo(&st, sizeof items, items, sizeof buffer, buffer);
    if (st.failed() || buffer[0] != isc_info_db_id)
        return QString();
    // The item's two-byte length, a count of strings, then each as a length byte and its bytes:
    // the file first, the machine's name second.
    const unsigned length = unsigned(buffer[1]) | unsigned(buffer[2]) << 8;
    if (length < 2 || 3 + length > sizeof buffer)
        return QString();
    const unsigned char *p = buffer + 3;
    const unsigned size = p[1];
    if (2 + size > length)
        return QString();
    return QFile::decodeName(QByteArray(reinterpret_cast<const char *>(p + 2), int(size)));
}
} // namespace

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

Firebird::IAttachment *Connection::attach(bool create) const
{
    // The text of another set would reach the user garbled.
    const QString charSet = m_charSet.isEmpty() ? QStringLiteral("UTF8") : m_charSet;
    const std::optional<CharacterSet> set = CharacterSet::fromName(charSet);
    if (!set)
        throw DatabaseError(QStringLiteral("Neznámá znaková sada %1.").arg(charSet));
    if (!set->isConvertible())
        throw DatabaseError(QStringLiteral("Text ve znakové sadě %1 program neumí převádět; zvolte jinou, "
                                           "například UTF8.")
                                .arg(set->name()));
    const QByteArray dpb = buildDpb(create);
    const QByteArray name = m_databaseName.toUtf8();
    const auto attachNow = [create, dpb, name]() -> Firebird::IAttachment * {
        const auto *items = reinterpret_cast<const unsigned char *>(dpb.constData());
        Firebird::IProvider *provider = FbClient::provider();
        FbStatus st;
        Firebird::IAttachment *att =
            create ? provider->createDatabase(&st, name.constData(), unsigned(dpb.size()), items)
                   : provider->attachDatabase(&st, name.constData(), unsigned(dpb.size()), items);
        st.check();
        return att;
    };
    if (m_connectTimeout <= 0 || !isServerName(m_databaseName))
        return attachNow();

    // The client keeps to the time limit only once the server answers; a server that drops
    // connection attempts (a full backlog, a firewall) holds the system's connect for minutes.
    // The attachment is made beside the caller, who stops waiting when the time is up.
    // A detached thread rather than a JobThread: it is abandoned when the time is up and woken by a
    // signal sent to it alone, so it must be a thread of its own.
    auto pending = std::make_shared<PendingAttach>();
    std::thread attaching([pending, attachNow] {
        Firebird::IAttachment *att = nullptr;
        std::exception_ptr error;
        try {
            att = attachNow();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(pending->mutex);
        if (pending->abandoned) {
            // Nobody waits for it any more.
            if (att) {
                FbStatus st;
                att->detach(&st);
                if (st.failed())
                    att->release();
            }
            return;
        }
        pending->attachment = att;
        pending->error = error;
        pending->finished = true;
        pending->done.notify_all();
    });
    const std::thread::native_handle_type handle = attaching.native_handle();
    attaching.detach();
    std::unique_lock<std::mutex> lock(pending->mutex);
    if (!pending->done.wait_for(lock, std::chrono::seconds(m_connectTimeout),
                                [&] { return pending->finished; })) {
        pending->abandoned = true;
        // Still inside the client (it cannot end before it takes the lock held here).
        interruptWait(handle);
        throw DatabaseError(QStringLiteral("Spojení se serverem nevzniklo do %1 s.").arg(m_connectTimeout),
                            isc_network_error);
    }
    if (pending->error)
        std::rethrow_exception(pending->error);
    return pending->attachment;
}

void Connection::copySettingsFrom(const Connection &other)
{
    m_databaseName = other.m_databaseName;
    m_userName = other.m_userName;
    m_password = other.m_password;
    m_charSet = other.m_charSet;
    m_role = other.m_role;
    m_wireCompression = other.m_wireCompression;
    m_connectTimeout = other.m_connectTimeout;
}

void Connection::takeAttachment(Connection &other)
{
    if (&other == this)
        return;
    close();
    copySettingsFrom(other);
    m_attachment = std::exchange(other.m_attachment, nullptr);
}

void Connection::resetLoginOptions()
{
    m_charSet = QStringLiteral("UTF8");
    m_role.clear();
    m_wireCompression = false;
    m_connectTimeout = 0;
}

void Connection::open()
{
    if (m_attachment)
        close();
    m_attachment = attach(false);
    m_databaseFile = engineFileName(m_attachment);
    // A file of this machine is kept from being written over while it is open.
    bool here = !isServerName(m_databaseName);
    if (!here) {
        try {
            here = isThisMachine(DatabaseAddress::parse(m_databaseName).host());
        } catch (const Error &) {
        }
    }
    if (here && !m_databaseFile.isEmpty()) {
        OpenDatabases::add(m_databaseFile);
        m_protectedFile = m_databaseFile;
    }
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
    if (!m_protectedFile.isEmpty())
        OpenDatabases::remove(std::exchange(m_protectedFile, QString()));
    m_databaseFile.clear();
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

Connection::Counters Connection::counters()
{
    if (!m_attachment)
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    static const unsigned char items[] = {isc_info_reads, isc_info_writes, isc_info_fetches, isc_info_marks,
                                          isc_info_end};
    unsigned char buffer[128];
    FbStatus st;
    m_attachment->getInfo(&st, sizeof items, items, sizeof buffer, buffer);
    st.check();
    Counters c;
    // Each item: its code, a two-byte length and the value, all little-endian.
    for (const unsigned char *p = buffer; p + 3 <= buffer + sizeof buffer && *p != isc_info_end;) {
        const unsigned char item = *p;
        const unsigned length = unsigned(p[1]) | unsigned(p[2]) << 8;
        if (item == isc_info_truncated || p + 3 + length > buffer + sizeof buffer)
            break;
        qint64 value = 0;
        for (unsigned k = 0; k < length && k < 8; ++k)
            value |= qint64(p[3 + k]) << (8 * k);
        switch (item) {
        case isc_info_reads:
            c.reads = value;
            break;
        case isc_info_writes:
            c.writes = value;
            break;
        case isc_info_fetches:
            c.fetches = value;
            break;
        case isc_info_marks:
            c.marks = value;
            break;
        default:
            break;
        }
        p += 3 + length;
    }
    return c;
}

void Connection::cancelOperation()
{
    Firebird::IAttachment *att = m_attachment;
    if (!att)
        return;
    try {
        FbStatus st;
        // An error here means nothing was running; there is nothing to report.
        att->cancelOperation(&st, fb_cancel_raise);
    } catch (...) {
    }
}

void Connection::clearPendingCancel()
{
    Firebird::IAttachment *att = m_attachment;
    if (!att)
        return;
    try {
        // Disabling drops a raised cancel; enabling lets the next stop through again.
        FbStatus st;
        att->cancelOperation(&st, fb_cancel_disable);
        FbStatus again;
        att->cancelOperation(&again, fb_cancel_enable);
    } catch (...) {
    }
}

void Connection::removeUser(ConnectionUser *user)
{
    m_users.removeAll(user);
}
