/*
 * Checks how DatabaseAddress reads a connection string as a server host, port and path or as a
 * local file, writes it back, and refuses bad ports and missing parts. The parse cases run as a
 * parameterized suite, and each written form must parse back to an equal address. A second group
 * builds DatabaseError values from engine codes and checks the connect failure class and the user
 * text derived from them. The last test opens a temporary database and compares the engine's list
 * of character sets with the names ServerLogin offers.
 */
#include "database/ConnectError.h"
#include "database/DatabaseAddress.h"
#include "database/DatabaseError.h"
#include "database/Error.h"
#include "database/Query.h"
#include "database/ServerLogin.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {
// One parse case: the input text and the parts expected from it, where local-file cases expect
// port 0.
struct AddressCase
{
    const char *text;
    const char *host; // empty: a local file
    int port;
    const char *path;
    const char *written; // toString()
};

class DatabaseAddressParse : public ::testing::TestWithParam<AddressCase>
{
};
} // namespace

TEST_P(DatabaseAddressParse, ReadsServerOrLocalFile)
{
    const AddressCase &k = GetParam();
    const DatabaseAddress a = DatabaseAddress::parse(QString::fromUtf8(k.text));
    // isServer is expected exactly when the expected host is non-empty, tested by its first
    // character.
    EXPECT_EQ(a.isServer(), *k.host != 0);
    EXPECT_EQ(a.host(), QString::fromUtf8(k.host));
    EXPECT_EQ(a.port(), k.port);
    EXPECT_EQ(a.path(), QString::fromUtf8(k.path));
    // In every server case the written form carries the port, so a port left out of the input is
    // made explicit: the first case comes back with 3050.
    EXPECT_EQ(a.toString(), QString::fromUtf8(k.written));
    // The written form reads back as the same address.
    EXPECT_EQ(DatabaseAddress::parse(a.toString()), a);
}

// Server forms are host:path or host/port:path, with IPv6 hosts in brackets. A drive letter, a UNC
// or slash path, a colon after a slash, and brackets that hold no address all read as a local
// file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseAddressParse,
    ::testing::Values(
        AddressCase{"db.example.cz:/srv/data/ucto.fdb", "db.example.cz", 3050, "/srv/data/ucto.fdb",
                    "db.example.cz/3050:/srv/data/ucto.fdb"},
        AddressCase{"10.0.0.5/3051:ucto", "10.0.0.5", 3051, "ucto", "10.0.0.5/3051:ucto"},
        AddressCase{"server:C:\\data\\x.fdb", "server", 3050, "C:\\data\\x.fdb",
                    "server/3050:C:\\data\\x.fdb"},
        AddressCase{"[::1]/3052:/data/x.fdb", "::1", 3052, "/data/x.fdb", "[::1]/3052:/data/x.fdb"},
        AddressCase{"[fe80::1%eth0]:alias", "fe80::1%eth0", 3050, "alias", "[fe80::1%eth0]/3050:alias"},
        AddressCase{"C:\\data\\x.fdb", "", 0, "C:\\data\\x.fdb", "C:\\data\\x.fdb"},
        AddressCase{"d:x.fdb", "", 0, "d:x.fdb", "d:x.fdb"},
        AddressCase{"C:/data/x.fdb", "", 0, "C:/data/x.fdb", "C:/data/x.fdb"},
        AddressCase{"\\\\nas\\share\\x.fdb", "", 0, "\\\\nas\\share\\x.fdb", "\\\\nas\\share\\x.fdb"},
        AddressCase{"/home/jana/data:2024.fdb", "", 0, "/home/jana/data:2024.fdb",
                    "/home/jana/data:2024.fdb"},
        AddressCase{"data/sub:x.fdb", "", 0, "data/sub:x.fdb", "data/sub:x.fdb"},
        AddressCase{"ucto.fdb", "", 0, "ucto.fdb", "ucto.fdb"},
        AddressCase{"[not-an-address]:x", "", 0, "[not-an-address]:x", "[not-an-address]:x"}));

TEST(DatabaseAddress, RefusesBadPortsAndMissingParts)
{
    // Ports 0 and 65536 lie just outside 1 to 65535; a missing path and a path of blanks only are
    // refused too.
    for (const char *text : {"server/0:x.fdb", "server/65536:x.fdb", "server:", "server/3050:  "}) {
        EXPECT_THROW(DatabaseAddress::parse(QString::fromUtf8(text)), Error) << text;
    }
    // A port the engine would read its own way (a sign, letters after digits, a service name
    // behind an address) is refused as one out of range is.
    const struct
    {
        const char *text;
        const char *port;
    } ports[] = {
        {"127.0.0.1/-1:/data/x.fdb", "-1"},
        {"127.0.0.1/abc:/data/x.fdb", "abc"},
        {"localhost/gds_db:x.fdb", "gds_db"},
        {"[::1]/abc:x.fdb", "abc"},
        {"server/-1:x.fdb", "-1"},
        {"server/+3050:x.fdb", "+3050"},
        {"server/3050x:x.fdb", "3050x"},
        {"server/:x.fdb", ""},
    };
    // Each refusal must name the port text exactly as written, even when it is empty, in the same
    // range message.
    for (const auto &p : ports) {
        try {
            DatabaseAddress::parse(QString::fromUtf8(p.text));
            ADD_FAILURE() << p.text << ": accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Neplatné číslo portu „%1“; povolené je 1 až 65535.")
                                       .arg(QString::fromUtf8(p.port)))
                << p.text;
        }
    }
    // Building a server address directly refuses an empty host or one with a space; port 0 alone
    // is accepted there, as the next address shows.
    EXPECT_THROW(DatabaseAddress::server(QStringLiteral(""), 0, QStringLiteral("x")), Error);
    EXPECT_THROW(DatabaseAddress::server(QStringLiteral("my host"), 0, QStringLiteral("x")), Error);
    // A port of 70000 is beyond 65535 and is refused.
    EXPECT_THROW(DatabaseAddress::server(QStringLiteral("h"), 70000, QStringLiteral("x")), Error);
    // The bracketed IPv6 host keeps its brackets, port 0 becomes 3050 and the path loses its
    // surrounding blanks. serverName is the host/port part without the path.
    const DatabaseAddress v6 =
        DatabaseAddress::server(QStringLiteral("[2001:db8::7]"), 0, QStringLiteral(" x.fdb "));
    EXPECT_EQ(v6.toString(), QStringLiteral("[2001:db8::7]/3050:x.fdb"));
    EXPECT_EQ(v6.serverName(), QStringLiteral("[2001:db8::7]/3050"));
    // Five digits pass a digit check but not the range check, and give the same message as the
    // other bad ports.
    try {
        DatabaseAddress::parse(QStringLiteral("server/99999:x.fdb"));
        ADD_FAILURE() << "port 99999 accepted";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Neplatné číslo portu „99999“; povolené je 1 až 65535."));
    }
}

namespace {
// Pairs an engine error code with the connect failure class it must fall into.
struct FailureCode
{
    long code;
    ConnectFailure failure;
};
} // namespace

TEST(ConnectError, EngineCodesMapToTheFailuresTheUserCanActOn)
{
    // Code 0, an error without an engine code, falls to Other, as the listed dsql code does.
    const FailureCode cases[] = {
        {335544721L, ConnectFailure::Unreachable},       // network_error
        {335544421L, ConnectFailure::Unreachable},       // connect_reject: no answer in time
        {335544472L, ConnectFailure::LoginRefused},      // login
        {335544344L, ConnectFailure::DatabaseNotFound},  // io_error
        {335545064L, ConnectFailure::WireCryptRequired}, // wirecrypt_incompatible
        {335545065L, ConnectFailure::WireCryptRequired}, // miss_wirecrypt
        {335544569L, ConnectFailure::Other},             // dsql_error
        {0, ConnectFailure::Other},
    };
    const DatabaseAddress server = DatabaseAddress::parse(QStringLiteral("db/3051:/data/ucto.fdb"));
    for (const FailureCode &k : cases) {
        const DatabaseError e(QStringLiteral("engine text"), k.code);
        EXPECT_EQ(connectFailure(e), k.failure) << k.code;
        // Whatever the class, the user message ends with the engine's own text on its last line.
        const QString message = connectErrorMessage(e, server);
        EXPECT_TRUE(message.endsWith(QStringLiteral("\nengine text"))) << message.toStdString();
    }
    // The failure text names the server as host/port taken from the address, and for a missing
    // database the path as well. Other gives a generic line with no server in it.
    EXPECT_EQ(
        connectFailureText(ConnectFailure::WireCryptRequired, server),
        QStringLiteral("Server db/3051 vyžaduje šifrovaný přenos, který klient nenabízí (nastavení WireCrypt "
                       "klienta)."));
    EXPECT_EQ(connectFailureText(ConnectFailure::DatabaseNotFound, server),
              QStringLiteral(
                  "Databáze „/data/ucto.fdb“ na serveru db/3051 nebyla nalezena nebo ji nelze otevřít."));
    EXPECT_EQ(connectFailureText(ConnectFailure::Other, server),
              QStringLiteral("Chyba připojení k databázi."));
}

TEST(ServerLogin, OffersEveryCharacterSetTheEngineKnows)
{
    TestSupport::TempDatabase db;
    Query q(db.connection());
    // TRIM strips the blank padding of the fixed-width name column, so the names compare equal to
    // the offered ones.
    q.setSql(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$CHARACTER_SETS"));
    q.open();
    QSet<QString> engine;
    for (int r = 0; r < q.recordCount(); ++r)
        engine.insert(q.text(r, 0));
    q.close();
    const QStringList offered = ServerLogin::characterSets();
    // UTF8 must head the list offered to the user.
    EXPECT_EQ(offered.first(), QStringLiteral("UTF8"));
    // Equal sets show nothing is missing or extra; the size check below then rules out duplicates
    // in the list.
    EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()), engine);
    EXPECT_EQ(offered.size(), engine.size()) << "no name twice";
}
