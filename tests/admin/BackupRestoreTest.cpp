/*
 * Exercises Backup and Restore on local database files. One test makes a full round trip of every
 * field type and compares the rows and isql metadata. Others cover exchange with gbak, stopping
 * either task midway, refusing to overwrite, and restore options. Source builds the reference
 * database in its own temporary folder for each test that needs it. filesIn checks that no stray
 * or partial files remain beside the results. RecordingReport's stopWhen drives the stop tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../metadata/IsqlTool.h"
#include "AdminFixture.h"
#include "admin/Backup.h"
#include "admin/Restore.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/TestSupport.h"

using namespace AdminFixture;
using TestSupport::TempDatabase;

namespace {

// The connection is closed before returning, so this process keeps no attachment to the file.
QString rowsOf(const QString &path)
{
    Connection c;
    TestSupport::configure(c, path);
    c.open();
    const QString rows = allRows(c);
    c.close();
    return rows;
}

// Files of the folder, hidden ones too, without "." and "..".
QStringList filesIn(const QString &folder)
{
    // System files are listed too, so leftovers of any kind show up. QDir sorts the names, which
    // lets the tests compare fixed lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A database with every field type and every kind of object, closed; its rows and isql -x.
struct Source
{
    QTemporaryDir dir;
    QString path;
    QString rows;
    QString metadata;

    // The connection is closed before IsqlTool::extract runs, so the file is no longer attached by
    // this process when the extraction and later backups use it.
    Source()
    {
        path = dir.filePath(QStringLiteral("zdroj.fdb"));
        Connection c;
        TestSupport::configure(c, path);
        createEveryFieldType(c);
        rows = allRows(c);
        c.close();
        metadata = IsqlTool::extract(path);
    }
};

} // namespace

TEST(BackupRestore, EveryTypeComesBackWithItsRowsAndMetadata)
{
    Source source;
    ASSERT_TRUE(source.rows.contains(QStringLiteral("Žluťoučký kůň")));
    ASSERT_TRUE(source.metadata.contains(QStringLiteral("CREATE TABLE ZBOZI")))
        << source.metadata.toStdString();
    const QString backup = source.dir.filePath(QStringLiteral("zaloha.fbk"));
    RecordingReport backupReport;
    Backup(loginFor(source.path), backup).run(backupReport);
    ASSERT_TRUE(QFileInfo(backup).size() > 0);
    // The backup report must carry the service's per-table line for ZBOZI.
    EXPECT_TRUE(backupReport.lines().join('\n').contains(QStringLiteral("writing data for table ZBOZI")));
    // Only the source and its backup may remain, listed in name order.
    EXPECT_EQ(filesIn(source.dir.path()),
              QStringList({QStringLiteral("zaloha.fbk"), QStringLiteral("zdroj.fdb")}));

    const QString restored = source.dir.filePath(QStringLiteral("obnovena.fdb"));
    RecordingReport restoreReport;
    Restore::Options options;
    options.backupFile = backup;
    Restore(loginFor(restored), options).run(restoreReport);
    EXPECT_EQ(rowsOf(restored).toStdString(), source.rows.toStdString());
    EXPECT_EQ(IsqlTool::extract(restored).toStdString(), source.metadata.toStdString());
    EXPECT_TRUE(restoreReport.lines().join('\n').contains(QStringLiteral("restoring data for table ZBOZI")));
}

// Debian's gbak reads our backup, and a backup of gbak's restores here.
TEST(BackupRestore, GbakReadsOurBackupAndWeReadGbaks)
{
    Source source;
    const QString ours = source.dir.filePath(QStringLiteral("nase.fbk"));
    RecordingReport report;
    Backup(loginFor(source.path), ours).run(report);
    const QString byGbak = source.dir.filePath(QStringLiteral("gbak.fdb"));
    // gbak restores our backup without a password, through runTool's SYSDBA environment.
    const ToolResult c = runTool(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-user"),
                                                          QStringLiteral("SYSDBA"), ours, byGbak});
    ASSERT_EQ(c.exitCode, 0) << c.output.toStdString();
    EXPECT_EQ(rowsOf(byGbak).toStdString(), source.rows.toStdString());
    EXPECT_EQ(IsqlTool::extract(byGbak).toStdString(), source.metadata.toStdString());

    const QString theirs = source.dir.filePath(QStringLiteral("gbak.fbk"));
    const ToolResult b = runTool(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-user"),
                                                          QStringLiteral("SYSDBA"), source.path, theirs});
    ASSERT_EQ(b.exitCode, 0) << b.output.toStdString();
    const QString byUs = source.dir.filePath(QStringLiteral("nase.fdb"));
    Restore::Options options;
    options.backupFile = theirs;
    Restore(loginFor(byUs), options).run(report);
    EXPECT_EQ(rowsOf(byUs).toStdString(), source.rows.toStdString());
    EXPECT_EQ(IsqlTool::extract(byUs).toStdString(), source.metadata.toStdString());
}

TEST(BackupRestore, StoppedBackupLeavesNoFileAndTheOldOneAsItWas)
{
    // The database is filled by bigTable and then closed, so the backup runs on a file with no
    // open attachment.
    TempDatabase db(bigTable(300000));
    db.connection().close();
    const QString target = db.folder() + QStringLiteral("/zaloha.fbk");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("stará záloha");
    }
    RecordingReport report;
    // The backup stops at the first progress whose text contains this word.
    report.stopWhen = [](qint64, qint64, const QString &what) {
        return what.contains(QStringLiteral("záznamů"));
    };
    EXPECT_THROW(Backup(loginFor(db.path()), target).run(report), TaskStopped);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("stará záloha"));
    // No temporary file may remain beside the old backup.
    EXPECT_EQ(filesIn(db.folder()), QStringList({QStringLiteral("test.fdb"), QStringLiteral("zaloha.fbk")}));
}

TEST(BackupRestore, StoppedRestoreLeavesNoDatabase)
{
    TempDatabase db(bigTable(300000));
    db.connection().close();
    const QString backup = db.folder() + QStringLiteral("/zaloha.fbk");
    RecordingReport report;
    Backup(loginFor(db.path()), backup).run(report);
    Restore::Options options;
    options.backupFile = backup;
    RecordingReport stopping;
    // The restore stops once done passes a third of total, for example at 101 of 300.
    stopping.stopWhen = [](qint64 done, qint64 total, const QString &) { return done > total / 3; };
    EXPECT_THROW(Restore(loginFor(db.folder() + QStringLiteral("/nova.fdb")), options).run(stopping),
                 TaskStopped);
    // The stopped restore must leave no nova.fdb behind.
    EXPECT_EQ(filesIn(db.folder()), QStringList({QStringLiteral("test.fdb"), QStringLiteral("zaloha.fbk")}));
}

TEST(BackupRestore, RestoreReplacesOnlyWhenToldAndNeverADatabaseInUse)
{
    TempDatabase db(
        {QStringLiteral("CREATE TABLE A (X INTEGER)"), QStringLiteral("INSERT INTO A VALUES (1)")});
    const QString backup = db.folder() + QStringLiteral("/zaloha.fbk");
    RecordingReport report;
    Backup(loginFor(db.path()), backup).run(report);

    const QString other = db.folder() + QStringLiteral("/jina.fdb");
    {
        TempDatabase unused; // a database of its own with other contents
        Connection c;
        TestSupport::configure(c, other);
        c.createDatabase();
    }
    Restore::Options options;
    options.backupFile = backup;
    // Without the replace option, an existing file makes the restore throw TargetExists.
    EXPECT_THROW(Restore(loginFor(other), options).run(report), Restore::TargetExists);
    // The open database itself: held by this process's attachment.
    options.replace = true;
    try {
        Restore(loginFor(db.path()), options).run(report);
        FAIL() << "restored over a database in use";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("má otevřenou"))) << e.message().toStdString();
    }
    EXPECT_EQ(TestSupport::tableRows(db.connection(), QStringLiteral("A")),
              QList<QStringList>({{QStringLiteral("1")}}));
    // The same options replace the other file, which no connection holds, and its contents become
    // the backup's single row.
    Restore(loginFor(other), options).run(report);
    Connection c;
    TestSupport::configure(c, other);
    c.open();
    EXPECT_EQ(TestSupport::tableRows(c, QStringLiteral("A")), QList<QStringList>({{QStringLiteral("1")}}));
    EXPECT_EQ(filesIn(db.folder()), QStringList({QStringLiteral("jina.fdb"), QStringLiteral("test.fdb"),
                                                 QStringLiteral("zaloha.fbk")}));
}

TEST(BackupRestore, RestoreTakesPageSizeAndLeavesIndexesInactiveWhenAsked)
{
    TempDatabase db({QStringLiteral("CREATE TABLE A (X INTEGER NOT NULL)"),
                     QStringLiteral("CREATE INDEX IX_A ON A (X)"),
                     QStringLiteral("INSERT INTO A VALUES (1)")});
    const QString backup = db.folder() + QStringLiteral("/zaloha.fbk");
    RecordingReport report;
    Backup(loginFor(db.path()), backup).run(report);
    Restore::Options options;
    options.backupFile = backup;
    // The page size and inactive indexes are checked through MON$PAGE_SIZE and RDB$INDEX_INACTIVE
    // equal to 1.
    options.pageSize = 16384;
    options.withoutIndexes = true;
    const QString target = db.folder() + QStringLiteral("/nova.fdb");
    Restore(loginFor(target), options).run(report);
    Connection c;
    TestSupport::configure(c, target);
    c.open();
    Query q(c);
    q.setSql(QStringLiteral("SELECT MON$PAGE_SIZE, (SELECT RDB$INDEX_INACTIVE FROM RDB$INDICES WHERE "
                            "RDB$INDEX_NAME = 'IX_A') FROM MON$DATABASE"));
    q.open();
    EXPECT_EQ(q.text(0, 0), QStringLiteral("16384"));
    EXPECT_EQ(q.text(0, 1), QStringLiteral("1"));
}
