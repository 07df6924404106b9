/*
 * Builds service parameter blocks with the engine's builder, attaches to the services manager and
 * drives a started action by repeated query rounds. Each round sends a one-second timeout and,
 * when the previous reply asked for input, a chunk of that input. Each reply is parsed item by
 * item into report lines, raw output data and the number of input bytes wanted. Rounds go on until
 * a reply carries no data, no input request and no timeout or truncation marker. ServiceLogin
 * copies a Connection's database, account and timeout in both directions.
 */
#include "admin/ServiceManager.h"

#include <algorithm>

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/FbStatus.h"

namespace {
// A reply of more than 64 kB is cut short by the engine: the length travels in 16 bits.
constexpr unsigned kReplyCapacity = 60000;
// Input sent in one round, kept below the same 16-bit limit with room for the other items.
constexpr unsigned kInputChunk = 60000;
// Seconds a round waits for output before it returns with none, so that a stop is noticed.
constexpr unsigned kRoundSeconds = 1;

// Two bytes, low byte first: 300 becomes 0x2C then 0x01.
void appendLength(QByteArray &block, unsigned length)
{
    block += char(length & 0xFF);
    block += char((length >> 8) & 0xFF);
}

unsigned readLength(const unsigned char *p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

unsigned readInt(const unsigned char *p)
{
    // Four bytes, low byte first: 0x10 0x27 0x00 0x00 reads as 10000.
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}

[[noreturn]] void badReply()
{
    // Thrown for any reply item whose length runs past the buffer and for any item the loop does
    // not expect.
    throw DatabaseError(QStringLiteral("Služba databázového stroje vrátila nesrozumitelnou odpověď."));
}
} // namespace

ServiceLogin ServiceLogin::of(const Connection &connection)
{
    ServiceLogin login;
    // parse throws when the connection's database name is no address.
    login.database = DatabaseAddress::parse(connection.databaseName());
    login.user = connection.userName();
    login.password = connection.password();
    login.connectTimeout = connection.connectTimeout();
    return login;
}

QString ServiceLogin::managerName() const
{
    const QString name = QStringLiteral("service_mgr");
    // A server named "host/3050" gives "host/3050:service_mgr", and a local file gives plain
    // "service_mgr".
    return database.isServer() ? database.serverName() + QLatin1Char(':') + name : name;
}

void ServiceLogin::applyTo(Connection &connection) const
{
    connection.setDatabaseName(database.toString());
    connection.setUserName(user);
    connection.setPassword(password);
    connection.setConnectTimeout(connectTimeout);
}

ServiceRequest::ServiceRequest(unsigned char action)
{
    FbStatus st;
    // The action is the first tag of an SPB_START block, so it is added before any of its
    // parameters.
    m_builder = FbClient::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
    st.check();
    add(action);
}

ServiceRequest::~ServiceRequest()
{
    // The request owns its builder alone because copying is deleted.
    m_builder->dispose();
}

ServiceRequest &ServiceRequest::add(unsigned char tag)
{
    FbStatus st;
    m_builder->insertTag(&st, tag);
    st.check();
    return *this;
}

ServiceRequest &ServiceRequest::add(unsigned char tag, const QString &text)
{
    FbStatus st;
    m_builder->insertString(&st, tag, text.toUtf8().constData());
    st.check();
    return *this;
}

ServiceRequest &ServiceRequest::add(unsigned char tag, unsigned value)
{
    FbStatus st;
    m_builder->insertInt(&st, tag, int(value));
    st.check();
    return *this;
}

ServiceRequest &ServiceRequest::addByte(unsigned char tag, unsigned char value)
{
    FbStatus st;
    m_builder->insertBytes(&st, tag, &value, 1);
    st.check();
    return *this;
}

QByteArray ServiceRequest::bytes() const
{
    FbStatus st;
    const unsigned length = m_builder->getBufferLength(&st);
    st.check();
    const unsigned char *buffer = m_builder->getBuffer(&st);
    st.check();
    // The QByteArray copies the builder's buffer, so the result stays valid after later add()
    // calls.
    return QByteArray(reinterpret_cast<const char *>(buffer), int(length));
}

ServiceManager::ServiceManager(const ServiceLogin &login)
{
    FbStatus st;
    Firebird::IXpbBuilder *spb =
        FbClient::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
    st.check();
    // The guard disposes of the builder on every exit, including when a check() throws or the
    // attach fails.
    struct Dispose
    {
        Firebird::IXpbBuilder *b;
        ~Dispose() { b->dispose(); }
    } disposeSpb{spb};
    // An empty user or password is left out of the block instead of being sent empty.
    if (!login.user.isEmpty()) {
        spb->insertString(&st, isc_spb_user_name, login.user.toUtf8().constData());
        st.check();
    }
    if (!login.password.isEmpty()) {
        spb->insertString(&st, isc_spb_password, login.password.toUtf8().constData());
        st.check();
    }
    // Marks the names in the block as UTF-8, matching the toUtf8() used for every string.
    spb->insertTag(&st, isc_spb_utf8_filename);
    st.check();
    if (!login.processName.isEmpty()) {
        spb->insertString(&st, isc_spb_process_name, login.processName.toUtf8().constData());
        st.check();
    }
    // A zero or negative timeout is left out, so the client's own timeout applies.
    if (login.connectTimeout > 0) {
        spb->insertInt(&st, isc_spb_connect_timeout, login.connectTimeout);
        st.check();
    }
    const unsigned length = spb->getBufferLength(&st);
    st.check();
    const unsigned char *buffer = spb->getBuffer(&st);
    st.check();
    const QByteArray name = login.managerName().toUtf8();
    m_service = FbClient::provider()->attachServiceManager(&st, name.constData(), length, buffer);
    st.check();
}

ServiceManager::~ServiceManager()
{
    try {
        detach();
    } catch (...) {
    }
}

void ServiceManager::detach()
{
    if (!m_service)
        return;
    // m_service is cleared first, so a failed detach is not tried again by the destructor.
    Firebird::IService *service = m_service;
    m_service = nullptr;
    FbStatus st;
    service->detach(&st);
    // After a failed detach the interface is released, and then the engine's error is thrown.
    if (st.failed()) {
        service->release();
        st.raise();
    }
}

void ServiceManager::start(const ServiceRequest &request)
{
    if (!m_service)
        throw DatabaseError(QStringLiteral("Služba databázového stroje není připojena."));
    const QByteArray spb = request.bytes();
    FbStatus st;
    m_service->start(&st, unsigned(spb.size()), reinterpret_cast<const unsigned char *>(spb.constData()));
    st.check();
}

QByteArray ServiceManager::query(const QByteArray &send, const QByteArray &items)
{
    // The reply buffer is zero-filled, and the engine writes its items into it followed by
    // isc_info_end.
    QByteArray reply(int(kReplyCapacity), '\0');
    FbStatus st;
    m_service->query(&st, unsigned(send.size()), reinterpret_cast<const unsigned char *>(send.constData()),
                     unsigned(items.size()), reinterpret_cast<const unsigned char *>(items.constData()),
                     unsigned(reply.size()), reinterpret_cast<unsigned char *>(reply.data()));
    st.check();
    return reply;
}

bool ServiceManager::run(const Io &io)
{
    if (!m_service)
        throw DatabaseError(QStringLiteral("Služba databázového stroje není připojena."));
    QByteArray items;
    // With an output callback the action's output is asked for as raw data up to end of file;
    // otherwise it is asked for line by line.
    items += char(io.output ? isc_info_svc_to_eof : isc_info_svc_line);
    if (io.input)
        items += char(isc_info_svc_stdin);
    // The first round sends no input, because the action has not yet said how much it wants.
    unsigned inputWanted = 0;
    for (;;) {
        // The stop check comes only between rounds, and each round waits at most kRoundSeconds for
        // output.
        if (io.stopRequested && io.stopRequested())
            return false;
        QByteArray send;
        // The timeout item is its tag, a length of 4 and the value 1 written low byte first.
        send += char(isc_info_svc_timeout);
        appendLength(send, 4);
        for (int shift = 0; shift < 32; shift += 8)
            send += char((kRoundSeconds >> shift) & 0xFF);
        if (inputWanted > 0) {
            // Data of Firebird 3's standard input travels as a "line" item; none means its end.
            const QByteArray data = io.input(int(std::min(inputWanted, kInputChunk)));
            send += char(isc_info_svc_line);
            appendLength(send, unsigned(data.size()));
            send += data;
        }
        send += char(isc_info_end);
        const QByteArray reply = query(send, items);

        const auto *p = reinterpret_cast<const unsigned char *>(reply.constData());
        const unsigned char *const end = p + reply.size();
        bool more = false;
        // Reset each round so that input is sent only when the latest reply asked for it.
        inputWanted = 0;
        while (p < end && *p != isc_info_end) {
            const unsigned char item = *p++;
            switch (item) {
            case isc_info_svc_line:
            case isc_info_svc_to_eof: {
                if (p + 2 > end)
                    badReply();
                const unsigned length = readLength(p);
                p += 2;
                if (p + length > end)
                    badReply();
                // A zero-length line means no output this round and does not keep the loop going.
                if (length > 0) {
                    more = true;
                    const char *text = reinterpret_cast<const char *>(p);
                    if (item == isc_info_svc_to_eof) {
                        if (io.output)
                            io.output(text, int(length));
                    } else if (io.line) {
                        io.line(QString::fromUtf8(text, int(length)));
                    }
                }
                p += length;
                break;
            }
            case isc_info_svc_stdin:
                if (p + 4 > end)
                    badReply();
                inputWanted = readInt(p);
                p += 4;
                // An input request keeps the exchange going even when the reply has no output.
                if (inputWanted > 0)
                    more = true;
                break;
            // These markers mean that the action has not finished yet, so another round follows.
            case isc_info_truncated:
            case isc_info_svc_timeout:
            case isc_info_data_not_ready:
                more = true;
                break;
            default:
                badReply();
            }
        }
        // A reply with nothing pending means the action has ended; its errors have already been
        // thrown by query().
        if (!more)
            return true;
    }
}
