// The statement session without a window: the log lines of F9 and of a script in their order,
// stopping a result and a change, no stray cancel reaching the next statement, commit and
// rollback, the history entry and the signal for changed metadata.
#include "workbench/StatementSession.h"

#include "database/Query.h"
#include "database/Transaction.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"
#include "workbench/ScriptSplitter.h"
#include "workbench/StatementHistory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

namespace {

using TestSupport::TempDatabase;

// Joining rdb$fields three times gives a result long enough to still be running when it is
// stopped.
const QString kLongSelect =
    QStringLiteral("select a.rdb$field_name, b.rdb$field_name from rdb$fields a, rdb$fields b, rdb$fields c");

using TestSupport::waitUntil;

// The fixture runs one session against a fresh database and records its signals in members, so
// that each test can inspect the log, the results and the counts afterwards.
class StatementSessionTest : public ::testing::Test
{
protected:
    // The default setup makes table T with two rows; the subclass below passes a different setup.
    explicit StatementSessionTest(
        const QStringList &setup =
            {QStringLiteral("create table T (ID integer not null primary key, X integer)"),
             QStringLiteral("insert into T values (1, 10)"), QStringLiteral("insert into T values (2, 20)")})
        : m_db(setup), m_result(m_db.connection()), m_session(m_db.connection(), m_result)
    {
        // With measuring off, a successful statement logs exactly four lines; the first test
        // switches it on only for one run.
        m_session.setMeasure(false);
        // History goes to the temporary folder, never to the user's own file.
        m_session.setHistoryPath(m_dir.filePath(StatementHistory::fileName()));
        // Each signal is collected into a member field, so the tests can check the log lines, the
        // results and the counts once a run is over.
        QObject::connect(&m_session, &StatementSession::logLines,
                         [this](const QStringList &lines) { m_log += lines; });
        QObject::connect(&m_session, &StatementSession::finished,
                         [this](const StatementSession::Result &r) { m_results.push_back(r); });
        QObject::connect(&m_session, &StatementSession::metadataChanged, [this] { ++m_metadataChanges; });
        QObject::connect(&m_session, &StatementSession::stopping, [this] { ++m_stoppings; });
    }

    StatementSession::Result run(const QString &sql)
    {
        // run expects the statement to start, then blocks until it ends and returns the latest
        // result. If no result arrived, it returns a default one.
        EXPECT_EQ(m_session.runStatement(sql), StatementSession::Start::Started) << sql.toStdString();
        m_session.waitForFinished();
        return m_results.empty() ? StatementSession::Result() : m_results.back();
    }
    StatementSession::Result runScript(const QString &text)
    {
        // The script is split first, and the whole text is passed along as well.
        EXPECT_EQ(m_session.runScript(ScriptSplitter::split(text), text), StatementSession::Start::Started);
        m_session.waitForFinished();
        return m_results.empty() ? StatementSession::Result() : m_results.back();
    }

    // What another attachment sees: only committed work.
    QList<QStringList> committed()
    {
        // A second attachment sees only committed rows, which separates committed work from work
        // still in the session's transaction.
        Connection other;
        TestSupport::configure(other, m_db.path());
        other.open();
        return TestSupport::tableRows(other, QStringLiteral("T"));
    }

    QTemporaryDir m_dir;
    TempDatabase m_db;
    // m_result is the dataset in which the session puts a statement's rows. It is declared before
    // m_session because the session is built with it.
    Query m_result;
    StatementSession m_session;
    QStringList m_log;
    // Each finished signal adds one result, so the size counts the runs that ended.
    std::vector<StatementSession::Result> m_results;
    // m_metadataChanges counts metadataChanged signals; m_stoppings counts stopping signals.
    int m_metadataChanges = 0;
    int m_stoppings = 0;
};

// kStamp matches the leading "-- ", a date and a time with milliseconds that open the start line.
const QString kStamp = QStringLiteral("^-- \\d{4}-\\d\\d-\\d\\d \\d{1,2}:\\d\\d:\\d\\d\\.\\d{3} ");

bool matches(const QString &pattern, const QString &line)
{
    return QRegularExpression(pattern).match(line).hasMatch();
}

TEST_F(StatementSessionTest, LogLinesCommitHistoryAndMetadataOfOneStatement)
{
    // Success: blank, start, the statement without its comment, the time; committed at once.
    StatementSession::Result r = run(QStringLiteral("update T set X = X + 1 -- vše\r\n"));
    // In order, the log has a blank line, the start line with its stamp, the statement and the
    // total time.
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(m_log.size(), 4) << m_log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_log[0], QString());
    EXPECT_TRUE(
        matches(kStamp + QStringLiteral("\\*\\*\\*  Zahájeno zpracování SQL dotazu  \\*\\*\\*$"), m_log[1]))
        << m_log[1].toStdString();
    // The statement is logged without its trailing comment and line break.
    EXPECT_EQ(m_log[2], QStringLiteral("update T set X = X + 1"));
    EXPECT_TRUE(matches(QStringLiteral("^-- \\*\\*\\*  Celkový čas: \\d+ ms  \\*\\*\\*$"), m_log[3]));
    // The statement is committed as it ends, so no transaction is left open afterwards.
    EXPECT_FALSE(m_db.connection().transaction().isActive());
    // Both rows show the increment to another attachment.
    EXPECT_EQ(committed(), (QList<QStringList>{{"1", "11"}, {"2", "21"}}));
    EXPECT_EQ(m_metadataChanges, 0);

    // With plan and counters: their lines follow the time.
    m_log.clear();
    m_session.setMeasure(true);
    run(QStringLiteral("select X from T where ID = 2"));
    // With measuring on, the plan and the counters follow the time line.
    ASSERT_GE(m_log.size(), 7);
    // The plan line sits at index 4, right after the time.
    EXPECT_TRUE(m_log[4].startsWith(QStringLiteral("-- Plán: PLAN (T INDEX"))) << m_log[4].toStdString();
    // The explained plan, the records, the pages and the tables touched.
    const int records = int(m_log.indexOf(QStringLiteral("-- Načteno záznamů: 1")));
    ASSERT_GT(records, 6) << m_log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_log.mid(5, records - 5),
              (QStringList{QStringLiteral("-- Podrobný plán:"), QStringLiteral("-- Select Expression"),
                           QStringLiteral("--     -> Filter"),
                           QStringLiteral("--         -> Table \"T\" Access By ID"),
                           QStringLiteral("--             -> Bitmap")}) +
                  m_log.mid(10, records - 10));
    EXPECT_TRUE(m_log.value(records + 1).startsWith(QStringLiteral("-- Stránky: čtení ")));
    EXPECT_TRUE(m_log.value(records + 2).startsWith(QStringLiteral("-- Tabulka ")));
    // Exactly one counter row must be for T, showing one read and zeros in the other columns.
    EXPECT_TRUE(
        m_log.mid(records + 3).filter(QRegularExpression(QStringLiteral("^-- T +1 +0 +0 +0 +0$"))).size() ==
        1)
        << m_log.join(QLatin1Char('|')).toStdString();
    // The one selected row is in the dataset.
    EXPECT_EQ(m_result.recordCount(), 1) << "the result is in the dataset";
    m_session.setMeasure(false);

    // An error: only the blank line, the text for the window, the work rolled back, the result gone.
    m_log.clear();
    // ID 1 already exists, so the insert fails on the primary key.
    r = run(QStringLiteral("insert into T values (1, 0)"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(r.error.contains(QStringLiteral("PRIMARY"), Qt::CaseInsensitive)) << r.error.toStdString();
    // Only the blank line is logged; the error text goes into the result instead.
    EXPECT_EQ(m_log, QStringList{QString()});
    EXPECT_FALSE(m_result.isActive());
    EXPECT_FALSE(m_db.connection().transaction().isActive());

    // DDL: committed, and listeners hear that metadata changed.
    run(QStringLiteral("create table U (A integer)"));
    // A create table raises metadataChanged once.
    EXPECT_EQ(m_metadataChanges, 1);

    // Nothing to run, and nothing while a run goes on.
    EXPECT_EQ(m_session.runStatement(QStringLiteral(" \r\n ")), StatementSession::Start::Empty);
    // The long select keeps the session busy for the next call.
    ASSERT_EQ(m_session.runStatement(kLongSelect), StatementSession::Start::Started);
    // A second statement while the first runs is refused with Busy.
    EXPECT_EQ(m_session.runStatement(QStringLiteral("select 1 from rdb$database")),
              StatementSession::Start::Busy);
    m_session.stop();
    m_session.waitForFinished();

    // Every run is in the history, as typed; a failed one too.
    m_session.waitForHistory();
    // The collected texts include the long select, which is stored although it was stopped.
    QStringList texts;
    for (const StatementHistory::Entry &e : m_session.history()->entries())
        texts << e.sql;
    // The history is newest first and keeps each text as typed, with its comment and line break.
    // The failed insert is there; the empty statement is not.
    EXPECT_EQ(texts, (QStringList{kLongSelect, "create table U (A integer)", "insert into T values (1, 0)",
                                  "select X from T where ID = 2", "update T set X = X + 1 -- vše\r\n"}));
    // Each entry is keyed by the database's path.
    EXPECT_EQ(m_session.history()->entries().first().database, m_db.path());
}

TEST_F(StatementSessionTest, ScriptLogsEachStatementAndRollsBackAtTheError)
{
    const StatementSession::Result r = runScript(QStringLiteral("insert into T values (3, 30);\n"
                                                                "create table U (A integer);\n"
                                                                "insert into T values (1, 0);\n"
                                                                "insert into T values (4, 40);\n"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.script);
    ASSERT_TRUE(r.scriptError);
    EXPECT_EQ(r.scriptError->statement(), 3);
    EXPECT_EQ(r.scriptError->line(), 3);
    // Start, then each statement that ran as F9 logs it, then the end.
    ASSERT_EQ(m_log.size(), 2 + 2 * 4 + 1) << m_log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_log[0], QString());
    EXPECT_TRUE(matches(
        kStamp + QStringLiteral("\\*\\*\\*  Zahájeno zpracování skriptu, příkazů: 4  \\*\\*\\*$"), m_log[1]));
    EXPECT_EQ(m_log[2], QString());
    EXPECT_TRUE(m_log[3].contains(QStringLiteral("Zahájeno zpracování SQL dotazu")));
    EXPECT_EQ(m_log[4], QStringLiteral("insert into T values (3, 30)"));
    // Index 8 is the text of the second statement, whose block starts at index 6.
    EXPECT_EQ(m_log[8], QStringLiteral("create table U (A integer)"));
    EXPECT_EQ(m_log[10], QStringLiteral("-- ***  Skript ukončen chybou v příkazu 3 (řádek 3), změny od "
                                        "posledního potvrzení byly vráceny zpět  ***"));
    // AUTODDL committed the insert with the table; the rest was rolled back.
    EXPECT_EQ(committed(), (QList<QStringList>{{"1", "10"}, {"2", "20"}, {"3", "30"}}));
    // The table created before the error remains, so it still counts as a metadata change.
    EXPECT_EQ(m_metadataChanges, 1) << "DDL that stays counts even after an error";
    m_session.waitForHistory();
    // The whole script is stored as one history entry, starting with the script's first statement.
    ASSERT_EQ(m_session.history()->entries().size(), 1);
    EXPECT_TRUE(
        m_session.history()->entries().first().sql.startsWith(QStringLiteral("insert into T values (3")));
}

TEST_F(StatementSessionTest, StoppedSelectKeepsTheRowsFetched)
{
    ASSERT_EQ(m_session.runStatement(kLongSelect), StatementSession::Start::Started);
    // The stop is made only after more than 5000 rows have arrived, so there are fetched rows to
    // keep.
    ASSERT_TRUE(waitUntil([&] { return m_result.recordCount() > 5000; }));
    m_session.stop();
    // stopping is emitted within stop() itself, before the run has ended.
    EXPECT_EQ(m_stoppings, 1) << "the stop is acknowledged at once";
    EXPECT_TRUE(m_session.isStopping());
    // A second stop while the first is pending emits nothing more.
    m_session.stop(); // asked once
    EXPECT_EQ(m_stoppings, 1);
    m_session.waitForFinished();
    ASSERT_EQ(m_results.size(), 1u);
    EXPECT_TRUE(m_results[0].stopped);
    // The dataset stays open with the rows fetched so far.
    EXPECT_TRUE(m_result.isActive());
    const int rows = m_result.recordCount();
    EXPECT_GT(rows, 5000);
    // The cursor is left on the last record, as after a full fetch.
    EXPECT_EQ(m_result.recNo(), rows) << "on the last record, as after a whole result";
    ASSERT_EQ(m_log.size(), 4);
    EXPECT_EQ(m_log[2], kLongSelect);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^-- \\*\\*\\*  Zastaveno uživatelem po \\d+ ms, načteno (\\d+) "
                                          "záznamů  \\*\\*\\*$"))
            .match(m_log[3]);
    ASSERT_TRUE(m.hasMatch()) << m_log[3].toStdString();
    // The row count in the log line must equal the rows in the dataset.
    EXPECT_EQ(m.captured(1).toInt(), rows);
    // Once the run has finished, the session is no longer stopping.
    EXPECT_FALSE(m_session.isStopping());
}

// The setup gives T 500 rows, all with X 0, through an execute block.
class StatementSessionUpdateTest : public StatementSessionTest
{
protected:
    StatementSessionUpdateTest()
        : StatementSessionTest(
              {QStringLiteral("create table T (ID integer not null primary key, X integer)"),
               QStringLiteral("execute block as declare i integer = 0; begin "
                              "while (i < 500) do begin i = i + 1; insert into T values (:i, 0); "
                              "end end")})
    {
    }
};

TEST_F(StatementSessionUpdateTest, StoppedChangeIsUndoneAndTheUndoTimeLogged)
{
    // The change is made at once; the loop keeps the statement running until it is stopped.
    ASSERT_EQ(m_session.runStatement(QStringLiteral("execute block as declare i integer = 0; begin "
                                                    "update T set X = 7; while (1 = 1) do i = i + 1; end")),
              StatementSession::Start::Started);
    // The pause gives the update time to run before the stop.
    QThread::msleep(300);
    ASSERT_TRUE(m_session.isRunning());
    m_session.stop();
    m_session.waitForFinished();
    ASSERT_EQ(m_results.size(), 1u);
    EXPECT_TRUE(m_results[0].stopped);
    ASSERT_EQ(m_log.size(), 4);
    EXPECT_TRUE(
        matches(QStringLiteral("^-- \\*\\*\\*  Zastaveno uživatelem po \\d+ ms, změny vráceny zpět za "
                               "\\d+ ms  \\*\\*\\*$"),
                m_log[3]))
        << m_log[3].toStdString();
    // No transaction remains after the stop.
    EXPECT_FALSE(m_db.connection().transaction().isActive());
    // All 500 rows are back at 0, so the update was undone.
    EXPECT_EQ(committed().size(), 500);
    for (const QStringList &row : committed())
        ASSERT_EQ(row[1], QStringLiteral("0"));
}

TEST_F(StatementSessionUpdateTest, NoStrayCancelReachesTheNextStatement)
{
    // Stopped at every moment of a short change, the repeated cancel among them, and the next
    // statement run at once: it must never be the one cancelled.
    QElapsedTimer once;
    once.start();
    // One full run is timed first to scale the stop moments.
    ASSERT_TRUE(run(QStringLiteral("update T set X = X + 1")).ok);
    // Stops spread over the whole run and a little after it.
    const int spanUs = int(qMax<qint64>(2000, once.nsecsElapsed() / 1000 * 3 / 2));
    // A fixed seed makes the stop moments the same on every run of the test.
    QRandomGenerator random(20);
    int stopped = 0;
    for (int round = 0; round < 300; ++round) {
        ASSERT_EQ(m_session.runStatement(QStringLiteral("update T set X = X + 1")),
                  StatementSession::Start::Started);
        // Each wait is drawn from 0 up to, but not including, spanUs.
        const int waitUs = int(random.bounded(spanUs));
        QElapsedTimer t;
        t.start();
        // Events are processed while waiting, so the session's signals keep being delivered.
        while (t.nsecsElapsed() < qint64(waitUs) * 1000)
            QCoreApplication::processEvents();
        m_session.stop();
        // Sometimes the window goes on a while first, so that repeated cancels have their chance.
        if (round % 10 == 0)
            QThread::msleep(110);
        // The result tells whether this round's stop caught the change in time.
        m_session.waitForFinished();
        if (m_results.back().stopped)
            ++stopped;
        // The next statement must succeed, which it would not if a stray cancel reached it.
        const StatementSession::Result next = run(QStringLiteral("select count(*) from rdb$database"));
        ASSERT_TRUE(next.ok) << "round " << round << ": " << next.error.toStdString();
        ASSERT_EQ(m_result.recordCount(), 1);
    }
    // The two bounds show that the stop moments fell both inside the change and after it.
    EXPECT_GT(stopped, 0) << "no round stopped the change at all";
    EXPECT_LT(stopped, 300) << "no round ended before its stop";
    // The tally and the span are printed for inspection.
    std::printf("%d of 300 changes stopped (span %d us)\n", stopped, spanUs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the session's signals need an application
    ::testing::InitGoogleTest(&argc, argv);
    // Runs every test and returns a non-zero code if any fail.
    return RUN_ALL_TESTS();
}
