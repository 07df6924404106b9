// The window's menu "Správa": backup and restore beside the window with progress and a stop, the
// properties window, and the monitor dock seeing, stopping and refusing.
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "admin/AdminTask.h"
#include "admin/MonitorSession.h"
#include "admin/ui/AdminTools.h"
#include "admin/ui/DatabasePropertiesWindow.h"
#include "admin/ui/MonitorDock.h"
#include "admin/ui/RestoreDialog.h"
#include "admin/ui/TaskProgressDialog.h"

namespace {

// Statements that create table T and fill it with count rows from a single execute block.
QStringList bigTable(int count)
{
    return {QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"),
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                           "INSERT INTO T VALUES (:I, 'name ' || :I); I = I + 1; END END")
                .arg(count)};
}

// Waits for a condition while the window's events run; false when it did not come in time.
template <typename Condition> bool waitFor(Condition condition, int ms)
{
    // Polls every 20 ms. QTest::qWait processes events, so queued signals from background work are
    // delivered while waiting.
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The folder's files, hidden ones included, so any leftover temporary or partial file would show
// up.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class AdminWindow : public WindowFixture
{
protected:
    // Finds the window's AdminTools child and records a failure if there is none.
    AdminTools &admin() const
    {
        AdminTools *a = window->findChild<AdminTools *>();
        EXPECT_NE(a, nullptr);
        return *a;
    }
    // Blocks until the background task ends, then processes events. This lets its finish handlers
    // update the window, the log and the prompts before the test checks them.
    void finishTask()
    {
        admin().task().waitForFinished();
        QCoreApplication::processEvents();
    }
};

TEST_F(AdminWindow, BackupRunsBesideTheWindowWithProgressAndStops)
{
    // 300 000 rows make the backup long enough to run a statement meanwhile and to stop it part
    // way.
    TestSupport::TempDatabase db(bigTable(300000));
    db.connection().close();
    // The fixture's own attachment is closed, and the window makes its own.
    connectTo(db.path());
    ASSERT_TRUE(action("Akce_ZalohovatDatabazi")->isEnabled());

    const QString file = db.folder() + QStringLiteral("/zaloha.fbk");
    // The file chooser's answer for the next backup.
    prompts.chooseFile(file);
    action("Akce_ZalohovatDatabazi")->trigger();
    // trigger returns with the task still running, and the action is disabled so a second backup
    // cannot start.
    ASSERT_TRUE(admin().task().isRunning());
    EXPECT_FALSE(action("Akce_ZalohovatDatabazi")->isEnabled());
    // The window goes on while the engine writes: a statement runs meanwhile.
    run(QStringLiteral("SELECT COUNT(*) FROM T"));
    // The statement ran and gave its count while the backup was still going.
    EXPECT_EQ(window->dotaz().text(0, 0), QStringLiteral("300000"));
    TaskProgressDialog *progress = admin().progressDialog();
    // Either the bar has received a maximum from the progress, or the task has already ended; a
    // backup may finish before any progress arrives.
    ASSERT_TRUE(waitFor([&] { return progress->progressBar()->maximum() > 0 || !admin().task().isRunning(); },
                        10000));
    finishTask();
    // The progress dialog hides once the task finishes.
    EXPECT_FALSE(progress->isVisible());
    EXPECT_GT(QFileInfo(file).size(), 0);
    // The engine's own verbose lines go into the window's log next to the program's line.
    EXPECT_TRUE(log().contains(QStringLiteral("writing data for table T"))) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Záloha dokončena"))) << log().toStdString();
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_TRUE(prompts.messages.back().text.contains(QStringLiteral("Záloha je hotová")));

    // Zastavit: no file, the one before left as it was.
    const QByteArray before = [&] {
        // The first backup's bytes, to compare with the file after the stopped run.
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    prompts.chooseFile(file);
    action("Akce_ZalohovatDatabazi")->trigger();
    // Waits until the progress detail reports records, so the stop comes while data is being
    // written and not before the task has started.
    ASSERT_TRUE(
        waitFor([&] { return progress->detail()->text().contains(QStringLiteral("záznamů")); }, 20000));
    // The stop comes from the dialog's button, and then the test waits for the task to end.
    progress->stopButton()->click();
    finishTask();
    EXPECT_TRUE(log().contains(QStringLiteral("Záloha zastavena uživatelem"))) << log().toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The stopped backup left the earlier file exactly as it was, byte for byte.
    EXPECT_EQ(f.readAll(), before);
    // Only the database and the backup remain; the stopped run left no other file, hidden or not.
    EXPECT_EQ(entries(db.folder()), QStringList({QStringLiteral("test.fdb"), QStringLiteral("zaloha.fbk")}));
}

TEST_F(AdminWindow, RestoreAsksBeforeReplacingAndNeverOverTheOpenDatabase)
{
    TestSupport::TempDatabase db(
        {QStringLiteral("CREATE TABLE A (X INTEGER)"), QStringLiteral("INSERT INTO A VALUES (7)")});
    db.connection().close();
    connectTo(db.path());
    const QString backup = db.folder() + QStringLiteral("/zaloha.fbk");
    // A backup made first through the same action, to restore from.
    prompts.chooseFile(backup);
    action("Akce_ZalohovatDatabazi")->trigger();
    finishTask();

    // Each restore fills the dialog with the backup file, a target and the 16384 page size, found
    // by its data value. It then triggers the action and waits for the task.
    const auto restoreInto = [&](const QString &target) {
        // The handler holds target by reference, which is valid because the handler runs inside
        // trigger while restoreInto is still running.
        prompts.handleDialog([&](QDialog &d) {
            auto &dialog = dynamic_cast<RestoreDialog &>(d);
            dialog.backupEdit()->setText(backup);
            dialog.targetEdit()->setText(target);
            dialog.pageSizeBox()->setCurrentIndex(dialog.pageSizeBox()->findData(16384));
            dialog.accept();
            return dialog.result();
        });
        action("Akce_ObnovitZeZalohy")->trigger();
        finishTask();
    };
    // The open database is refused before anything starts.
    restoreInto(db.path());
    // No task was started for the open database's path; the refusal comes only as a message.
    EXPECT_FALSE(admin().task().isRunning());
    EXPECT_TRUE(prompts.messages.back().text.contains(QStringLiteral("přes otevřenou databázi")))
        << prompts.messages.back().text.toStdString();

    // A new file beside the original, restored and then opened to read the row back.
    const QString copy = db.folder() + QStringLiteral("/kopie.fdb");
    restoreInto(copy);
    EXPECT_TRUE(log().contains(QStringLiteral("Obnova dokončena"))) << log().toStdString();
    Connection c;
    TestSupport::configure(c, copy);
    c.open();
    EXPECT_EQ(TestSupport::tableRows(c, QStringLiteral("A")), QList<QStringList>({{QStringLiteral("7")}}));
    // Closed before the same file is restored over again.
    c.close();

    // An existing file: asked first; No leaves it.
    const QDateTime modified = QFileInfo(copy).lastModified();
    // The answer No to the replace question. The file's modification time shows it was not
    // touched.
    prompts.answerMessage(Prompts::No);
    restoreInto(copy);
    EXPECT_TRUE(prompts.messages.back().text.contains(QStringLiteral("již existuje")));
    EXPECT_EQ(QFileInfo(copy).lastModified(), modified);
    // Yes replaces the file, and the restore completes.
    prompts.answerMessage(Prompts::Yes);
    restoreInto(copy);
    EXPECT_TRUE(prompts.messages.back().text.contains(QStringLiteral("Databáze je obnovena")))
        << prompts.messages.back().text.toStdString();
}

TEST_F(AdminWindow, PropertiesShowTheHeaderAndSortableTables)
{
    // VELKA gets one row for each row of RDB$FIELDS, far more than MALA's single row, so sorting
    // by records gives a known order.
    TestSupport::TempDatabase db({QStringLiteral("CREATE TABLE MALA (X INTEGER)"),
                                  QStringLiteral("INSERT INTO MALA VALUES (1)"),
                                  QStringLiteral("CREATE TABLE VELKA (X INTEGER)"),
                                  QStringLiteral("INSERT INTO VELKA SELECT 1 FROM RDB$FIELDS")});
    db.connection().close();
    connectTo(db.path());
    // The users of a server only: the embedded engine's security database is the system's.
    EXPECT_FALSE(action("Akce_UzivateleARole")->isEnabled());
    action("Akce_VlastnostiDatabaze")->trigger();
    DatabasePropertiesWindow *w = admin().propertiesWindow();
    ASSERT_NE(w, nullptr);
    // The properties are read by a background task. Waiting and then processing events lets the
    // window fill its tables.
    w->task().waitForFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->header().pageSize, 8192);
    QTableWidget *header = w->headerTable();
    ASSERT_GT(header->rowCount(), 10);
    // The first header row is the page size, shown with its unit.
    EXPECT_EQ(header->item(0, 0)->text(), QStringLiteral("Velikost stránky"));
    EXPECT_EQ(header->item(0, 1)->text(), QStringLiteral("8192 B"));
    // A fresh database shows no warning.
    EXPECT_TRUE(w->warningLabel()->isHidden());
    QTableView *tables = w->tablesView();
    // Only the two user tables.
    ASSERT_EQ(tables->model()->rowCount(), 2);
    // Sorted by records, most first.
    tables->sortByColumn(1, Qt::DescendingOrder);
    // Column 1 holds the record count.
    EXPECT_EQ(tables->model()->index(0, 0).data().toString(), QStringLiteral("VELKA"));
    tables->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(tables->model()->index(0, 0).data().toString(), QStringLiteral("MALA"));

    // Validation asks first and reports into the window and the log.
    prompts.answerMessage(Prompts::Yes);
    // validate asks first, which is answered Yes above, and then runs as the window's task.
    w->validate();
    w->task().waitForFinished();
    QCoreApplication::processEvents();
    // The engine's report text appears in the window, while the log gets the program's line.
    EXPECT_TRUE(w->reportView()->toPlainText().contains(QStringLiteral("Validation finished")));
    EXPECT_TRUE(log().contains(QStringLiteral("Validace dokončena"))) << log().toStdString();
    EXPECT_TRUE(prompts.messages.back().text.contains(QStringLiteral("nenašla žádné chyby")));
    w->close();
}

TEST_F(AdminWindow, MonitorSeesTheWindowsStatementStopsItAndNeverEndsItself)
{
    TestSupport::TempDatabase db;
    db.connection().close();
    // The window is shown so that its dock can become visible.
    window->show();
    connectTo(db.path());
    // The action toggles the dock; triggering it again at the end hides it.
    action("Akce_Monitor")->trigger();
    MonitorDock *dock = admin().monitorDock();
    ASSERT_TRUE(dock->isVisible());

    // The window's own statement runs on its attachment: another one for the monitor.
    editor("SynEdit1")
        ->setTextCrLf(
            QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D"));
    // A four-way cross join of the catalogue runs long enough to be seen and stopped.
    action("Akce_SpustitSQL")->trigger();
    QElapsedTimer seen;
    seen.start();
    // The monitor refreshes every kRefreshMs, so the limit allows two seconds more than one
    // refresh period.
    ASSERT_TRUE(
        waitFor([&] { return dock->statementsTable()->rowCount() == 1; }, 2000 + MonitorDock::kRefreshMs))
        << "no running statement in the monitor";
    // Column 4 holds the statement's text.
    EXPECT_TRUE(dock->statementsTable()->item(0, 4)->text().contains(QStringLiteral("RDB$FIELDS D")));
    // The window's, the monitor's and the one that reads the catalogue for completion.
    EXPECT_GE(dock->attachmentsTable()->rowCount(), 2);

    // The stop acts on the selected statement, once its question has been answered Yes.
    dock->statementsTable()->selectRow(0);
    prompts.answerMessage(Prompts::Yes);
    QElapsedTimer stopping;
    stopping.start();
    dock->stopButton()->click();
    // The window's statement must end within half a second of the click.
    ASSERT_TRUE(waitFor([&] { return !window->prikazBezi(); }, 500)) << "still running after half a second";
    QCoreApplication::processEvents();
    // The window reports the engine's cancel error, whose text contains "cancelled".
    EXPECT_TRUE(prompts.messages.back().text.contains(QStringLiteral("cancelled")))
        << prompts.messages.back().text.toStdString();

    // Its own attachment: refused without asking.
    dock->session().waitForIdle();
    // The test waits for the session to go idle, refreshes, and waits again, so the table lists
    // the current attachments.
    dock->refresh();
    dock->session().waitForIdle();
    QTableWidget *attachments = dock->attachmentsTable();
    // Column 5 marks the monitor's own attachment, and that row is selected.
    for (int r = 0; r < attachments->rowCount(); ++r)
        if (attachments->item(r, 5)->text() == QStringLiteral("tento monitor"))
            attachments->selectRow(r);
    // The count beforehand; exactly one new message is expected.
    const size_t messages = prompts.messages.size();
    dock->endButton()->click();
    ASSERT_EQ(prompts.messages.size(), messages + 1);
    EXPECT_EQ(prompts.messages.back().text, QStringLiteral("Monitor nemůže odpojit své vlastní připojení."));
    // An information message, not a question.
    EXPECT_FALSE(prompts.messages.back().yesNo);

    action("Akce_Monitor")->trigger();
    EXPECT_FALSE(dock->isVisible());
}

// A transaction left open while 20 000 others start and end: the header's gap, and the warning.
TEST_F(AdminWindow, PropertiesWarnOfALongOpenTransaction)
{
    TestSupport::TempDatabase db({QStringLiteral("CREATE TABLE A (X INTEGER)")});
    db.connection().close();
    // Without forced writes the 20 000 commits take moments instead of minutes.
    QProcess gfix;
    // gfix -write async turns forced writes off.
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                        QStringLiteral("-write"), QStringLiteral("async"), db.path()});
    // gfix gets at most one minute to finish.
    ASSERT_TRUE(gfix.waitForFinished(60000) && gfix.exitCode() == 0)
        << gfix.readAllStandardError().toStdString();
    db.connection().open();
    // holder's open query keeps its transaction active, so it stays the oldest active one while
    // the others run.
    Connection holder;
    TestSupport::configure(holder, db.path());
    holder.open();
    {
        Query q(holder);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM A"));
        q.open();
    }
    // 20001 autonomous transactions, each started and committed inside the block, move the next
    // transaction number at least 20000 past the oldest active one.
    db.exec({QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20001) DO BEGIN "
                            "IN AUTONOMOUS TRANSACTION DO INSERT INTO A VALUES (:I); I = I + 1; END END")});
    connectTo(db.path());
    action("Akce_VlastnostiDatabaze")->trigger();
    DatabasePropertiesWindow *w = admin().propertiesWindow();
    ASSERT_NE(w, nullptr);
    w->task().waitForFinished();
    QCoreApplication::processEvents();
    // The gap is at least 20000 because holder's transaction is still open.
    EXPECT_GE(w->header().activeGap(), 20000);
    EXPECT_FALSE(w->warningLabel()->isHidden());
    EXPECT_TRUE(w->warningLabel()->text().startsWith(QStringLiteral("Mezi nejstarší aktivní transakcí")))
        << w->warningLabel()->text().toStdString();
    w->close();
}
