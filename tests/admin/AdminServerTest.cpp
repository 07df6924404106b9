/*
 * Runs the admin features against one shared Firebird server provided by ServerSuite. The tests
 * cover backups made through the service manager into a local file and restored on the server,
 * exchange with gbak in both directions, stopped tasks that must leave no files, header
 * statistics, sweep and validation, monitoring, and user and role management. AdminServer's
 * helpers turn a file name on the server into a ServerLogin, a ServiceLogin or an open Connection.
 * rows() and metadata() produce the texts compared between a source and its copies. The last test
 * checks UserAdmin's name and password quoting without a server.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../metadata/IsqlTool.h"
#include "AdminFixture.h"
#include "MonitorChecks.h"
#include "admin/Backup.h"
#include "admin/DatabaseStatistics.h"
#include "admin/Maintenance.h"
#include "admin/Restore.h"
#include "admin/UserAdmin.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/FirebirdServer.h"
#include "support/ServerSuite.h"
#include "support/TestSupport.h"

using namespace AdminFixture;
using TestSupport::FirebirdServer;

namespace {

// One server for the suite; its user may manage users with the role RDB$ADMIN.
class AdminServer : public TestSupport::ServerSuite<::testing::Test, true>
{
protected:
    static ServerLogin loginTo(const QString &fileName)
    {
        // The result is a copy of the suite's login, with only the address replaced by the named
        // file on the server.
        ServerLogin login = server().login();
        login.address = server().address(fileName);
        return login;
    }
    static ServiceLogin serviceLogin(const ServerLogin &login)
    {
        Connection c;
        // The login is applied to the connection but the connection is never opened; the service
        // login is taken from its settings.
        login.applyTo(c);
        return ServiceLogin::of(c);
    }
    static void open(Connection &c, const ServerLogin &login)
    {
        login.applyTo(c);
        c.open();
    }
    // A new database on the server with every field type and kind of object.
    static ServerLogin everyFieldType(const QString &fileName)
    {
        const ServerLogin login = loginTo(fileName);
        Connection c;
        login.applyTo(c);
        createEveryFieldType(c);
        return login;
    }
    static QString rows(const ServerLogin &login)
    {
        Connection c;
        open(c, login);
        return allRows(c);
    }
    // isql-fb -x through the server.
    static QString metadata(const ServerLogin &login)
    {
        // The extracted CREATE DATABASE line names the file, which differs between a source and
        // its copies. Replacing it with 'X' lets the metadata texts compare equal. The static
        // expression is compiled once for all calls.
        static const QRegularExpression name(QStringLiteral("CREATE DATABASE '[^']*'"));
        // UTF8 is the character set of the extraction, and the password travels to the tool
        // through ISC_PASSWORD set by runTool.
        const ToolResult r = runTool(QStringLiteral("isql-fb"),
                                     {QStringLiteral("-user"), login.user, QStringLiteral("-ch"),
                                      QStringLiteral("UTF8"), QStringLiteral("-x"), login.address.toString()},
                                     login.password);
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        // The replacement works on a copy because r is const.
        return QString(r.output).replace(name, QStringLiteral("CREATE DATABASE 'X'"));
    }
};

} // namespace

TEST_F(AdminServer, BackupComesToThisComputerAndRestoresOnTheServer)
{
    const ServerLogin source = everyFieldType(QStringLiteral("zdroj.fdb"));
    const QString sourceRows = rows(source);
    const QString sourceMetadata = metadata(source);
    // This guards against a failed extraction. If both extractions came back empty, the later
    // metadata comparisons would pass without checking anything.
    ASSERT_TRUE(sourceMetadata.contains(QStringLiteral("CREATE TABLE ZBOZI")));
    QTemporaryDir local;
    const QString backup = local.filePath(QStringLiteral("zaloha.fbk"));
    RecordingReport report;
    Backup(serviceLogin(source), backup).run(report);
    ASSERT_GT(QFileInfo(backup).size(), 0);
    // The backup arrives on this computer as exactly one file, with no partial or hidden files
    // left beside it.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("zaloha.fbk")});

    const ServerLogin target = loginTo(QStringLiteral("obnovena.fdb"));
    Restore::Options options;
    options.backupFile = backup;
    Restore(serviceLogin(target), options).run(report);
    // The restore is judged by identical rows and identical metadata text compared with the
    // source.
    EXPECT_EQ(rows(target).toStdString(), sourceRows.toStdString());
    EXPECT_EQ(metadata(target).toStdString(), sourceMetadata.toStdString());

    // Debian's gbak restores our backup, and the server restores a backup gbak made.
    const QString byGbak = local.filePath(QStringLiteral("gbak.fdb"));
    // gbak -c creates a database from our backup. Without a password, runTool leaves only ISC_USER
    // set, and the new file is then read through an embedded connection.
    const ToolResult c = runTool(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-user"),
                                                          QStringLiteral("SYSDBA"), backup, byGbak});
    ASSERT_EQ(c.exitCode, 0) << c.output.toStdString();
    {
        Connection embedded;
        TestSupport::configure(embedded, byGbak);
        embedded.open();
        EXPECT_EQ(allRows(embedded).toStdString(), sourceRows.toStdString());
    }
    const QString gbakBackup = local.filePath(QStringLiteral("gbak.fbk"));
    // The gbak backup reads the source through its server address, with the source's password, and
    // is then restored by our Restore.
    const ToolResult b = runTool(
        QStringLiteral("gbak"),
        {QStringLiteral("-b"), QStringLiteral("-user"), source.user, source.address.toString(), gbakBackup},
        source.password);
    ASSERT_EQ(b.exitCode, 0) << b.output.toStdString();
    const ServerLogin fromGbak = loginTo(QStringLiteral("z_gbak.fdb"));
    options.backupFile = gbakBackup;
    Restore(serviceLogin(fromGbak), options).run(report);
    EXPECT_EQ(rows(fromGbak).toStdString(), sourceRows.toStdString());
    EXPECT_EQ(metadata(fromGbak).toStdString(), sourceMetadata.toStdString());
}

TEST_F(AdminServer, StoppedBackupAndRestoreLeaveNothing)
{
    const ServerLogin source = loginTo(QStringLiteral("velka.fdb"));
    {
        Connection c;
        source.applyTo(c);
        // 300000 rows make the backup and restore long enough to be stopped part way.
        c.createDatabase();
        c.open();
        for (const QString &sql : bigTable(300000)) {
            Query q(c);
            q.setSql(sql);
            q.execSql();
            c.transaction().commit();
        }
    }
    QTemporaryDir local;
    const QString backup = local.filePath(QStringLiteral("zaloha.fbk"));
    RecordingReport stopping;
    // The backup stops at the first progress call with a non-empty description. It must throw
    // TaskStopped and leave the folder with no file at all.
    stopping.stopWhen = [](qint64, qint64, const QString &what) { return !what.isEmpty(); };
    EXPECT_THROW(Backup(serviceLogin(source), backup).run(stopping), TaskStopped);
    EXPECT_TRUE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    RecordingReport report;
    // A complete backup is made again, without a stop, so the restore below has input.
    Backup(serviceLogin(source), backup).run(report);
    const ServerLogin target = loginTo(QStringLiteral("zastavena.fdb"));
    Restore::Options options;
    options.backupFile = backup;
    RecordingReport stoppingRestore;
    // The division is integer division: with total 300, total / 3 is 100, so the stop comes at
    // done 101.
    stoppingRestore.stopWhen = [](qint64 done, qint64 total, const QString &) { return done > total / 3; };
    EXPECT_THROW(Restore(serviceLogin(target), options).run(stoppingRestore), TaskStopped);
    // After the stopped restore, nothing may exist at the target address's path.
    EXPECT_FALSE(QFileInfo::exists(target.address.path()));

    // An existing database is replaced only when asked to.
    EXPECT_THROW(Restore(serviceLogin(source), options).run(report), Restore::TargetExists);
    Connection c;
    open(c, source);
    EXPECT_EQ(TestSupport::tableRows(c, QStringLiteral("T")).size(), 300000);
}

TEST_F(AdminServer, HeaderStatisticsAndMaintenanceOnTheServer)
{
    const ServerLogin login = loginTo(QStringLiteral("udrzba.fdb"));
    Connection c;
    login.applyTo(c);
    c.createDatabase();
    c.open();
    TestSupport::TempDatabase unused;
    {
        Query q(c);
        q.setSql(QStringLiteral("CREATE TABLE A (X INTEGER NOT NULL PRIMARY KEY)"));
        q.execSql();
        c.transaction().commit();
    }
    Query q(c);
    // The service's header is compared with the engine's own view. The ODS version must begin with
    // the major number and a dot, so a major of 12 accepts "12.0".
    q.setSql(QStringLiteral("SELECT MON$PAGE_SIZE, MON$ODS_MAJOR, MON$SQL_DIALECT FROM MON$DATABASE"));
    q.open();
    const DatabaseHeader h = DatabaseStatistics::readHeader(serviceLogin(login));
    EXPECT_EQ(QString::number(h.pageSize), q.text(0, 0));
    EXPECT_TRUE(h.odsVersion.startsWith(q.text(0, 1) + QLatin1Char('.')));
    EXPECT_EQ(QString::number(h.dialect), q.text(0, 2));
    q.close();
    c.transaction().commit();

    RecordingReport report;
    const QVector<TableStatistics> tables = DatabaseStatistics::readTables(serviceLogin(login), report);
    // The database holds only table A, so exactly one entry named A is expected.
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables.first().name, QStringLiteral("A"));
    Maintenance::sweep(serviceLogin(login), report);
    // validate returns a count expected to be 0. On failure, the report's lines are printed.
    EXPECT_EQ(Maintenance::validate(serviceLogin(login), report), 0)
        << report.lines().join('\n').toStdString();
}

TEST_F(AdminServer, MonitorSeesStopsAndEnds)
{
    const ServerLogin login = loginTo(QStringLiteral("monitor.fdb"));
    {
        Connection c;
        login.applyTo(c);
        c.createDatabase();
    }
    // The shared checks get only the way to attach, here to the server database.
    MonitorChecks::longStatementIsSeenStoppedAndItsAttachmentEnded([&](Connection &c) { open(c, login); });
}

TEST_F(AdminServer, UsersAndRoles)
{
    ServerLogin admin = loginTo(QStringLiteral("uzivatele.fdb"));
    {
        Connection c;
        admin.applyTo(c);
        c.createDatabase();
        c.open();
        Query q(c);
        q.setSql(QStringLiteral("CREATE ROLE R_UCETNI"));
        q.execSql();
        c.transaction().commit();
        // Firebird 3 takes the role of a user administrator only where the database grants it.
        q.setSql(QStringLiteral("GRANT RDB$ADMIN TO %1").arg(admin.user));
        q.execSql();
        c.transaction().commit();
    }
    // The role is set only after the grant is committed, and every later open of admin uses it.
    admin.role = QStringLiteral("RDB$ADMIN");
    Connection c;
    open(c, admin);
    // Quotes, a percent sign, spaces and Czech letters travel exactly.
    const QString password = QStringLiteral("a'b\"c %1 ž'' --");
    UserAdmin::createUser(c, QStringLiteral("novak"), password, QStringLiteral("Jan"),
                          QStringLiteral("Novák"));
    QVector<UserAdmin::User> users = UserAdmin::users(c);
    const auto find = [&](const QString &name) {
        return std::find_if(users.begin(), users.end(),
                            [&](const UserAdmin::User &u) { return u.name == name; });
    };
    // The name is looked up in upper case because it was given unquoted.
    ASSERT_NE(find(QStringLiteral("NOVAK")), users.end());
    EXPECT_EQ(find(QStringLiteral("NOVAK"))->lastName, QStringLiteral("Novák"));

    // The new user's login points at the same database, using the password with special
    // characters.
    ServerLogin novak = loginTo(QStringLiteral("uzivatele.fdb"));
    novak.user = QStringLiteral("NOVAK");
    novak.password = password;
    {
        Connection n;
        EXPECT_NO_THROW(open(n, novak));
    }
    // After the change, the old password must fail and the new one must work.
    UserAdmin::changePassword(c, QStringLiteral("NOVAK"), QStringLiteral("nové heslo"));
    {
        Connection n;
        EXPECT_THROW(open(n, novak), DatabaseError);
        novak.password = QStringLiteral("nové heslo");
        EXPECT_NO_THROW(open(n, novak));
    }
    EXPECT_TRUE(UserAdmin::roles(c).contains(QStringLiteral("R_UCETNI")));
    UserAdmin::grantRole(c, QStringLiteral("R_UCETNI"), QStringLiteral("NOVAK"));
    users = UserAdmin::users(c);
    EXPECT_EQ(find(QStringLiteral("NOVAK"))->roles, QStringList{QStringLiteral("R_UCETNI")});
    UserAdmin::revokeRole(c, QStringLiteral("R_UCETNI"), QStringLiteral("NOVAK"));
    users = UserAdmin::users(c);
    EXPECT_TRUE(find(QStringLiteral("NOVAK"))->roles.isEmpty());
    // Once the user is dropped, it is absent from the list and cannot log in any more.
    UserAdmin::dropUser(c, QStringLiteral("NOVAK"));
    users = UserAdmin::users(c);
    EXPECT_EQ(find(QStringLiteral("NOVAK")), users.end());
    Connection n;
    EXPECT_THROW(open(n, novak), DatabaseError);
}

TEST(UserAdmin, NamesAndPasswordsAreQuotedSafely)
{
    // An unquoted name is trimmed and upper-cased. A quoted name keeps its case, and doubled
    // quotes inside it become single. Blank names and 40-character names are rejected. A password
    // literal doubles its quotes, and an empty password or one containing a newline is rejected.
    EXPECT_EQ(UserAdmin::storedName(QStringLiteral(" novak ")), QStringLiteral("NOVAK"));
    EXPECT_EQ(UserAdmin::storedName(QStringLiteral("\"Novák \"\"J\"\"\"")), QStringLiteral("Novák \"J\""));
    EXPECT_EQ(UserAdmin::storedName(QStringLiteral("Novák")), QStringLiteral("Novák"));
    EXPECT_THROW(UserAdmin::storedName(QStringLiteral("  ")), Error);
    EXPECT_THROW(UserAdmin::storedName(QString(40, QLatin1Char('A'))), Error);
    EXPECT_EQ(UserAdmin::passwordLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    EXPECT_THROW(UserAdmin::passwordLiteral(QString()), Error);
    EXPECT_THROW(UserAdmin::passwordLiteral(QStringLiteral("a\nb")), Error);
}
