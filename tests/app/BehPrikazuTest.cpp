// Statements run beside the window: the window stays responsive, rows arrive as they come, and
// the user can stop a running statement.
#include "WindowFixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

using TestSupport::TempDatabase;

namespace {
// Long enough that it is still running when the test acts: a cross join of the catalogue.
const QString kDlouhySelect =
    QStringLiteral("select a.rdb$field_name, b.rdb$field_name from rdb$fields a, rdb$fields b, rdb$fields c");

using TestSupport::waitUntil;

// start puts the SQL into the editor and triggers the run action. That action returns while the
// statement goes on.
class BehPrikazu : public WindowFixture
{
protected:
    void start(const QString &sql)
    {
        editor("SynEdit1")->setTextCrLf(sql);
        action("Akce_SpustitSQL")->trigger();
    }
};
} // namespace

TEST_F(BehPrikazu, RowsAppearWhileTheStatementRunsAndStopEndsIt)
{
    TempDatabase db;
    db.connection().close();
    connectTo(db.path());
    // The log up to now, so that only this test's entries are checked below.
    const QString before = log();
    start(kDlouhySelect);
    // The statement is still running when trigger returns.
    ASSERT_TRUE(window->prikazBezi());

    // Running: nothing that touches the connection or the result, but the stop.
    for (const char *name :
         {"Akce_SpustitSQL", "Akce_Export", "Akce_Tisk", "Akce_Import", "Akce_VypisTabulek", "Akce_NaKonec",
          "Akce_Info", "Akce_PripojitDatabazi", "Akce_NovaDatabaze"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    // Stopping and disconnecting stay offered while the statement runs.
    EXPECT_TRUE(action("Akce_Zastavit")->isEnabled());
    EXPECT_TRUE(action("Akce_OdpojitDatabazi")->isEnabled());
    EXPECT_TRUE(editor("SynEdit2")->isEnabled()) << "typing goes on while a statement runs";

    // The grid grows before the fetch ends, and the counter follows it.
    auto *grid = child<QTableView>("DBGrid1");
    // waitUntil lets events run while it waits. More than 20000 rows shown while the statement
    // still runs proves that rows arrive during the fetch.
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() > 20000; }));
    EXPECT_TRUE(window->prikazBezi());
    // The counter shows the current row, 1, out of the rows fetched so far.
    EXPECT_TRUE(label("La_Pocitadlo").startsWith(QStringLiteral("1 z ")))
        << label("La_Pocitadlo").toStdString();
    EXPECT_TRUE(waitUntil([&] { return label("La_Prubeh").contains(QStringLiteral("načteno záznamů")); }));

    // F9 again while it runs starts nothing.
    action("Akce_SpustitSQL")->trigger();

    // The stop shows in the status at once and disables the stop action, even before the statement
    // has ended.
    action("Akce_Zastavit")->trigger();
    // Heard at once: the status says so and the stop is not offered again.
    EXPECT_EQ(label("La_Prubeh"), QStringLiteral("Zastavuji… vracím změny"));
    EXPECT_FALSE(action("Akce_Zastavit")->isEnabled());
    // Blocks until the statement has ended.
    window->pockatNaPrikaz();
    EXPECT_FALSE(window->prikazBezi());
    EXPECT_TRUE(prompts.messages.empty()) << "a stop is not an error";
    // A stopped result keeps what was fetched, and the counter and the log say how much.
    ASSERT_TRUE(window->dotaz().isActive());
    // The rows fetched before the stop stay in the result.
    const int kept = window->dotaz().recordCount();
    EXPECT_GT(kept, 20000);
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("%1 z %1").arg(kept));
    EXPECT_TRUE(action("Akce_Export")->isEnabled());
    EXPECT_EQ(label("La_Prubeh"), QString());
    // Only what this test added to the log.
    const QString added = log().mid(before.size());
    // The entry is the start line, then the statement, then the stopped line with its time and
    // exactly the kept count. The statement is escaped so its characters match literally.
    const QRegularExpression entry(
        QStringLiteral("\\*\\*\\*  Zahájeno zpracování SQL dotazu  \\*\\*\\*\r\n") +
        QRegularExpression::escape(kDlouhySelect) +
        QStringLiteral("\r\n-- \\*\\*\\*  Zastaveno uživatelem po \\d+ ms, načteno %1 záznamů  \\*\\*\\*")
            .arg(kept));
    EXPECT_TRUE(entry.match(added).hasMatch()) << added.toStdString();
    // Exactly one start line, because the F9 pressed during the run added nothing.
    EXPECT_EQ(added.count(QStringLiteral("Zahájeno")), 1) << "the second F9 ran nothing";

    // The connection goes on.
    run(QStringLiteral("select count(*) from rdb$database"));
    // After the stop, the same connection runs a statement without any error message.
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(window->dotaz().recordCount(), 1);
    EXPECT_TRUE(action("Akce_SpustitSQL")->isEnabled());
    EXPECT_FALSE(action("Akce_Zastavit")->isEnabled());
}

TEST_F(BehPrikazu, StoppedChangeLeavesNoTrace)
{
    // Two rows with X = 0, so the sum after the stop is 0 only if the update was undone.
    TempDatabase db({QStringLiteral("create table T (ID integer, X integer)"),
                     QStringLiteral("insert into T values (1, 0)"),
                     QStringLiteral("insert into T values (2, 0)")});
    db.connection().close();
    connectTo(db.path());
    // The change is made at once; the loop keeps the statement running until it is stopped.
    start(QStringLiteral("execute block as declare i integer = 0; begin update T set X = 7; "
                         "while (1 = 1) do i = i + 1; end"));
    // Gives the update time to be applied before the stop.
    QTest::qWait(300);
    ASSERT_TRUE(window->prikazBezi());
    action("Akce_Zastavit")->trigger();
    window->pockatNaPrikaz();
    EXPECT_TRUE(prompts.messages.empty());
    // The log gives both the time of the stop and the time the rollback took.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Zastaveno uživatelem po \\d+ ms, změny vráceny zpět za \\d+ ms"))
            .match(log())
            .hasMatch())
        << log().toStdString();
    run(QStringLiteral("select sum(X) from T"));
    ASSERT_EQ(window->dotaz().recordCount(), 1);
    // The update's changes were rolled back.
    EXPECT_EQ(window->dotaz().text(0, 0), QStringLiteral("0"));
}

TEST_F(BehPrikazu, ClosingOrDisconnectingWhileRunningAsks)
{
    TempDatabase db;
    db.connection().close();
    connectTo(db.path());
    start(kDlouhySelect);
    ASSERT_TRUE(window->prikazBezi());

    // No: the window stays and the statement runs on.
    prompts.answerMessage(Prompts::No);
    // A close event sent straight to the window. Answering No leaves it ignored.
    QCloseEvent keep;
    QCoreApplication::sendEvent(window.get(), &keep);
    EXPECT_FALSE(keep.isAccepted());
    // Exactly one question so far.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Příkaz stále běží. Zastavit jej?"));
    EXPECT_TRUE(window->prikazBezi());

    // Disconnecting with the answer No keeps both the connection and the statement.
    prompts.answerMessage(Prompts::No);
    action("Akce_OdpojitDatabazi")->trigger();
    EXPECT_TRUE(window->pripojeni().isOpen());
    EXPECT_TRUE(window->prikazBezi());

    // Yes: stopped first, then disconnected.
    prompts.answerMessage(Prompts::Yes);
    // With Yes, the statement is stopped before the connection closes, with no other message, so
    // three questions in all.
    action("Akce_OdpojitDatabazi")->trigger();
    EXPECT_FALSE(window->prikazBezi());
    EXPECT_FALSE(window->pripojeni().isOpen());
    EXPECT_EQ(prompts.messages.size(), 3u);
    EXPECT_TRUE(action("Akce_PripojitDatabazi")->isEnabled());
}

TEST_F(BehPrikazu, PlanAndStatisticsFollowTheThreeLinesUnlessTurnedOff)
{
    TempDatabase db({QStringLiteral("create table T (ID integer not null primary key, X integer)"),
                     QStringLiteral("insert into T values (1, 10)"),
                     QStringLiteral("insert into T values (2, 20)")});
    db.connection().close();
    connectTo(db.path());
    // Plan and statistics are on by default.
    EXPECT_TRUE(action("Akce_PlanAStatistiky")->isChecked());

    struct Case
    {
        QString sql;
        QString plan; // a regular expression of the plan line; empty: no plan line
        QString records;
    };
    // Each case gives the SQL, the expected plan line as a regular expression, and the expected
    // record line. The DDL statement has neither.
    const Case cases[] = {
        {QStringLiteral("select X from T where ID = 2"),
         QStringLiteral("-- Plán: PLAN \\(T INDEX \\(RDB\\$PRIMARY\\d+\\)\\)"),
         QStringLiteral("-- Načteno záznamů: 1")},
        {QStringLiteral("select X from T where X > 0"), QStringLiteral("-- Plán: PLAN \\(T NATURAL\\)"),
         QStringLiteral("-- Načteno záznamů: 2")},
        {QStringLiteral("update T set X = X + 1"), QStringLiteral("-- Plán: PLAN \\(T NATURAL\\)"),
         QStringLiteral("-- Změněno záznamů: 2")},
        {QStringLiteral("create table U (A integer)"), QString(), QString()},
    };
    for (const Case &c : cases) {
        const QString before = log();
        run(c.sql);
        ASSERT_TRUE(prompts.messages.empty()) << c.sql.toStdString();
        // The lines added by this run, split on the log's CRLF.
        QStringList lines = log().mid(before.size()).split(QStringLiteral("\r\n"));
        // blank, blank, start, statement, time, then the comment lines
        ASSERT_GE(lines.size(), 6) << c.sql.toStdString();
        // Index 4 is the time line, which comes after the two blank lines, the start line and the
        // statement.
        EXPECT_TRUE(lines[4].startsWith(QStringLiteral("-- ***  Celkový čas:"))) << lines[4].toStdString();
        // From here on, only the comment lines remain.
        lines = lines.mid(5);
        int at = 0;
        // With a plan, the legacy plan line is followed by the heading of the detailed plan, its
        // first step and any indented lines below it, which are all skipped.
        if (!c.plan.isEmpty()) {
            EXPECT_TRUE(
                QRegularExpression(QLatin1Char('^') + c.plan + QLatin1Char('$')).match(lines[at]).hasMatch())
                << c.sql.toStdString() << ": " << lines[at].toStdString();
            ++at;
            // The explained plan follows the legacy line, one step a line.
            EXPECT_EQ(lines[at], QStringLiteral("-- Podrobný plán:")) << c.sql.toStdString();
            ++at;
            EXPECT_EQ(lines[at], QStringLiteral("-- Select Expression")) << c.sql.toStdString();
            // at stops on the last indented line, and the increment that follows moves past it.
            while (at + 1 < lines.size() && lines[at + 1].startsWith(QStringLiteral("--     ")))
                ++at;
            ++at;
        }
        // The record line counts fetched rows for a select and changed rows for an update.
        if (!c.records.isEmpty()) {
            EXPECT_EQ(lines[at], c.records) << c.sql.toStdString();
            ++at;
        }
        // The page counters; the pattern requires a nonzero access count.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^-- Stránky: čtení \\d+, zápisy \\d+, přístupy [1-9]\\d*, "
                                              "značky \\d+$"))
                .match(lines[at])
                .hasMatch())
            << c.sql.toStdString() << ": " << lines[at].toStdString();
        // Then the tables touched, T among them for every statement on it.
        ++at;
        // The heading of the table statistics must follow.
        ASSERT_LT(at, lines.size()) << c.sql.toStdString();
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^-- Tabulka\\s+Indexem\\s+Sekvenčně\\s+Vloženo\\s+Změněno\\s+"
                                              "Smazáno$"))
                .match(lines[at])
                .hasMatch())
            << lines[at].toStdString();
        const QStringList tables = lines.mid(at + 1);
        // Each table line holds a name and five counts.
        for (const QString &line : tables)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^-- \\S+(\\s+\\d+){5}$")).match(line).hasMatch())
                << line.toStdString();
        // Any statement on T has exactly one line for T.
        if (!c.plan.isEmpty())
            EXPECT_EQ(tables.filter(QRegularExpression(QStringLiteral("^-- T\\s"))).size(), 1)
                << c.sql.toStdString();
    }

    // Off: exactly the three lines, and the choice is kept for the next start.
    action("Akce_PlanAStatistiky")->setChecked(false);
    const QString before = log();
    run(QStringLiteral("select X from T"));
    // With the option off, the log ends with the time line.
    EXPECT_TRUE(log().mid(before.size()).endsWith(QStringLiteral(" ms  ***"))) << log().toStdString();
    // The window is destroyed and built again with the same program folder, which shows the choice
    // was kept across starts.
    window.reset();
    window = std::make_unique<THlavni>(prompts, programFolder.path());
    EXPECT_FALSE(action("Akce_PlanAStatistiky")->isChecked());
}

TEST_F(BehPrikazu, EscStopsFromEveryPlaceAndKeepsItsMeaningOtherwise)
{
    TempDatabase db({QStringLiteral("create table KNIHY (ID integer, NAZEV varchar(40))")});
    db.connection().close();
    window->show();
    // Made the active window so that key clicks reach the focused widget.
    QApplication::setActiveWindow(window.get());
    connectTo(db.path());
    // Each place gets a fresh long statement, and Esc pressed with the focus there must begin the
    // stop.
    for (const char *place : {"SynEdit1", "DBGrid1", "SynEdit_log"}) {
        auto *w = child<QWidget>(place);
        start(kDlouhySelect);
        // Waits for rows, so the statement is under way when Esc comes.
        ASSERT_TRUE(waitUntil([&] { return window->dotaz().recordCount() > 0; }));
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(window->session().isStopping()) << place;
        window->pockatNaPrikaz();
        // The stopped line in the log ends with the record count.
        EXPECT_TRUE(log().endsWith(QStringLiteral(" záznamů  ***"))) << place;
    }
    // The editor keeps Esc while nothing runs: it closes the list of names, and nothing else.
    SqlEditor *e = editor("SynEdit1");
    e->setTextCrLf(QStringLiteral("select  from KNIHY"));
    // Column 7 puts the cursor between the two spaces after select.
    e->setCursorPosition(0, 7);
    // Opens the list of names for completion.
    action("Akce_DoplnitNazev")->trigger();
    ASSERT_TRUE(e->isListActive());
    const QString before = log();
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(e->isListActive());
    // Esc only closed the list: it added no log entry and showed no message.
    EXPECT_EQ(log(), before);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(BehPrikazu, StopThenRunNeverFailsTheNextStatement)
{
    TempDatabase db({QStringLiteral("create table T (ID integer, X integer)"),
                     QStringLiteral("execute block as declare i integer = 0; begin while (i < 3000) do begin "
                                    "i = i + 1; insert into T values (:i, 0); end end")});
    db.connection().close();
    connectTo(db.path());
    // Forty rounds with short waits of different lengths, so the stops land at different points of
    // the statement's start and run.
    for (int round = 0; round < 40; ++round) {
        start(QStringLiteral("update T set X = X + 1"));
        // Waits 0 to 7 ms before the stop.
        QTest::qWait(round % 8);
        action("Akce_Zastavit")->trigger();
        if (round % 4 == 0)
            QTest::qWait(150); // repeated cancels have their chance
        // Blocks until the stopped statement has ended.
        window->pockatNaPrikaz();
        run(QStringLiteral("select count(*) from rdb$database"));
        // gtest evaluates the streamed text only on failure, and messages is never empty then.
        ASSERT_TRUE(prompts.messages.empty())
            << "round " << round << ": " << prompts.messages[0].text.toStdString();
        // The next statement succeeds and returns its one row.
        ASSERT_EQ(window->dotaz().recordCount(), 1);
    }
}
