// The window under faults: two F9 in a row, memory running out, a file another program holds,
// a settings file that is no text, and a relative file name given on the command line.
#include "WindowFixture.h"
#include "database/Struktura.h"
#include "support/HoldingProcess.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using TestSupport::TempDatabase;

namespace {
using TestSupport::readFile;
using TestSupport::writeFile;

class WindowFaults : public WindowFixture
{
};
} // namespace

TEST_F(WindowFaults, TwoF9InARowRunOnce)
{
    TempDatabase db({QStringLiteral("create table T (ID integer)")});
    db.connection().close();
    window->show();
    QApplication::setActiveWindow(window.get());
    connectTo(db.path());
    SqlEditor *e = editor("SynEdit1");
    e->setTextCrLf(QStringLiteral("insert into T values (1)"));
    e->setFocus();
    const QString before = log();
    // The second press comes before the first statement has been reported finished.
    QTest::keyClick(e, Qt::Key_F9);
    QTest::keyClick(e, Qt::Key_F9);
    window->pockatNaPrikaz();
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(log().mid(before.size()).count(QStringLiteral("Zahájeno")), 1) << log().toStdString();
    run(QStringLiteral("select count(*) from T"));
    ASSERT_EQ(window->dotaz().recordCount(), 1);
    EXPECT_EQ(window->dotaz().text(0, 0), QStringLiteral("1"));
}

// Rows written by a statement that also returns rows are committed with it: disconnecting keeps
// them as closing the window does.
TEST_F(WindowFaults, RowsWrittenWithAResultSurviveDisconnecting)
{
    TempDatabase db(
        {QStringLiteral("create table T (ID integer)"),
         QStringLiteral("create procedure P returns (N integer) as begin insert into T values (2); "
                        "N = 2; suspend; end")});
    db.connection().close();
    connectTo(db.path());
    const QString statements[] = {
        QStringLiteral("insert into T values (1) returning ID"),
        QStringLiteral("execute procedure P"),
        QStringLiteral(
            "execute block returns (N integer) as begin insert into T values (3); N = 3; suspend; end"),
    };
    for (const QString &sql : statements) {
        run(sql);
        EXPECT_TRUE(prompts.messages.empty())
            << sql.toStdString() << ": " << prompts.messages.back().text.toStdString();
        EXPECT_EQ(window->dotaz().recordCount(), 1) << sql.toStdString();
    }
    action("Akce_OdpojitDatabazi")->trigger();
    ASSERT_FALSE(window->pripojeni().isOpen());
    db.connection().open();
    EXPECT_EQ(TestSupport::tableRows(db.connection(), QStringLiteral("T")),
              (QList<QStringList>{{"1"}, {"2"}, {"3"}}));
}

#ifdef Q_OS_LINUX
// Run only as the child of OutOfMemoryTakesTheErrorPath, under a cap on its address space.
TEST_F(WindowFaults, DISABLED_OutOfMemoryChild)
{
    TempDatabase db;
    db.connection().close();
    connectTo(db.path());
    ASSERT_TRUE(window->pripojeni().isOpen());
    qint64 vmKb = 0;
    for (const QByteArray &line : readFile(QStringLiteral("/proc/self/status")).split('\n')) {
        if (line.startsWith("VmSize:"))
            vmKb = line.mid(7).trimmed().split(' ').first().toLongLong();
    }
    ASSERT_GT(vmKb, 0);
    const rlim_t cap = rlim_t(vmKb + 512 * 1024) * 1024;
    const rlimit limit{cap, cap};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    const QString before = log();
    // Gigabytes of 32 000-byte values.
    run(QStringLiteral("select rpad(cast('' as varchar(32000) character set octets), 32000, "
                       "cast('x' as varchar(1) character set octets)) from rdb$fields a, rdb$fields b"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Chyba"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Chyba: Nedostatek paměti pro výsledek dotazu."));
    EXPECT_EQ(log(), before + QStringLiteral("\r\n")) << "the log line of a failed statement";
    EXPECT_FALSE(window->dotaz().isActive());
    // The window goes on.
    run(QStringLiteral("select 1 from rdb$database"));
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(window->dotaz().recordCount(), 1);
}

// A result too big for memory takes the same path as any error of the run: the box with
// "Chyba: ", the log line, a Czech text.
TEST(WindowOutOfMemory, OutOfMemoryTakesTheErrorPath)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer ends the process when an allocation fails instead of throwing";
#endif
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WindowFaults.DISABLED_OutOfMemoryChild"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[       OK ] WindowFaults.DISABLED_OutOfMemoryChild")) << output.constData();
}
#endif

// "Nová databáze" over a file: one that another program holds stays, with the message that it
// exists; one that nobody holds is replaced.
TEST_F(WindowFaults, NewDatabaseNeverDeletesAFileInUse)
{
    TempDatabase db({QStringLiteral("create table STARA (ID integer)")});
    db.connection().close();
    const QByteArray before = readFile(db.path());
    {
        HoldingProcess other(db.path());
        ASSERT_TRUE(other.isHolding()) << other.error().toStdString();
        prompts.chooseFile(db.path());
        action("Akce_NovaDatabaze")->trigger();
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text,
                  QStringLiteral("Soubor \"test.fdb\" existuje. Nový soubor databáze nelze založit.\r\n\r\n"
                                 "Zvolte jiný název nebo stávající soubor odstraňte."));
        EXPECT_TRUE(QFileInfo::exists(db.path()));
        EXPECT_TRUE(other.query("select count(*) from STARA;").contains("0")) << "the other program goes on";
        EXPECT_FALSE(window->pripojeni().isOpen());
    }
    EXPECT_EQ(readFile(db.path()).size(), before.size());

    // Nobody holds it now: replaced by an empty database.
    prompts.messages.clear();
    prompts.chooseFile(db.path());
    prompts.answerMessage(Prompts::No);
    action("Akce_NovaDatabaze")->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Soubor databáze byl vytvořen"));
    db.connection().open();
    EXPECT_TRUE(tableNames(db.connection()).isEmpty());
}

// A settings file that cannot be read as text is reported once and never overwritten; the
// history goes on in memory.
TEST_F(WindowFaults, UnreadableSettingsAreReportedOnceAndKept)
{
    const QString ini = QDir(programFolder.path()).filePath(QStringLiteral("brizolan.ini"));
    const QByteArray bytes("[Historie]\r\nHist1=/a.fdb\r\n\0[Jine]\r\nklic=1\r\n", 40);
    writeFile(ini, bytes);
    window = std::make_unique<THlavni>(prompts, programFolder.path());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("není čitelný text")))
        << prompts.messages[0].text.toStdString();

    TempDatabase db;
    db.connection().close();
    connectTo(db.path());
    action("Akce_PlanAStatistiky")->toggle();
    EXPECT_EQ(prompts.messages.size(), 1u) << prompts.messages.back().text.toStdString();
    EXPECT_TRUE(window->pripojeni().isOpen());
    EXPECT_EQ(window->seznamHistorie().at(0), db.path());
    EXPECT_EQ(readFile(ini), bytes);
}

#ifdef Q_OS_UNIX
// A relative file on the command line opens although the window moves the current folder into a
// "LibraryWin" folder beside the program.
TEST(WindowCommandLine, RelativeFileOpensBesideLibraryWin)
{
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin + QStringLiteral("/LibraryWin")));
    const QString program = bin + QStringLiteral("/velurion");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELURION_PATH), program));
    TempDatabase db;
    db.connection().close();

    QProcess velurion;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    velurion.setProcessEnvironment(env);
    velurion.setWorkingDirectory(db.folder());
    velurion.start(program, {QFileInfo(db.path()).fileName()});
    ASSERT_TRUE(velurion.waitForStarted());
    // Opened: the history beside the program names the file. A failure shows a box and waits.
    const QString ini = bin + QStringLiteral("/brizolan.ini");
    QElapsedTimer timer;
    timer.start();
    while (!readFile(ini).contains(db.path().toUtf8()) && timer.elapsed() < 60000 &&
           velurion.state() == QProcess::Running)
        QThread::msleep(100);
    EXPECT_TRUE(readFile(ini).contains("Hist1=" + db.path().toUtf8())) << readFile(ini).constData();
    velurion.kill();
    velurion.waitForFinished();
}
#endif
