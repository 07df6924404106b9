// velurion-cli backup, restore, stats, validate, sweep and monitor: the real program in its own
// process, on a file through the embedded engine and on a server the test starts.
#include "cli/CommandLine.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/Programs.h"
#include "support/ServerSuite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/types.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

using TestSupport::CliRun;
using TestSupport::runCli;

// Two statements: the table, then one EXECUTE BLOCK that inserts count rows with IDs 0 to count-1,
// so count 3 gives IDs 0, 1 and 2 named "name 0", "name 1" and "name 2", without one statement per
// row.
QStringList bigTable(int count)
{
    return {QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"),
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                           "INSERT INTO T VALUES (:I, 'name ' || :I); I = I + 1; END END")
                .arg(count)};
}

// Hidden entries are listed too, so a leftover temporary file counts; "." and ".." are left out;
// entryList sorts by name.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Opens a connection of its own, so it sees the file as the command in the other process left it;
// the count is read from the first row's first column.
qint64 rowCount(const QString &path)
{
    Connection c;
    TestSupport::configure(c, path);
    c.open();
    Query q(c);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM T"));
    q.open();
    return q.text(0, 0).toLongLong();
}

} // namespace

TEST(AdminCommands, BackupRestoreStatsValidateSweepAndMonitor)
{
    TestSupport::TempDatabase db(bigTable(1000));
    db.connection().close();
    const QString dir = db.folder();
    const QString backup = dir + QStringLiteral("/zaloha.fbk");
    const QString copy = dir + QStringLiteral("/kopie.fdb");

    CliRun r = runCli({QStringLiteral("backup"), db.path(), backup});
    ASSERT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    // The first backup's bytes are kept to prove that a refused second backup leaves the file as
    // it was.
    const QByteArray first = [&] {
        QFile f(backup);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    r = runCli({QStringLiteral("backup"), db.path(), backup});
    // Without --force an existing target is refused, and the error names the option that allows
    // it.
    EXPECT_EQ(r.code, kExitError);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--force"))) << r.err.toStdString();
    {
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), first);
    }
    EXPECT_EQ(runCli({QStringLiteral("backup"), db.path(), backup, QStringLiteral("--force")}).code,
              kExitSuccess);
    // Never over the database itself.
    r = runCli({QStringLiteral("backup"), db.path(), db.path(), QStringLiteral("--force")});
    EXPECT_EQ(r.code, kExitError);
    // All 1000 rows are still there after the refused backup over the database.
    EXPECT_EQ(rowCount(db.path()), 1000);

    r = runCli({QStringLiteral("restore"), backup, copy});
    ASSERT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    EXPECT_EQ(rowCount(copy), 1000);
    r = runCli({QStringLiteral("restore"), backup, copy});
    // A restore onto an existing file is refused the same way.
    EXPECT_EQ(r.code, kExitError);
    EXPECT_TRUE(r.err.contains(QStringLiteral("již existuje"))) << r.err.toStdString();
    EXPECT_EQ(runCli({QStringLiteral("restore"), backup, copy, QStringLiteral("--force")}).code,
              kExitSuccess);
    EXPECT_EQ(rowCount(copy), 1000);

    r = runCli({QStringLiteral("stats"), copy});
    ASSERT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    // The page size line, and a line for table T with its row count between tabs.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Velikost stránky: 8192 B"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nT\t1000\t"))) << r.out.toStdString();

    r = runCli({QStringLiteral("validate"), copy});
    EXPECT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Validation finished"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("bez chyb"))) << r.out.toStdString();

    r = runCli({QStringLiteral("sweep"), copy});
    EXPECT_EQ(r.code, kExitSuccess) << r.err.toStdString();

    r = runCli({QStringLiteral("monitor"), copy});
    EXPECT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Připojení\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("tento monitor"))) << r.out.toStdString();

    // Exactly these three files: none of the commands leaves a temporary file behind.
    EXPECT_EQ(entries(dir), QStringList({QStringLiteral("kopie.fdb"), QStringLiteral("test.fdb"),
                                         QStringLiteral("zaloha.fbk")}));
}

TEST(AdminCommands, WrongCommandLinesEndWithTwo)
{
    // Missing arguments, one argument too many, and options that these commands do not take.
    const QList<QStringList> cases = {
        {QStringLiteral("backup"), QStringLiteral("a.fdb")},
        {QStringLiteral("restore"), QStringLiteral("a.fbk")},
        {QStringLiteral("stats")},
        {QStringLiteral("monitor"), QStringLiteral("a.fdb"), QStringLiteral("b.fdb")},
        {QStringLiteral("stats"), QStringLiteral("a.fdb"), QStringLiteral("--format"), QStringLiteral("csv")},
        {QStringLiteral("sweep"), QStringLiteral("a.fdb"), QStringLiteral("--force")},
    };
    for (const QStringList &args : cases) {
        const CliRun r = runCli(args);
        // Usage errors end with kExitUsage and point to the help.
        EXPECT_EQ(r.code, kExitUsage) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("velurion-cli --help"))) << r.err.toStdString();
    }
}

// Ctrl+C while the engine writes the backup or builds the restored database.
TEST(AdminCommands, CtrlCStopsBackupAndRestoreLeavingNothing)
{
    // Enough rows that the backup and the restore are still running when the signal arrives.
    TestSupport::TempDatabase db(bigTable(600000));
    db.connection().close();
    const QString dir = db.folder();
    const QString backup = dir + QStringLiteral("/zaloha.fbk");
    ASSERT_EQ(runCli({QStringLiteral("backup"), db.path(), backup}).code, kExitSuccess);
    // The listing after the backup that the restore case reads from; both interrupted commands
    // must leave it unchanged.
    const QStringList before = entries(dir);
    struct Case
    {
        QStringList args;
        int signal;
    };
    // SIGINT for the backup and SIGTERM for the restore, so both signals are covered.
    const QList<Case> cases = {
        {{QStringLiteral("backup"), db.path(), dir + QStringLiteral("/druha.fbk")}, SIGINT},
        {{QStringLiteral("restore"), backup, dir + QStringLiteral("/nova.fdb")}, SIGTERM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.first().toStdString());
        QProcess cli;
        cli.start(QStringLiteral(VELURION_CLI_PATH), c.args);
        ASSERT_TRUE(cli.waitForStarted());
        // The engine gets time to start writing; the ASSERT that the process still runs makes sure
        // it had not finished before the signal, which would prove nothing.
        QThread::msleep(700);
        ASSERT_EQ(cli.state(), QProcess::Running) << cli.readAllStandardError().toStdString();
        // Timed from the moment the signal is sent.
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(::kill(pid_t(cli.processId()), c.signal), 0);
        ASSERT_TRUE(cli.waitForFinished(10000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode(), kExitInterrupted) << err.toStdString();
        // The process must end within 2 seconds of the signal.
        EXPECT_LE(timer.elapsed(), 2000);
        EXPECT_TRUE(err.contains(QStringLiteral("Přerušeno."))) << err.toStdString();
        // No partial backup or database is left in the folder.
        EXPECT_EQ(entries(dir), before);
    }
}

class AdminCommandsOnServer : public TestSupport::ServerSuite<>
{
};

TEST_F(AdminCommandsOnServer, BackupToThisComputerAndRestoreOnTheServer)
{
    Connection c;
    // openOwnDatabase creates the database on the server and returns the login for it; the
    // connection is closed before the command runs.
    const ServerLogin login = openOwnDatabase(c, bigTable(500));
    c.close();
    QTemporaryDir local;
    const QString backup = local.filePath(QStringLiteral("zaloha.fbk"));
    const QStringList user = {QStringLiteral("--user"), server().user()};
    // The password is passed to runCli separately, not among the arguments.
    CliRun r = runCli(QStringList{QStringLiteral("backup"), login.address.toString(), backup} + user,
                      server().password());
    ASSERT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    const QString target = server().address(QStringLiteral("obnovena.fdb")).toString();
    // The backup on this computer is restored to a new file on the server.
    r = runCli(QStringList{QStringLiteral("restore"), backup, target} + user, server().password());
    ASSERT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    r = runCli(QStringList{QStringLiteral("stats"), target} + user, server().password());
    ASSERT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nT\t500\t"))) << r.out.toStdString();
    r = runCli(QStringList{QStringLiteral("monitor"), target} + user, server().password());
    EXPECT_EQ(r.code, kExitSuccess) << r.err.toStdString();
    // The monitor output lists the connected user.
    EXPECT_TRUE(r.out.contains(server().user())) << r.out.toStdString();
    // Without a password and a terminal the command says so and touches nothing.
    r = runCli({QStringLiteral("restore"), backup, server().address(QStringLiteral("dalsi.fdb")).toString()});
    // No password and no terminal is a usage error, and the message names the environment
    // variable.
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ISC_PASSWORD"))) << r.err.toStdString();
}

int main(int argc, char **argv)
{
    // One application object for the whole run, created before any test.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
