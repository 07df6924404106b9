/*
 * Drives the program's database layer against a real Firebird server over TCP: connecting and
 * running SQL and DDL, reading consistent results while another program commits, passing the role,
 * character set and wire compression, exporting CSV and importing TSV, and reporting failed
 * connections in Czech. The ServerConnection fixture shares one server for the suite,
 * openOwnDatabase gives a test its own database, and single reads one value and then commits.
 * SilentListener supplies a port that accepts connections but never replies, for the timeout case.
 * Each FailureCase name selects which part of a valid login is spoiled before connecting.
 */
#include "database/ConnectError.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Struktura.h"
#include "database/Transaction.h"
#include "export/ExportCSV.h"
#include "import/ZapisImportu.h"
#include "support/QtPrinting.h"
#include "workbench/RunStatement.h"
#include "workbench/StatementWorker.h"
#include "support/ConcurrentTransfers.h"
#include "support/FirebirdServer.h"
#include "support/ServerSuite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using TestSupport::FirebirdServer;

namespace {

// A port that takes connections but never says a word: a server that does not answer in time.
class SilentListener
{
public:
    // sin_port is left at zero, so bind lets the kernel pick a free port, and getsockname reads it
    // back. The socket only listens and never accepts or writes, so a client's connection succeeds
    // but no reply ever comes. If any step fails, m_port stays 0.
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            ::listen(m_fd, 4) == 0 && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    // Closes the socket only if socket() succeeded.
    ~SilentListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// One server for the suite; every test that writes gets a database of its own on it.
class ServerConnection : public TestSupport::ServerSuite<>
{
protected:
    // Czech settings are made current before the base setup, which is why numbers are expected
    // below with a decimal comma, as in "249,9" and "99,5".
    void SetUp() override
    {
        RegionalSettings::setCurrent(TestSupport::czech());
        ServerSuite::SetUp();
    }

    // Reads row 0, column 0, showing NULL as "<null>" and trimming the padding of CHAR values. It
    // closes the query and commits, so the next statement starts in a fresh transaction.
    static QString single(Connection &c, const QString &sql)
    {
        Query q(c);
        q.setSql(sql);
        q.open();
        const QString text = q.isNull(0, 0) ? QStringLiteral("<null>") : q.text(0, 0).trimmed();
        q.close();
        c.transaction().commit();
        return text;
    }
};

const QString kKnihy =
    QStringLiteral("CREATE TABLE KNIHY (ID INTEGER NOT NULL PRIMARY KEY, NAZEV VARCHAR(40), "
                   "CENA NUMERIC(10,2))");

} // namespace

TEST_F(ServerConnection, ConnectsOverTcpRunsSqlAndListsTables)
{
    Connection c;
    openOwnDatabase(c, {kKnihy, QStringLiteral("INSERT INTO KNIHY VALUES (1, 'Žluťoučký kůň', 249.90)"),
                        QStringLiteral("CREATE VIEW DRAHE AS SELECT * FROM KNIHY WHERE CENA > 100")});
    // The attachment runs under the suite server's user.
    EXPECT_EQ(single(c, QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")), server().user());
    // TCPv4 shows that the attachment really went through the network protocol and not to a local
    // file.
    EXPECT_EQ(single(c, QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                       "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")),
              QStringLiteral("TCPv4"));
    EXPECT_EQ(single(c, QStringLiteral("SELECT NAZEV FROM KNIHY")), QStringLiteral("Žluťoučký kůň"));
    // The view DRAHE is listed along with the table, and before it.
    EXPECT_EQ(tableNames(c), (QStringList{QStringLiteral("DRAHE"), QStringLiteral("KNIHY")}));
    const QStringList tabulky = TextTabulek(c, c.databaseName(), tableNames(c));
    EXPECT_TRUE(tabulky.join(QLatin1Char('\n')).contains(QStringLiteral("NAZEV")))
        << tabulky.join('\n').toStdString();

    // DDL and a rolled-back change behave as on a local file.
    Query q(c);
    // The ALTER is committed, but the DELETE is rolled back. "1/0" then means the one row
    // survived, and the new VYDANO column is NULL in it, so COUNT(VYDANO) is 0.
    q.setSql(QStringLiteral("ALTER TABLE KNIHY ADD VYDANO DATE"));
    q.execSql();
    c.transaction().commit();
    q.setSql(QStringLiteral("DELETE FROM KNIHY"));
    q.execSql();
    c.transaction().rollback();
    EXPECT_EQ(single(c, QStringLiteral("SELECT COUNT(*) || '/' || COUNT(VYDANO) FROM KNIHY")),
              QStringLiteral("1/0"));
}

// The worker's side of F9 and Ctrl+Enter: keeps the fetched records' sum of the second column,
// and after the first chunk lets the reading wait until the other program has committed more.
class SummingChannel : public WorkerChannel
{
public:
    // The callback runs while count is still zero, which is when the first chunk arrives.
    explicit SummingChannel(const std::function<void()> &afterFirstChunk) : m_afterFirstChunk(afterFirstChunk)
    {
    }
    void resultStarted(const QVector<FieldDef> &) override {}
    // Column 1 is ZUSTATEK, so sum holds the total balance over every row received.
    void rows(ColumnTable &&rows) override
    {
        for (int r = 0; r < rows.rowCount(); ++r)
            sum += rows.column(1).intAt(r);
        if (count == 0)
            m_afterFirstChunk();
        count += rows.rowCount();
    }
    void log(const QStringList &) override {}
    bool stopRequested() const override { return false; }

    long long sum = 0;
    long long count = 0;

private:
    std::function<void()> m_afterFirstChunk;
};

// While another program commits transfers between the rows of an account table, every result
// fetched is one picture of the database: its sum is the same each time. Read committed, a reading
// sees some transfers half. Each reading waits after its first chunk until the other program has
// committed more, so the two surely overlap.
TEST_F(ServerConnection, FetchedResultsAreOnePictureWhileAnotherProgramCommits)
{
    // The expected total is 4 × 100000 = 400000. Transfers only move amounts between rows, so any
    // single picture of the table must sum to that.
    static constexpr int kAccounts = 100000;
    static const QString kSelect = QStringLiteral("SELECT ID, ZUSTATEK FROM UCET ORDER BY ID");
    Connection c;
    const ServerLogin login = openOwnDatabase(c);
    TestSupport::ConcurrentTransfers::createAccounts(login, kAccounts, 4);
    TestSupport::ConcurrentTransfers writer(login, kAccounts);
    // Waits until the writer has committed 20 more transfers than at the moment of the call, so
    // writes land between this reading's chunks.
    const auto meanwhile = [&writer] {
        EXPECT_TRUE(writer.waitFor(writer.committed() + 20)) << writer.error().toStdString();
    };
    // Both readers run the same SELECT and must report the same total.
    const struct
    {
        const char *name;
        std::function<long long()> sum;
    } readers[] = {
        {"F9 and Ctrl+Enter (runStatement)",
         [&] {
             SummingChannel channel(meanwhile);
             runStatement(c, kSelect, channel, false);
             EXPECT_EQ(channel.count, kAccounts);
             return channel.sum;
         }},
        {"a query streamed in chunks, as the exports of velurion-cli read",
         [&] {
             Query q(c);
             q.setSql(kSelect);
             long long sum = 0;
             int count = 0;
             // Reads in chunks of kChunkRows and commits afterwards, so the next round reads a
             // newer picture.
             q.stream(ColumnTable::kChunkRows, [&](ColumnTable &&chunk) {
                 for (int r = 0; r < chunk.rowCount(); ++r)
                     sum += chunk.column(1).intAt(r);
                 if (count == 0)
                     meanwhile();
                 count += chunk.rowCount();
             });
             c.transaction().commit();
             EXPECT_EQ(count, kAccounts);
             return sum;
         }},
    };
    for (const auto &reader : readers) {
        SCOPED_TRACE(reader.name);
        // Three rounds per reader, and every round must come to 400000.
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(reader.sum(), 4LL * kAccounts);
    }
    EXPECT_TRUE(writer.error().isEmpty()) << writer.error().toStdString();
}

TEST_F(ServerConnection, RoleCharacterSetAndCompressionReachTheServer)
{
    Connection c;
    // The role is created and granted, then the connection is closed so that the next open can use
    // the role.
    ServerLogin login = openOwnDatabase(c, {QStringLiteral("CREATE ROLE CTENAR")});
    Query grant(c);
    grant.setSql(QStringLiteral("GRANT CTENAR TO USER ") + server().user());
    grant.execSql();
    c.transaction().commit();
    c.close();

    // Returns "role|compressed|charset" for this attachment alone.
    const QString attachment = QStringLiteral(
        "SELECT CURRENT_ROLE || '|' || RDB$GET_CONTEXT('SYSTEM', 'WIRE_COMPRESSED') || '|' || "
        "TRIM(CS.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS CS "
        "ON CS.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    login.role = QStringLiteral("CTENAR");
    login.charSet = QStringLiteral("WIN1250");
    login.wireCompression = true;
    // applyTo also sets the connect timeout to ServerLogin::kConnectTimeout.
    login.applyTo(c);
    EXPECT_EQ(c.connectTimeout(), ServerLogin::kConnectTimeout);
    c.open();
    EXPECT_EQ(single(c, attachment), QStringLiteral("CTENAR|TRUE|WIN1250"));
    c.close();

    // With the role cleared, CURRENT_ROLE reads NONE.
    login.role.clear();
    login.charSet = QStringLiteral("UTF8");
    login.wireCompression = false;
    login.applyTo(c);
    c.open();
    EXPECT_EQ(single(c, attachment), QStringLiteral("NONE|FALSE|UTF8"));
}

TEST_F(ServerConnection, ExportsAndImportsThroughTheServer)
{
    Connection c;
    openOwnDatabase(c, {kKnihy, QStringLiteral("INSERT INTO KNIHY VALUES (1, 'Babička', 249.90)"),
                        QStringLiteral("INSERT INTO KNIHY VALUES (2, 'A;\"B\"', -0.5)")});
    const QString dir = server().folder();

    // Export: the file read back by Python's own csv reader.
    const QString csv = dir + QStringLiteral("/knihy.csv");
    Query q(c);
    q.setSql(QStringLiteral("SELECT * FROM KNIHY ORDER BY ID"));
    q.open();
    // Exports with ';' as the separator. The second row holds a separator and quotes that must
    // survive the round trip.
    UlozitCSV(q, csv, true, QLatin1Char(';'));
    q.close();
    c.transaction().commit();
    QProcess python;
    // Python's csv reader checks the file independently. utf-8-sig accepts the file with or
    // without a byte order mark. Row 0 of its output holds the column names.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n"),
                  csv});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).toArray().at(1).toString(), QStringLiteral("NAZEV"));
    EXPECT_EQ(rows.at(1).toArray().at(1).toString(), QStringLiteral("Babička"));
    EXPECT_EQ(rows.at(2).toArray().at(1).toString(), QStringLiteral("A;\"B\""));
    // Under Czech settings, 249.90 is written as 249,9.
    EXPECT_EQ(rows.at(1).toArray().at(2).toString(), QStringLiteral("249,9"));

    // Import: a TSV file written into the same table.
    const QString tsv = dir + QStringLiteral("/nove.tsv");
    QFile f(tsv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header names ID, but the data rows give only NAZEV and CENA. The rows still read back
    // with IDs 1 and 2.
    f.write("ID\tNAZEV\tCENA\r\nR.U.R.\t99,5\r\nMáj\t10\r\n");
    f.close();
    c.close();
    c.open();
    Query smazat(c);
    smazat.setSql(QStringLiteral("DELETE FROM KNIHY"));
    smazat.execSql();
    c.transaction().commit();
    ImportovatSoubor(c, QStringLiteral("KNIHY"), tsv, QStringLiteral("tsv"));
    EXPECT_EQ(TestSupport::tableRows(c, QStringLiteral("KNIHY")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("R.U.R."), QStringLiteral("99,5")},
                                  {QStringLiteral("2"), QStringLiteral("Máj"), QStringLiteral("10")}}));
}

namespace {
struct FailureCase
{
    const char *name;
    ConnectFailure failure;
    const char *czech; // a part of the Czech sentence
};
} // namespace

class ServerConnectionFailure : public ServerConnection, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ServerConnectionFailure, ReportsTheCauseInCzechWithinTheTimeLimit)
{
    const FailureCase &k = GetParam();
    SilentListener silent;
    ServerLogin login = server().login();
    const QString name = QString::fromLatin1(k.name);
    // Picks the spoiled part of the login by case name. A name not matched here leaves the valid
    // login unchanged.
    if (name == QLatin1String("wrong_password"))
        login.password = QStringLiteral("not-") + login.password;
    else if (name == QLatin1String("unknown_host"))
        login.address =
            DatabaseAddress::server(QStringLiteral("no-such-host.invalid"), 3050, QStringLiteral("x.fdb"));
    else if (name == QLatin1String("closed_port"))
        login.address =
            DatabaseAddress::server(FirebirdServer::host(), FirebirdServer::freePort(), login.address.path());
    else if (name == QLatin1String("silent_server"))
        login.address = DatabaseAddress::server(FirebirdServer::host(), silent.port(), login.address.path());
    else if (name == QLatin1String("unknown_database"))
        login.address = server().address(QStringLiteral("no-such.fdb"));
    else if (name == QLatin1String("unknown_alias"))
        login.address =
            DatabaseAddress::server(FirebirdServer::host(), server().port(), QStringLiteral("noalias"));

    Connection c;
    login.applyTo(c);
    QElapsedTimer timer;
    timer.start();
    try {
        c.open();
        FAIL() << "connected to " << login.address.toString().toStdString();
    } catch (const DatabaseError &e) {
        // Well within the limit, but never hanging past it.
        EXPECT_LT(timer.elapsed(), (ServerLogin::kConnectTimeout + 5) * 1000);
        EXPECT_EQ(connectFailure(e), k.failure) << e.what();
        // The message must hold the Czech cause, end with the engine's own text, and leave the
        // password out.
        const QString message = connectErrorMessage(e, login.address);
        EXPECT_TRUE(message.contains(QString::fromUtf8(k.czech))) << message.toStdString();
        EXPECT_TRUE(message.endsWith(e.message())) << "the engine's own text follows";
        EXPECT_FALSE(message.contains(login.password)) << "the password is never shown";
    }
    // Reached only after an exception, because FAIL() returns from the test.
    EXPECT_FALSE(c.isOpen());
}

// The case name becomes the test's name suffix, so each name must be unique and usable as an
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerConnectionFailure,
    ::testing::Values(FailureCase{"wrong_password", ConnectFailure::LoginRefused,
                                  "odmítnuto: neznámý uživatel nebo chybné heslo"},
                      FailureCase{"unknown_host", ConnectFailure::Unreachable,
                                  "Server no-such-host.invalid/3050 není dostupný"},
                      FailureCase{"closed_port", ConnectFailure::Unreachable, "nepřijímá spojení"},
                      FailureCase{"silent_server", ConnectFailure::Unreachable, "neodpověděl do 10 s"},
                      FailureCase{"unknown_database", ConnectFailure::DatabaseNotFound,
                                  "no-such.fdb“ na serveru 127.0.0.1/"},
                      FailureCase{"unknown_alias", ConnectFailure::DatabaseNotFound,
                                  "Databáze „noalias“ na serveru"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });
