/*
 * Runs the command-line tool as a separate process against a database server that the shared suite
 * starts, and checks its exit code and output. Each CliServer test gets a database of its own and
 * the --user arguments, and the password is passed to runCli apart from the arguments. The cases
 * cover exports and an import with role and character set, an export that must see one state of
 * the data while another program commits, refused or missing passwords, the terminal prompt with
 * and without Ctrl+C, Czech error messages, refusal to write over the served database file through
 * any address, and the connect time limit. Python scripts act as the CSV reader and as the
 * terminal, and FullBacklogListener builds a port whose connect attempts get no answer.
 */
#include "database/ConnectError.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/ConcurrentTransfers.h"
#include "support/FirebirdServer.h"
#include "support/Programs.h"
#include "support/QtPrinting.h"
#include "support/ServerSuite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using TestSupport::filesHolding;
using TestSupport::FirebirdServer;

namespace {

using TestSupport::CliRun;
using TestSupport::runCli;

class CliServer : public TestSupport::ServerSuite<>
{
protected:
    // A database of the test's own on the server, with the books table; left detached.
    QString ownDatabase(const QStringList &sql = {})
    {
        // Every own database starts with KNIHY holding one row; the test's own statements run
        // after it.
        QStringList all{
            QStringLiteral("CREATE TABLE KNIHY (ID INTEGER NOT NULL PRIMARY KEY, NAZEV VARCHAR(40))"),
            QStringLiteral("INSERT INTO KNIHY VALUES (1, 'Babička')")};
        all << sql;
        Connection c;
        return openOwnDatabase(c, all).address.toString();
    }

    // The user goes on the command line; the password never does.
    QStringList userArgs() const { return {QStringLiteral("--user"), server().user()}; }

    // A temporary folder per test, removed with the fixture.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CliServer, StructureExportAndImportWithThePasswordFromTheEnvironment)
{
    // The role is granted to the test user so that --role can take it below.
    const QString db = ownDatabase(
        {QStringLiteral("CREATE TABLE NOVE (ID INTEGER NOT NULL PRIMARY KEY, NAZEV VARCHAR(40))"),
         QStringLiteral("CREATE ROLE CTENAR"), QStringLiteral("GRANT CTENAR TO USER ") + server().user()});
    const QString password = server().password();

    CliRun r = runCli(QStringList{QStringLiteral("structure"), db} + userArgs(), password);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("KNIHY"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("NAZEV")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("NOVE"))) << r.out.toStdString();

    // --role and --charset reach the attachment; the CSV is read back by Python's csv module.
    const QString csv = m_dir.filePath(QStringLiteral("kdo.csv"));
    // The query reads the attachment's own user, role and character set from the monitoring
    // tables, so the CSV shows what the options really set on the connection; the role is given in
    // lowercase and comes back as CTENAR.
    r = runCli({QStringLiteral("export"), db,
                QStringLiteral(
                    "SELECT CURRENT_USER AS KDO, CURRENT_ROLE AS ROLE_, TRIM(CS.RDB$CHARACTER_SET_NAME) AS "
                    "SADA FROM MON$ATTACHMENTS A JOIN "
                    "RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID WHERE "
                    "A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
                csv, QStringLiteral("--format=csv"), QStringLiteral("--user=") + server().user(),
                QStringLiteral("--role"), QStringLiteral("ctenar"), QStringLiteral("--charset"),
                QStringLiteral("win1250")},
               password);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QProcess python;
    // Python's csv reader with '|' as the delimiter; utf-8-sig accepts a byte order mark at the
    // start of the file.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, delimiter='|'))))\n"),
                  csv});
    ASSERT_TRUE(python.waitForFinished(60000));
    // The header and one data row, compared as the JSON Python printed.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("[[\"KDO\", \"ROLE_\", \"SADA\"], [\"%1\", \"CTENAR\", \"WIN1250\"]]")
                  .arg(server().user()))
        << python.readAllStandardError().toStdString();

    // Import into a table on the server.
    const QString tsv = m_dir.filePath(QStringLiteral("nove.tsv"));
    QFile f(tsv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A header line and two data lines, with CRLF line ends.
    f.write("ID\tNAZEV\r\nR.U.R.\r\nMáj\r\n");
    f.close();
    r = runCli(QStringList{QStringLiteral("import"), db, QStringLiteral("NOVE"), tsv,
                           QStringLiteral("--format"), QStringLiteral("tsv")} +
                   userArgs(),
               password);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    Connection c;
    // A connection of the test's own to the same database, to read what the import wrote.
    ServerLogin login = server().login();
    login.address = DatabaseAddress::parse(db);
    login.applyTo(c);
    c.open();
    EXPECT_EQ(TestSupport::tableRows(c, QStringLiteral("NOVE")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("R.U.R.")},
                                  {QStringLiteral("2"), QStringLiteral("Máj")}}));
    c.close();

    // No file in the test folder, the server's folder or the tool's folder holds the password
    // text.
    EXPECT_EQ(filesHolding(m_dir.path(), password), QStringList());
    EXPECT_EQ(filesHolding(server().folder(), password), QStringList());
    EXPECT_EQ(filesHolding(QFileInfo(QStringLiteral(VELURION_CLI_PATH)).absolutePath(), password),
              QStringList());
}

// An export is one picture of the database while another program commits transfers between the
// rows of an account table: the exported balances add up to the same sum every time.
TEST_F(CliServer, ExportIsOnePictureWhileAnotherProgramCommits)
{
    // The accounts are created with 4 each, so every consistent picture sums to 4 × 100000 =
    // 400000.
    static constexpr int kAccounts = 100000;
    Connection c;
    const ServerLogin login = openOwnDatabase(c);
    c.close();
    TestSupport::ConcurrentTransfers::createAccounts(login, kAccounts, 4);
    // The writer commits transfers in the background for the whole test; a transfer keeps the
    // total.
    TestSupport::ConcurrentTransfers writer(login, kAccounts);
    const QString csv = m_dir.filePath(QStringLiteral("ucty.csv"));
    int overlapping = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round first waits for 20 more commits, so the writer is known to be running.
        ASSERT_TRUE(writer.waitFor(writer.committed() + 20)) << writer.error().toStdString();
        const long long before = writer.committed();
        const CliRun r =
            runCli(QStringList{QStringLiteral("export"), login.address.toString(),
                               QStringLiteral("SELECT ID, ZUSTATEK FROM UCET ORDER BY ID"), csv,
                               QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--force")} +
                       userArgs(),
                   server().password());
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // A round counts when the writer committed while that export ran.
        overlapping += writer.committed() > before ? 1 : 0;
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        long long sum = 0, records = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].trimmed().split('|');
            if (fields.size() == 2) {
                sum += fields[1].toLongLong();
                ++records;
            }
        }
        // Every account once, and the balances add up to the total the accounts were created with.
        EXPECT_EQ(records, kAccounts);
        EXPECT_EQ(sum, 4LL * kAccounts);
    }
    EXPECT_TRUE(writer.error().isEmpty()) << writer.error().toStdString();
    // Without any overlap no export ran alongside a commit, so the test is skipped rather than
    // passed.
    if (overlapping == 0)
        GTEST_SKIP() << "the other program committed nothing while an export ran (a busy machine): "
                        "the sums prove nothing";
}

TEST_F(CliServer, NeverTakesThePasswordFromTheCommandLineNorWaitsWithoutATerminal)
{
    const QString db = server().database().toString();
    // std::nullopt gives no password at all; a password on the command line is refused with 2
    // before any attempt to connect.
    CliRun r = runCli({QStringLiteral("structure"), db, QStringLiteral("--password"), server().password()},
                      std::nullopt);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Heslo se na příkazovém řádku nezadává")))
        << r.err.toStdString();

    // Without ISC_PASSWORD and without a terminal the tool exits with 2 instead of waiting for
    // input.
    r = runCli(QStringList{QStringLiteral("structure"), db} + userArgs(), std::nullopt);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(
        r.err.startsWith(QStringLiteral("Chybí heslo k serveru 127.0.0.1/%1: nastavte proměnnou prostředí "
                                        "ISC_PASSWORD")
                             .arg(server().port())))
        << r.err.toStdString();

    // Port 70000 is above 65535, and the address is refused as a usage error.
    r = runCli(QStringList{QStringLiteral("structure"), QStringLiteral("srv/70000:x.fdb")}, std::nullopt);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Neplatné číslo portu „70000“"))) << r.err.toStdString();
}

TEST_F(CliServer, AsksOnTheTerminalWithoutEcho)
{
    // A terminal of Python's pty module: the prompt shows, the typed password does not.
    const QString db = ownDatabase();
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // ISC_PASSWORD is removed so that the tool must prompt; TYPED_PASSWORD carries the password to
    // the Python parent, and the child removes it before starting the tool.
    env.remove(QStringLiteral("ISC_PASSWORD"));
    env.insert(QStringLiteral("TYPED_PASSWORD"), server().password());
    python.setProcessEnvironment(env);
    // The parent reads the terminal until end of file or 90 seconds; when the output ends with a
    // colon it writes the password and a newline once, then prints the exit code and everything
    // the terminal showed as JSON.
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import json, os, pty, select, sys, time\n"
             "pid, fd = pty.fork()\n"
             "if pid == 0:\n"
             "    os.environ.pop('TYPED_PASSWORD', None)\n"
             "    os.execv(sys.argv[1], sys.argv[1:])\n"
             "out, sent, end = b'', False, time.time() + 90\n"
             "while time.time() < end:\n"
             "    r = select.select([fd], [], [], 0.2)[0]\n"
             "    if not r:\n"
             "        continue\n"
             "    try:\n"
             "        data = os.read(fd, 4096)\n"
             "    except OSError:\n"
             "        break\n"
             "    if not data:\n"
             "        break\n"
             "    out += data\n"
             "    if not sent and out.rstrip().endswith(b':'):\n"
             "        time.sleep(0.2)\n"
             "        os.write(fd, os.environ['TYPED_PASSWORD'].encode() + b'\\n')\n"
             "        sent = True\n"
             "status = os.waitpid(pid, 0)[1]\n"
             "print(json.dumps({'code': os.waitstatus_to_exitcode(status), 'out': out.decode('utf-8', "
             "'replace')}))\n"),
         QStringLiteral(VELURION_CLI_PATH), QStringLiteral("structure"), db, QStringLiteral("--user"),
         server().user()});
    // The wait is longer than the script's own 90-second limit.
    ASSERT_TRUE(python.waitForFinished(120000));
    const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    const QString out = result.value(QStringLiteral("out")).toString();
    EXPECT_EQ(result.value(QStringLiteral("code")).toInt(-1), 0)
        << out.toStdString() << python.readAllStandardError().toStdString();
    // The prompt comes first and names the user and the server with its port.
    EXPECT_TRUE(out.startsWith(QStringLiteral("Heslo uživatele %1 na serveru 127.0.0.1/%2: ")
                                   .arg(server().user())
                                   .arg(server().port())))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("KNIHY"))) << out.toStdString();
    // Whatever went through the terminal is in out, so the password text there would mean it was
    // echoed.
    EXPECT_FALSE(out.contains(server().password())) << "echoed";
}

// Ctrl+C typed at the password prompt ends the tool at once with 130, and the terminal echoes again.
TEST_F(CliServer, CtrlCAtThePasswordPromptRestoresTheTerminal)
{
    const QString db = ownDatabase();
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_PASSWORD"));
    python.setProcessEnvironment(env);
    // After the prompt the script writes byte 3, the terminal's interrupt character, and records
    // when; after the end of output it reads the ECHO bit from the local flags of the terminal.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, os, pty, select, sys, termios, time\n"
                                 "pid, fd = pty.fork()\n"
                                 "if pid == 0:\n"
                                 "    os.execv(sys.argv[1], sys.argv[1:])\n"
                                 "out, sent, end = b'', 0.0, time.time() + 90\n"
                                 "while time.time() < end:\n"
                                 "    r = select.select([fd], [], [], 0.2)[0]\n"
                                 "    if not r:\n"
                                 "        continue\n"
                                 "    try:\n"
                                 "        data = os.read(fd, 4096)\n"
                                 "    except OSError:\n"
                                 "        break\n"
                                 "    if not data:\n"
                                 "        break\n"
                                 "    out += data\n"
                                 "    if not sent and out.rstrip().endswith(b':'):\n"
                                 "        time.sleep(0.3)\n"
                                 "        os.write(fd, b'\\x03')\n"
                                 "        sent = time.time()\n"
                                 "echo = bool(termios.tcgetattr(fd)[3] & termios.ECHO)\n"
                                 "status = os.waitpid(pid, 0)[1]\n"
                                 "print(json.dumps({'code': os.waitstatus_to_exitcode(status), 'echo': echo, "
                                 "'seconds': time.time() - sent if sent else -1, "
                                 "'out': out.decode('utf-8', 'replace')}))\n"),
                  QStringLiteral(VELURION_CLI_PATH), QStringLiteral("structure"), db,
                  QStringLiteral("--user"), server().user()});
    ASSERT_TRUE(python.waitForFinished(120000));
    const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    const QString out = result.value(QStringLiteral("out")).toString();
    // 130 is the exit code expected after Ctrl+C.
    EXPECT_EQ(result.value(QStringLiteral("code")).toInt(-1), 130)
        << out.toStdString() << python.readAllStandardError().toStdString();
    // The echo the prompt turned off must be on again once the tool has ended.
    EXPECT_TRUE(result.value(QStringLiteral("echo")).toBool()) << "the terminal was left without echo";
    // The time from Ctrl+C to the end of the tool; -1, when the prompt never came, fails the lower
    // bound.
    EXPECT_GE(result.value(QStringLiteral("seconds")).toDouble(-1), 0.0) << out.toStdString();
    EXPECT_LE(result.value(QStringLiteral("seconds")).toDouble(-1), 1.0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Přerušeno."))) << out.toStdString();
    // The tool stopped before it printed any structure.
    EXPECT_FALSE(out.contains(QStringLiteral("KNIHY"))) << out.toStdString();
}

namespace {
// name selects the case and names the test instance; czech is the start expected after the common
// first line of the message.
struct CliFailure
{
    const char *name;
    const char *czech;
};
} // namespace

class CliServerFailure : public CliServer, public ::testing::WithParamInterface<CliFailure>
{
};

TEST_P(CliServerFailure, SaysWhyInCzechAndNeverShowsThePassword)
{
    const QString name = QString::fromLatin1(GetParam().name);
    QString password = server().password();
    QString db = server().database().toString();
    QProcessEnvironment extra;
    std::unique_ptr<FirebirdServer> encrypted;
    // The changed password still must not appear in the output, as checked below.
    if (name == QLatin1String("wrong_password")) {
        password = QStringLiteral("Spatne-") + password;
    } else if (name == QLatin1String("unknown_database")) {
        db = server().address(QStringLiteral("none.fdb")).toString();
    } else if (name == QLatin1String("encryption_required")) {
        // A server that insists on encryption, and a client set up without it.
        FirebirdServer::Options o;
        o.wireCrypt = QStringLiteral("Required");
        // A second server that requires encryption; the FIREBIRD variable points the client at a
        // root set to Disabled, so the two cannot agree.
        encrypted = std::make_unique<FirebirdServer>(o);
        db = encrypted->database().toString();
        password = encrypted->password();
        extra.insert(QStringLiteral("FIREBIRD"), encrypted->clientRoot(QStringLiteral("Disabled")));
    }
    // extra holds only the variables added to the tool's environment, empty except for the
    // encryption case.
    const CliRun r = runCli(QStringList{QStringLiteral("structure"), db} + userArgs(), password, extra);
    // Connection failures end with 1, unlike the usage errors above, which end with 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Chyba připojení k databázi.\n") +
                                 QString::fromUtf8(GetParam().czech)))
        << r.err.toStdString();
    // The password actually used, including a wrong one, is in neither output.
    EXPECT_FALSE(r.err.contains(password));
    EXPECT_FALSE(r.out.contains(password));
}

// The third argument gives each instance its name from the case, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Cases, CliServerFailure,
                         ::testing::Values(CliFailure{"wrong_password", "Přihlášení na serveru 127.0.0.1/"},
                                           CliFailure{"unknown_database", "Databáze „"},
                                           CliFailure{"encryption_required", "Server 127.0.0.1/"}),
                         [](const ::testing::TestParamInfo<CliFailure> &info) {
                             return std::string(info.param.name);
                         });

// A database on a server of this machine is a file here too: however it is addressed (the server's
// own address, "localhost", an alias of the server), an export or a DDL script never writes over
// the file the server opened, with --force or without. Another file is written as asked.
TEST_F(CliServer, ForceNeverWritesOverTheDatabaseThroughAnyAddress)
{
    // The server runs on this machine, so the database's path is also a file the test can read.
    const DatabaseAddress address = DatabaseAddress::parse(ownDatabase());
    const QString file = address.path();
    const QString alias = QStringLiteral("cli_alias_") + QString::number(server().port());
    ASSERT_TRUE(server().addAlias(alias, file));
    const QString port = QString::number(server().port());
    // Four spellings of one file: its own address, localhost, the alias, and the path with a blank
    // after the colon.
    const QStringList addresses{
        address.toString(),
        QStringLiteral("localhost/") + port + QLatin1Char(':') + file,
        QStringLiteral("127.0.0.1/") + port + QLatin1Char(':') + alias,
        QStringLiteral("127.0.0.1/") + port + QStringLiteral(": ") + file,
    };
    // The file's bytes before any command, compared at the end.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    for (const QString &db : addresses) {
        SCOPED_TRACE(db.toStdString());
        // Both commands target the database file itself with --force, and each must be refused
        // with 1.
        const QList<QStringList> commands{
            {QStringLiteral("export"), db, QStringLiteral("SELECT * FROM KNIHY"), file,
             QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--force")},
            {QStringLiteral("ddl"), db, file, QStringLiteral("--force")},
        };
        for (const QStringList &command : commands) {
            const CliRun r = runCli(command + userArgs(), server().password());
            EXPECT_EQ(r.code, 1) << command.first().toStdString() << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("je sama databáze, ze které se čte")))
                << r.err.toStdString();
        }
        // The same address with another target file succeeds, so the refusal depends on the
        // target, not on the address.
        const QString csv = m_dir.filePath(QStringLiteral("knihy.csv"));
        const CliRun r =
            runCli(QStringList{QStringLiteral("export"), db, QStringLiteral("SELECT * FROM KNIHY"), csv,
                               QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--force")} +
                       userArgs(),
                   server().password());
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(QFile::exists(csv));
    }
    // Still the database (the server itself may have changed a counter in its header page).
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    f.close();
    // Equal size shows nothing was written over the file, and its first four bytes are unchanged.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.left(4), before.left(4));
    Connection c;
    ServerLogin login = server().login();
    login.address = address;
    login.applyTo(c);
    c.open();
    // The database still opens and holds its one row.
    EXPECT_EQ(TestSupport::tableRows(c, QStringLiteral("KNIHY")).size(), 1);
}

namespace {
// A listener whose queue of connections is full: the system drops every further attempt to
// connect without an answer, as a server behind a dropping firewall does.
class FullBacklogListener
{
public:
    // Binds to a loopback port of the system's choice, since a{} leaves the port 0, reads the port
    // back with getsockname, and listens with a backlog of 0; any failure leaves m_full false with
    // a reason.
    FullBacklogListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
            m_reason = QStringLiteral("cannot listen on 127.0.0.1");
            return;
        }
        m_port = ntohs(a.sin_port);
        // Connections nobody accepts fill the queue; the one that no longer gets through shows it is full.
        for (int i = 0; i < 8; ++i) {
            // The first attempt not completed within 300 ms shows that the queue is full.
            if (!connectWithin(300)) {
                m_full = true;
                return;
            }
        }
        m_reason = QStringLiteral("the listener's queue never filled up");
    }
    // Closes every client socket and the listener, which also ends the pending connections.
    ~FullBacklogListener()
    {
        for (const int fd : m_clients)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    bool full() const { return m_full; }
    QString reason() const { return m_reason; }
    int port() const { return m_port; }

private:
    // A non-blocking connect: an immediate 0 counts as connected; otherwise the socket must become
    // writable within the given time and report no error in SO_ERROR. The descriptor is kept in
    // m_clients in every case, so the destructor closes it.
    bool connectWithin(int milliseconds)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        m_clients << fd;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(m_port));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            return true;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, milliseconds) != 1)
            return false;
        int error = 0;
        socklen_t len = sizeof error;
        return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }

    int m_listener = -1;
    int m_port = 0;
    bool m_full = false;
    QString m_reason;
    QList<int> m_clients;
};
} // namespace

// The time limit to reach a server holds when the server drops the attempts to connect (once the
// system's own connect waited over two minutes): the attachment fails within it, the window and
// the batch tool say the server is unreachable.
TEST_F(CliServer, ConnectTimeoutHoldsAgainstAServerThatDropsConnections)
{
    // Without a full queue the listener would answer, and the test would prove nothing.
    FullBacklogListener listener;
    if (!listener.full())
        GTEST_SKIP() << listener.reason().toStdString();
    // The database path is never reached; only the connection attempt matters.
    const DatabaseAddress address =
        DatabaseAddress::server(QStringLiteral("127.0.0.1"), listener.port(), QStringLiteral("/data/x.fdb"));
    // Two limits, to show the time follows the setting rather than a fixed value.
    for (const int seconds : {1, 3}) {
        Connection c;
        ServerLogin login = server().login();
        login.address = address;
        login.applyTo(c);
        c.setConnectTimeout(seconds);
        QElapsedTimer timer;
        timer.start();
        try {
            c.open();
            ADD_FAILURE() << "attached";
        } catch (const DatabaseError &e) {
            // The failure must be classified as an unreachable server, not as another kind of
            // error.
            EXPECT_EQ(connectFailure(e), ConnectFailure::Unreachable) << e.message().toStdString();
        }
        // For 3 s the elapsed time must lie from 2900 ms up to, but not including, 4500 ms.
        EXPECT_LT(timer.elapsed(), seconds * 1000 + 1500) << seconds << " s";
        EXPECT_GE(timer.elapsed(), seconds * 1000 - 100) << seconds << " s";
    }

    // The batch tool with the program's own limit, and nothing keeps it from ending.
    QElapsedTimer timer;
    timer.start();
    const CliRun r = runCli(QStringList{QStringLiteral("structure"), address.toString()} + userArgs(),
                            server().password());
    // The tool uses the program's default limit, with 3 seconds to spare for starting and ending.
    EXPECT_LT(timer.elapsed(), (ServerLogin::kConnectTimeout + 3) * 1000);
    EXPECT_EQ(r.code, 1);
    // The message names the listener's port, which the tool could not reach.
    EXPECT_TRUE(
        r.err.startsWith(QStringLiteral("Chyba připojení k databázi.\nServer 127.0.0.1/%1 není dostupný")
                             .arg(listener.port())))
        << r.err.toStdString();
}
