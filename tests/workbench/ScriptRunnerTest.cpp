/*
 * Runs scripts split by ScriptSplitter through ScriptRunner against a temporary Firebird database
 * with one table T. The tests check what is reported, what is committed, and what state the
 * transaction is left in. The fixture's run() clears its records, installs listeners that note
 * statement numbers, row counts, lines and notes, and returns a thrown ScriptError as its value.
 * RecordingChannel keeps each result's fields and rows as text, and committed() reads through a
 * second attachment that sees only committed work. Several tests compare the runner with isql-fb
 * or with the engine's monitoring tables, run on the same database.
 */
#include "workbench/ScriptRunner.h"

#include "database/FieldText.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "metadata/IsqlTool.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptSplitter.h"
#include "workbench/StatementWorker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <optional>

namespace {

// What the window's channel would receive, kept for the test; stop as the user asks it.
class RecordingChannel : public WorkerChannel
{
public:
    // Starts a new result with no rows; rows() adds to the last result, so a resultStarted must
    // come before it.
    void resultStarted(const QVector<FieldDef> &fields) override { results.append({fields, {}}); }
    void rows(ColumnTable &&rows) override
    {
        for (int row = 0; row < rows.rowCount(); ++row) {
            QStringList values;
            // Each value is rendered with FieldText under the current regional settings, which the
            // fixture sets to Czech.
            for (int col = 0; col < rows.columnCount(); ++col)
                values << FieldText::text(rows, row, col, RegionalSettings::current());
            results.last().second << values;
        }
    }
    void log(const QStringList &) override {}
    // Tests set stop from a listener, or between runs, to ask the runner to stop.
    bool stopRequested() const override { return stop.load(); }

    QList<QPair<QVector<FieldDef>, QList<QStringList>>> results;
    std::atomic<bool> stop{false};
};

class ScriptRunnerTest : public ::testing::Test
{
protected:
    // Each test gets its own database holding T, with ID as the primary key; the Czech regional
    // settings fix how values are written as text.
    ScriptRunnerTest()
        : m_db({QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))")})
    {
        RegionalSettings::setCurrent(TestSupport::czech());
    }

    // Runs the script with listeners that record every report; the error, if any.
    std::optional<ScriptError> run(const QString &script, ScriptRunner &runner)
    {
        // All records are cleared first, since a test may run several scripts on one fixture and
        // compares each run's lists on their own.
        m_started.clear();
        m_finished.clear();
        m_rows.clear();
        m_lines.clear();
        m_notes.clear();
        m_channel.results.clear();
        // Setting the listeners here replaces any the runner had, so a runner passed in is
        // recorded the same way.
        runner.setStartedListener([this](const ScriptRunner::Report &r) { m_started << r.number; });
        runner.setFinishedListener([this](const ScriptRunner::Report &r) {
            m_finished << r.number;
            // A statement with no row count gives -1, as SET TERM and CREATE PROCEDURE do in the
            // commit test.
            m_rows << int(r.result.rows);
            m_lines << r.statement->line;
            if (!r.statement->note.isEmpty())
                m_notes << r.statement->note;
        });
        // Only a ScriptError becomes the result; any other exception leaves run() and fails the
        // test.
        try {
            runner.run(ScriptSplitter::split(script), m_channel);
        } catch (const ScriptError &e) {
            return e;
        }
        return std::nullopt;
    }

    std::optional<ScriptError> run(const QString &script)
    {
        // A new runner on each call starts from its defaults, AUTODDL on among them, so no setting
        // carries over between calls.
        ScriptRunner runner(m_db.connection());
        return run(script, runner);
    }

    // What another attachment sees: only committed work.
    QStringList committed(const QString &sql)
    {
        // A separate attachment sees only committed records, so these lists show what the runner
        // committed and not what it left in its own transaction.
        Connection other;
        TestSupport::configure(other, m_db.path());
        other.open();
        Query q(other);
        q.setSql(sql);
        q.open();
        QStringList values;
        for (int row = 0; row < q.recordCount(); ++row)
            values << q.text(row, 0);
        return values;
    }

    // Ordered so that the lists compare in a fixed order.
    QStringList committedIds() { return committed(QStringLiteral("SELECT ID FROM T ORDER BY ID")); }

    bool committedTable(const QString &name)
    {
        // Another attachment finds the table in RDB$RELATIONS only once its CREATE TABLE is
        // committed.
        return !committed(
                    QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(name))
                    .isEmpty();
    }

    TestSupport::TempDatabase m_db;
    RecordingChannel m_channel;
    QList<int> m_started;
    QList<int> m_finished;
    QList<int> m_rows;
    QList<int> m_lines;
    QStringList m_notes;
};

TEST_F(ScriptRunnerTest, StopsAtTheFirstErrorAndRollsBackToTheLastCommit)
{
    const std::optional<ScriptError> error = run(QStringLiteral("INSERT INTO T VALUES (1, 'a');\n"
                                                                "COMMIT;\n"
                                                                "INSERT INTO T VALUES (2, 'b');\n"
                                                                "SELECT ID FROM T;\n"
                                                                "/* the wrong one */\n"
                                                                "INSERT INTO T\n"
                                                                "  VALUES (3, 'c', 'too many');\n"
                                                                "INSERT INTO T VALUES (4, 'd');\n"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statement(), 5);
    EXPECT_EQ(error->line(), 6);
    EXPECT_FALSE(error->cancelled());
    EXPECT_TRUE(
        error->detail().contains(QLatin1String("Count of read-write columns does not equal count of values")))
        << error->detail().toStdString();
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("Chyba v příkazu 5 (řádek 6):\n")));
    // The failing statement is reported as started but not as finished, and the one after it never
    // starts.
    EXPECT_EQ(m_started, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_finished, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(m_lines, (QList<int>{1, 2, 3, 4}));
    // After the failure the runner rolls back and leaves no transaction open.
    EXPECT_FALSE(m_db.connection().transaction().isActive());
    ASSERT_EQ(m_channel.results.size(), 1);
    // The SELECT sees row 2 from its own uncommitted transaction.
    EXPECT_EQ(m_channel.results[0].second, (QList<QStringList>{{"1"}, {"2"}}));
    // Only the COMMIT of statement 2 keeps anything; row 2, inserted after it, goes with the
    // rollback.
    EXPECT_EQ(committedIds(), QStringList{QStringLiteral("1")});
}

TEST_F(ScriptRunnerTest, CommitsAtTheEndAndKeepsTheLastRecords)
{
    const std::optional<ScriptError> error =
        run(QStringLiteral("INSERT INTO T VALUES (1, 'a');\n"
                           "SELECT ID, NAME FROM T ORDER BY ID;\n"
                           "SET TERM ^ ;\n"
                           "CREATE PROCEDURE ADD_ROW (N INTEGER) RETURNS (TOTAL INTEGER) AS\n"
                           "BEGIN\n"
                           "  INSERT INTO T VALUES (:N, 'p;' || :N);\n"
                           "  SELECT COUNT(*) FROM T INTO :TOTAL;\n"
                           "END^\n"
                           "SET TERM ; ^\n"
                           "EXECUTE PROCEDURE ADD_ROW 2;\n"
                           "INSERT INTO T VALUES (3, 'c');\n"
                           "UPDATE T SET NAME = 'x' WHERE ID = 3"));
    ASSERT_FALSE(error) << error->message().toStdString();
    // SET TERM lines count as statements, eight in all; the procedure, with the semicolons in its
    // body, counts as one.
    EXPECT_EQ(m_finished, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Rows per statement: 1 for the INSERT and 1 for the SELECT's single row; -1 for SET TERM,
    // CREATE PROCEDURE and SET TERM; then 1 each for EXECUTE PROCEDURE, INSERT and UPDATE.
    EXPECT_EQ(m_rows, (QList<int>{1, 1, -1, -1, -1, 1, 1, 1}));
    EXPECT_FALSE(m_db.connection().transaction().isActive());
    // With no error the runner commits at the end; row 2 comes from the procedure.
    EXPECT_EQ(committedIds(), (QStringList{"1", "2", "3"}));
    // The semicolon in the literal 'p;' stayed in the stored value.
    EXPECT_EQ(committed(QStringLiteral("SELECT NAME FROM T WHERE ID = 2")),
              QStringList{QStringLiteral("p;2")});
    // Both results went to the channel; the procedure's output is the last.
    ASSERT_EQ(m_channel.results.size(), 2);
    EXPECT_EQ(m_channel.results[0].first.size(), 2);
    EXPECT_EQ(m_channel.results[0].second, (QList<QStringList>{{"1", "a"}}));
    ASSERT_EQ(m_channel.results[1].first.size(), 1);
    EXPECT_EQ(m_channel.results[1].first[0].name, QStringLiteral("TOTAL"));
    // TOTAL is 2: when the procedure counted, T held rows 1 and 2.
    EXPECT_EQ(m_channel.results[1].second, QList<QStringList>{{"2"}});
}

TEST_F(ScriptRunnerTest, AutoDdlCommitsEachDdlStatementUnlessSwitchedOff)
{
    // On: the DDL is committed at once, and with it what the transaction held before it.
    std::optional<ScriptError> error = run(QStringLiteral("INSERT INTO T VALUES (1, 'a');\n"
                                                          "CREATE TABLE X1 (A INTEGER);\n"
                                                          "INSERT INTO X1 VALUES (1);\n"
                                                          "INSERT INTO T VALUES (2, 'b');\n"
                                                          "SELECT * FROM NOWHERE;"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statement(), 5);
    // CREATE TABLE X1 committed the table together with row 1 before it. The later insert into X1
    // and row 2 were rolled back with the failing SELECT.
    EXPECT_TRUE(committedTable(QStringLiteral("X1")));
    EXPECT_TRUE(committed(QStringLiteral("SELECT A FROM X1")).isEmpty());
    EXPECT_EQ(committedIds(), QStringList{QStringLiteral("1")});

    // Off: DDL stays in the transaction and goes with the rollback.
    error = run(QStringLiteral("SET AUTODDL OFF;\n"
                               "CREATE TABLE X2 (A INTEGER);\n"
                               "INSERT INTO T VALUES (3, 'c');\n"
                               "SELECT * FROM NOWHERE;"));
    // With AUTODDL off, X2 and row 3 share one transaction, and both go with the rollback.
    ASSERT_TRUE(error);
    EXPECT_FALSE(committedTable(QStringLiteral("X2")));
    EXPECT_EQ(committedIds(), QStringList{QStringLiteral("1")});

    // A bare SET AUTODDL switches it over; COMMIT keeps DDL made while it is off.
    ScriptRunner runner(m_db.connection());
    // The bare SET AUTODDL turns the default on to off, so X3 waits for the COMMIT. SET AUTO ON
    // turns it back on, so X4 is committed at once, before the failing SELECT.
    error = run(QStringLiteral("SET AUTODDL;\nCREATE TABLE X3 (A INTEGER);\nCOMMIT;\nSET AUTO ON;\n"
                               "CREATE TABLE X4 (A INTEGER);\nSELECT * FROM NOWHERE;"),
                runner);
    ASSERT_TRUE(error);
    EXPECT_TRUE(runner.autoDdl());
    EXPECT_TRUE(committedTable(QStringLiteral("X3")));
    EXPECT_TRUE(committedTable(QStringLiteral("X4")));
}

TEST_F(ScriptRunnerTest, ClientCommandsOfIsql)
{
    const struct
    {
        const char *script;
        QStringList ids;
        int notes;
    } cases[] = {
        // SET NAMES says how a file is read; the script source notes it.
        {"SET NAMES WIN1250; SET LIST ON; SET SQL DIALECT 3; INSERT INTO T VALUES (1, 'a'); SHOW TABLES;",
         {"1"},
         3},
        {"INSERT INTO T VALUES (1, 'a'); ROLLBACK; INSERT INTO T VALUES (2, 'b');", {"2"}, 0},
        {"INSERT INTO T VALUES (1, 'a'); COMMIT WORK; INSERT INTO T VALUES (2, 'b'); QUIT; "
         "INSERT INTO T VALUES (3, 'c');",
         {"1"},
         0},
        {"INSERT INTO T VALUES (1, 'a'); EXIT; INSERT INTO T VALUES (2, 'b');", {"1"}, 0},
        {"INSERT INTO T VALUES (1, 'a'); SAVEPOINT S1; INSERT INTO T VALUES (2, 'b'); ROLLBACK TO SAVEPOINT "
         "S1;",
         {"1"},
         0},
    };
    for (const auto &c : cases) {
        // T is emptied before each case so committedIds shows only that script's work.
        m_db.exec({QStringLiteral("DELETE FROM T")});
        m_notes.clear();
        const std::optional<ScriptError> error = run(QString::fromUtf8(c.script));
        EXPECT_FALSE(error) << c.script << ": " << (error ? error->message().toStdString() : "");
        // ROLLBACK drops row 1, and row 2 is committed at the end. QUIT ends the script and drops
        // row 2, added after COMMIT WORK. EXIT ends it and keeps row 1. ROLLBACK TO SAVEPOINT
        // drops only row 2.
        EXPECT_EQ(committedIds(), c.ids) << c.script;
        EXPECT_EQ(m_notes.size(), c.notes) << c.script;
        // Every case, QUIT and EXIT included, ends with no transaction open.
        EXPECT_FALSE(m_db.connection().transaction().isActive()) << c.script;
    }
}

TEST_F(ScriptRunnerTest, RefusedCommandStopsTheScriptWithItsReason)
{
    const QString script = QStringLiteral("INSERT INTO T VALUES (1, 'a');\nCREATE DATABASE 'other.fdb';\n"
                                          "INSERT INTO T VALUES (2, 'b');");
    const std::optional<ScriptError> error = run(script);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statement(), 2);
    EXPECT_EQ(error->line(), 2);
    EXPECT_EQ(error->detail(), ScriptSplitter::split(script).at(1).note);
    // Row 1, inserted before the refused statement, is rolled back.
    EXPECT_TRUE(committedIds().isEmpty());
}

TEST_F(ScriptRunnerTest, StopRequestEndsTheScriptBeforeTheNextStatementOrWithTheFailingOne)
{
    const QString script = QStringLiteral("INSERT INTO T VALUES (1, 'a');\n"
                                          "INSERT INTO T VALUES (2, 'b');\n"
                                          "INSERT INTO T VALUES (3, 'c', 'd');\n"
                                          "INSERT INTO T VALUES (4, 'd');");
    // There are two ways of stopping. Asked after statement 2 finishes, the runner stops before
    // statement 3; asked when statement 3 starts, it stops with that statement's failure. Both
    // report statement 3 as cancelled.
    for (const bool duringFailure : {false, true}) {
        // The flag is reset on each pass, as the channel belongs to the fixture and outlives each
        // runner.
        m_channel.stop = false;
        ScriptRunner runner(m_db.connection());
        runner.setStartedListener([&](const ScriptRunner::Report &r) {
            if (duringFailure && r.number == 3)
                m_channel.stop = true; // the failing statement then counts as stopped
        });
        runner.setFinishedListener([&](const ScriptRunner::Report &r) {
            if (!duringFailure && r.number == 2)
                m_channel.stop = true;
        });
        std::optional<ScriptError> error;
        try {
            runner.run(ScriptSplitter::split(script), m_channel);
        } catch (const ScriptError &e) {
            error = e;
        }
        ASSERT_TRUE(error) << duringFailure;
        EXPECT_TRUE(error->cancelled());
        EXPECT_EQ(error->statement(), 3);
        EXPECT_EQ(error->line(), 3);
        EXPECT_EQ(error->message(), QStringLiteral("Skript byl zastaven u příkazu 3 (řádek 3)."));
        // Rows 1 and 2 are rolled back.
        EXPECT_TRUE(committedIds().isEmpty());
        EXPECT_FALSE(m_db.connection().transaction().isActive());
    }

    // Stopped after the last statement: nothing is committed either.
    m_channel.stop = false;
    ScriptRunner runner(m_db.connection());
    // The stop asked for after the only statement is seen before the final commit. The run is
    // therefore cancelled at statement 1, and its row is not kept.
    runner.setFinishedListener([&](const ScriptRunner::Report &) { m_channel.stop = true; });
    try {
        runner.run(ScriptSplitter::split(QStringLiteral("INSERT INTO T VALUES (1, 'a');")), m_channel);
        ADD_FAILURE() << "not stopped";
    } catch (const ScriptError &e) {
        EXPECT_TRUE(e.cancelled());
        EXPECT_EQ(e.statement(), 1);
    }
    EXPECT_TRUE(committedIds().isEmpty());
}

TEST_F(ScriptRunnerTest, ZastavitCancelsTheRunningStatementOnTheWorker)
{
    // As the window runs it: a job of the statement worker, stopped from this thread while the
    // engine works on a long block, seen running by the monitoring tables of another attachment.
    const QList<ScriptStatement> statements =
        ScriptSplitter::split(QStringLiteral("INSERT INTO T VALUES (1, 'a');\n"
                                             "COMMIT;\n"
                                             "INSERT INTO T VALUES (2, 'b');\n"
                                             "SET TERM ^ ;\n"
                                             "EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN /* LONG_LOOP */ "
                                             "WHILE (I < 10000000000) DO I = I + 1; END^\n"
                                             "SET TERM ; ^\n"
                                             "INSERT INTO T VALUES (3, 'c');"));
    std::optional<ScriptError> error;
    StatementWorker worker(m_db.connection());
    // The job runs on the worker's thread with the worker's channel; it keeps the error for this
    // thread and rethrows it to the worker.
    ASSERT_TRUE(worker.start([&](WorkerChannel &channel) {
        ScriptRunner runner(m_db.connection());
        try {
            runner.run(statements, channel);
        } catch (const ScriptError &e) {
            error = e;
            throw;
        }
    }));
    Connection monitor;
    TestSupport::configure(monitor, m_db.path());
    monitor.open();
    // Polls another attachment until the block shows as active in MON$STATEMENTS. The marker is
    // built by concatenation, so this query's own text does not match it.
    for (;;) {
        Query q(monitor);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                "MON$SQL_TEXT CONTAINING 'LONG' || '_LOOP'"));
        q.open();
        const bool running = q.text(0, 0) != QLatin1String("0");
        q.close();
        monitor.transaction().commit(); // the monitoring tables are read once per transaction
        if (running)
            break;
        // If the worker ends before the block is seen, the test fails instead of polling for ever.
        ASSERT_TRUE(worker.isRunning()) << "the block never ran";
        QThread::msleep(10);
    }
    // The stop comes from this thread while the block runs; after waiting, the error the job
    // stored can be read here.
    worker.stop();
    worker.waitForFinished();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->cancelled());
    EXPECT_EQ(error->statement(), 5);
    EXPECT_EQ(error->line(), 5);
    // Row 2, inserted after the COMMIT, goes with the rollback.
    EXPECT_EQ(committedIds(), QStringList{QStringLiteral("1")});
}

TEST_F(ScriptRunnerTest, FailingListenerEndsTheRunLikeAFailingStatement)
{
    ScriptRunner runner(m_db.connection());
    // The listener throws after statement 2 finishes. The run ends with statement 2 as the failing
    // one and the listener's message as its detail, and row 1 is rolled back.
    runner.setFinishedListener([](const ScriptRunner::Report &r) {
        if (r.number == 2)
            throw Error(QStringLiteral("Výpis nelze zapsat na výstup."));
    });
    try {
        runner.run(ScriptSplitter::split(QStringLiteral("INSERT INTO T VALUES (1, 'a');\nSELECT ID FROM T;\n"
                                                        "INSERT INTO T VALUES (2, 'b');")),
                   m_channel);
        ADD_FAILURE() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.statement(), 2);
        EXPECT_EQ(e.detail(), QStringLiteral("Výpis nelze zapsat na výstup."));
    }
    EXPECT_TRUE(committedIds().isEmpty());
}

TEST_F(ScriptRunnerTest, FailedCommitIsReportedWithTheStatementItEnds)
{
    // Dropping a table that another attachment uses fails only at the commit.
    Connection other;
    TestSupport::configure(other, m_db.path());
    other.open();
    // The open reader keeps T in use on the other attachment for the rest of the test.
    Query reader(other);
    reader.setSql(QStringLiteral("SELECT ID FROM T"));
    reader.open();
    // isql's transaction would wait for the reader to let go of the table; this one reports at once.
    ScriptRunner noWait(m_db.connection());
    TransactionSettings settings = TransactionSettings::isql();
    settings.wait = false;
    noWait.setTransactionSettings(settings);
    std::optional<ScriptError> error =
        run(QStringLiteral("SELECT 1 FROM RDB$DATABASE;\nDROP TABLE T;"), noWait);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statement(), 2);
    EXPECT_EQ(error->line(), 2);
    // The runner leaves no transaction open after the failed commit.
    EXPECT_FALSE(m_db.connection().transaction().isActive());

    // With AUTODDL off it fails at the commit that ends the script.
    error = run(QStringLiteral("SET AUTODDL OFF;\nDROP TABLE T;"), noWait);
    ASSERT_TRUE(error);
    // Statement 0 stands for the commit that ends the script rather than for any statement.
    EXPECT_EQ(error->statement(), 0);
    EXPECT_TRUE(
        error->message().startsWith(QStringLiteral("Chyba při potvrzení transakce na konci skriptu:\n")))
        << error->message().toStdString();
    EXPECT_FALSE(m_db.connection().transaction().isActive());
}

// The numbers of every record line of isql's output, in order: each line of only numbers.
QStringList isqlNumbers(const QString &output)
{
    // A line matches when it holds only whole numbers, each possibly negative, separated by
    // spaces. simplified then joins them with single spaces, so a record of 1, -1 and 0 spread
    // over columns becomes "1 -1 0". Headers, rules and empty lines do not match.
    static const QRegularExpression kNumbers(QStringLiteral("^\\s*-?\\d+(\\s+-?\\d+)*\\s*$"));
    QStringList numbers;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (kNumbers.match(line).hasMatch())
            numbers << line.simplified();
    }
    return numbers;
}

// Transactions start as isql's do, and SET TRANSACTION, KEEP_TRAN_PARAMS, COMMIT and ROLLBACK give
// the next transactions what isql gives them: the same script run by isql-fb and by the runner
// reads the same isolation, lock timeout and access of each transaction from the engine, and the
// same records.
TEST_F(ScriptRunnerTest, TransactionsAreIsqlsSetTransactionIncluded)
{
    // Reads the isolation, lock timeout and read-only flag of the transaction the statement runs
    // in.
    const QString current =
        QStringLiteral("SELECT MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY FROM "
                       "MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION;\n");
    const QString script = current +
                           QStringLiteral("INSERT INTO T VALUES (1, 'a');\n"
                                          "SET TRANSACTION READ COMMITTED NO WAIT;\n") +
                           current +
                           QStringLiteral("SELECT COUNT(*) FROM T;\n"
                                          "INSERT INTO T VALUES (2, 'b');\n"
                                          "COMMIT;\n") +
                           current +
                           QStringLiteral("SET KEEP_TRAN_PARAMS ON;\n"
                                          "SET TRANSACTION READ ONLY LOCK TIMEOUT 7 ISOLATION LEVEL SNAPSHOT "
                                          "TABLE STABILITY;\n") +
                           current + QStringLiteral("COMMIT;\n") + current +
                           QStringLiteral("SET KEEP_TRAN_PARAMS OFF;\n"
                                          "ROLLBACK;\n") +
                           current + QStringLiteral("SET TRANSACTION READ COMMITTED RECORD_VERSION WAIT;\n") +
                           current + QStringLiteral("SELECT ID FROM T;\n");
    // isql reads the script from a file, written as UTF-8.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tran.sql"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
    }
    // The fixture's attachment is closed while isql runs and opened again afterwards. isql's
    // committed row is then deleted, so the runner starts from an empty T as isql did.
    m_db.connection().close();
    const IsqlTool::Result isql =
        IsqlTool::run({QStringLiteral("-q"), QStringLiteral("-i"), file, m_db.path()});
    // -q and -i are isql's quiet and input-file switches.
    ASSERT_EQ(isql.exitCode, 0) << isql.output.toStdString();
    m_db.connection().open();
    m_db.exec({QStringLiteral("DELETE FROM T")});

    ScriptRunner runner(m_db.connection());
    QStringList notes;
    // Records each note the runner reports, prefixed with the statement's number.
    runner.setFinishedListener([&](const ScriptRunner::Report &r) {
        if (!r.note.isEmpty())
            notes << QString::number(r.number) + QLatin1Char(' ') + r.note;
    });
    ASSERT_NO_THROW(runner.run(ScriptSplitter::split(script), m_channel));
    QStringList ours;
    // Every row of every result is joined with spaces, so the list has the shape isqlNumbers
    // gives.
    for (const auto &result : m_channel.results) {
        for (const QStringList &row : result.second)
            ours << row.join(QLatin1Char(' '));
    }
    const QStringList expected = isqlNumbers(isql.output);
    EXPECT_EQ(ours, expected) << isql.output.toStdString();
    // Snapshot with WAIT; read committed no record version and no wait; table stability, read only,
    // 7 s, kept after COMMIT; snapshot again once KEEP_TRAN_PARAMS is off.
    EXPECT_EQ(ours,
              (QStringList{"1 -1 0", "3 0 0", "0", "1 -1 0", "0 7 1", "0 7 1", "1 -1 0", "2 -1 0", "2"}));
    // The rollback before the first SET TRANSACTION is told, as isql tells it.
    ASSERT_FALSE(notes.isEmpty());
    // Statement 3 is the first SET TRANSACTION. It rolls back the transaction opened by statement
    // 1, taking row 1 with it, which is why the count reads 0.
    EXPECT_TRUE(notes.first().startsWith(QStringLiteral("3 Probíhající transakce byla vrácena zpět")))
        << notes.first().toStdString();
    // Only row 2 survives: row 1 went with that rollback, and the COMMIT after row 2 kept it.
    EXPECT_EQ(committedIds(), QStringList{"2"});
    EXPECT_EQ(m_db.connection().transaction().startStatement(), QString()) << "F9 starts as before";
    // After the script, the connection's transaction settings are those for single statements
    // again.
    EXPECT_EQ(m_db.connection().transaction().settings(), TransactionSettings::statements());
}

// Given settings take the place of isql's; the transaction the window's manual mode keeps open
// stays open at the end and after an error, and a SET TRANSACTION may not end it.
TEST_F(ScriptRunnerTest, SettingsAndATransactionKeptForTheCaller)
{
    TransactionSettings settings;
    settings.isolation = TransactionSettings::Isolation::ReadCommittedNoRecordVersion;
    settings.readOnly = true;
    {
        ScriptRunner runner(m_db.connection());
        runner.setTransactionSettings(settings);
        ASSERT_FALSE(run(QStringLiteral("SELECT MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY FROM "
                                        "MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION"),
                         runner));
        ASSERT_EQ(m_channel.results.size(), 1);
        // The given settings replace isql's: read committed with no record version, read only,
        // shown by the engine as 3, 0 and 1.
        EXPECT_EQ(m_channel.results[0].second, (QList<QStringList>{{"3", "0", "1"}}));
    }

    Transaction &transaction = m_db.connection().transaction();
    {
        Query insert(m_db.connection());
        insert.setSql(QStringLiteral("INSERT INTO T VALUES (1, 'before')"));
        // An insert outside the script opens the connection's transaction; its serial identifies
        // that transaction afterwards.
        insert.execSql();
    }
    ASSERT_TRUE(transaction.isActive());
    const quint64 serial = transaction.serial();
    ScriptRunner runner(m_db.connection());
    // With keepTransaction set, the runner works in the open transaction and leaves it open at the
    // end.
    runner.setKeepTransaction(true);
    runner.setCountChanges(true);
    EXPECT_FALSE(run(QStringLiteral("INSERT INTO T VALUES (2, 'b'); SELECT * FROM T;"), runner));
    // The same serial shows the transaction was neither ended nor replaced, and the other
    // attachment sees no row.
    EXPECT_EQ(transaction.serial(), serial);
    EXPECT_TRUE(transaction.isActive());
    EXPECT_TRUE(committedIds().isEmpty());

    // The duplicate ID 1 fails statement 2, yet the transaction survives with rows 1 to 3, as the
    // later commit shows.
    std::optional<ScriptError> error =
        run(QStringLiteral("INSERT INTO T VALUES (3, 'c'); INSERT INTO T VALUES (1, 'dup');"), runner);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statement(), 2);
    EXPECT_EQ(transaction.serial(), serial) << "the failed statement undid only itself";
    // A SET TRANSACTION would end the kept transaction, so it is refused with an error and the
    // serial stays the same.
    error = run(QStringLiteral("SET TRANSACTION READ COMMITTED;"), runner);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->detail().contains(QStringLiteral("SET TRANSACTION nelze provést")))
        << error->detail().toStdString();
    EXPECT_EQ(transaction.serial(), serial);
    EXPECT_TRUE(committedIds().isEmpty());
    // The script's own COMMIT ends it, as in isql; what follows opens the next one.
    EXPECT_FALSE(
        run(QStringLiteral("COMMIT; SET TRANSACTION NO WAIT; INSERT INTO T VALUES (4, 'd');"), runner));
    // The script's COMMIT ends the caller's transaction with rows 1, 2 and 3. SET TRANSACTION is
    // then allowed, and row 4 opens a new transaction that stays open.
    EXPECT_EQ(committedIds(), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(transaction.isActive());
    EXPECT_NE(transaction.serial(), serial);
    // Rolling that new transaction back drops only row 4.
    transaction.rollback();
    EXPECT_EQ(committedIds(), (QStringList{"1", "2", "3"}));
}

// The explained plan is the one isql-fb prints with SET EXPLAIN ON, for every kind of statement.
TEST_F(ScriptRunnerTest, ExplainedPlanIsIsqlsExplainedPlan)
{
    // U has an index on B and none on T_ID, and P is a selectable procedure.
    m_db.exec({QStringLiteral("CREATE TABLE U (ID INTEGER, T_ID INTEGER, B VARCHAR(10))"),
               QStringLiteral("CREATE INDEX U_B ON U (B)"),
               QStringLiteral("CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END")});
    const QStringList statements{
        QStringLiteral("SELECT * FROM T JOIN U ON U.T_ID = T.ID WHERE T.ID = 1"),
        QStringLiteral("SELECT * FROM T LEFT JOIN U ON U.T_ID = T.ID"),
        QStringLiteral("SELECT ID, (SELECT MAX(B) FROM U WHERE U.T_ID = T.ID) FROM T WHERE EXISTS (SELECT 1 "
                       "FROM U WHERE U.B = T.NAME)"),
        QStringLiteral("WITH C AS (SELECT T_ID, COUNT(*) N FROM U GROUP BY T_ID) SELECT * FROM T JOIN C ON "
                       "C.T_ID = T.ID"),
        QStringLiteral("SELECT ID FROM T UNION SELECT ID FROM U"),
        QStringLiteral("SELECT * FROM U ORDER BY B"),
        QStringLiteral("SELECT * FROM U ORDER BY T_ID"),
        QStringLiteral("SELECT X FROM P"),
        QStringLiteral("UPDATE U SET B = 'x' WHERE T_ID IN (SELECT ID FROM T)"),
        QStringLiteral("DELETE FROM U WHERE B = 'y'"),
    };
    QStringList ours;
    for (const QString &sql : statements) {
        Query q(m_db.connection());
        q.setSql(sql);
        // The statement is only prepared, and plan(true) gives its explained form.
        q.prepare();
        ours << q.plan(true);
        q.close();
    }
    // The transaction is rolled back and the attachment closed before isql opens the database; the
    // attachment is reopened at the end.
    m_db.connection().transaction().rollback();
    m_db.connection().close();
    for (int i = 0; i < statements.size(); ++i) {
        SCOPED_TRACE(statements[i].toStdString());
        // SET PLANONLY ON makes isql prepare each statement without running it, so UPDATE and
        // DELETE change nothing; SET EXPLAIN ON prints the explained plan.
        const IsqlTool::Result isql = IsqlTool::run(
            {QStringLiteral("-q"), m_db.path()},
            (QStringLiteral("SET PLANONLY ON;\nSET EXPLAIN ON;\n") + statements[i] + QStringLiteral(";\n"))
                .toUtf8());
        ASSERT_EQ(isql.exitCode, 0) << isql.output.toStdString();
        QString expected = isql.output;
        // isql's leading blank lines and trailing white space are trimmed before the comparison.
        while (expected.startsWith(QLatin1Char('\n')))
            expected.remove(0, 1);
        while (!expected.isEmpty() && expected.back().isSpace())
            expected.chop(1);
        EXPECT_TRUE(expected.startsWith(QStringLiteral("Select Expression"))) << expected.toStdString();
        EXPECT_EQ(ours[i], expected);
    }
    m_db.connection().open();
}

// The per-table counts of a statement are the engine's own, as MON$TABLE_STATS shows them for the
// attachment before and after it.
TEST_F(ScriptRunnerTest, PerTableCountsAreTheEnginesCounters)
{
    // U gets 12,000 rows with T_ID 0, 1 and 2, 4,000 of each, and T gets the rows 0, 1 and 2.
    m_db.exec({QStringLiteral("CREATE TABLE U (ID INTEGER, T_ID INTEGER)"),
               QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 12000) DO BEGIN "
                              "INSERT INTO U VALUES (:I, MOD(:I, 3)); I = I + 1; END END"),
               QStringLiteral("INSERT INTO T VALUES (0, 'a')"),
               QStringLiteral("INSERT INTO T VALUES (1, 'b')"),
               QStringLiteral("INSERT INTO T VALUES (2, 'c')")});
    // The engine's counters of T and U on this attachment: indexed, sequential, inserts, updates, deletes.
    const auto monitored = [this] {
        Query q(m_db.connection());
        q.setSql(QStringLiteral(
            "SELECT TRIM(S.MON$TABLE_NAME), R.MON$RECORD_IDX_READS, R.MON$RECORD_SEQ_READS, "
            "R.MON$RECORD_INSERTS, "
            "R.MON$RECORD_UPDATES, R.MON$RECORD_DELETES FROM MON$TABLE_STATS S JOIN MON$RECORD_STATS R ON "
            "R.MON$STAT_ID = S.MON$RECORD_STAT_ID JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = S.MON$STAT_ID "
            "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND S.MON$TABLE_NAME IN ('T', 'U')"));
        q.open();
        QMap<QString, QVector<qint64>> counts;
        for (int r = 0; r < q.recordCount(); ++r) {
            QVector<qint64> row;
            for (int c = 1; c < 6; ++c)
                row << q.text(r, c).toLongLong();
            // The trimmed table name keys the row, so it matches the plain names T and U.
            counts[q.text(r, 0)] = row;
        }
        q.close();
        // Committing ends the monitoring snapshot, so the next call reads fresh counters.
        m_db.connection().transaction().commit();
        return counts;
    };
    const QStringList statements{
        QStringLiteral("SELECT COUNT(*) FROM U JOIN T ON T.ID = U.T_ID"),
        QStringLiteral("UPDATE U SET T_ID = 1 WHERE T_ID = 2"),
        QStringLiteral("DELETE FROM T WHERE ID = 2"),
        QStringLiteral("INSERT INTO T VALUES (5, 'e')"),
    };
    for (const QString &sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        const QMap<QString, QVector<qint64>> before = monitored();
        StatementOptions options;
        options.measure = true;
        options.commit = true;
        const StatementReport report = executeStatement(m_db.connection(), sql, m_channel, options);
        const QMap<QString, QVector<qint64>> after = monitored();
        QMap<QString, QVector<qint64>> expected;
        // Expected counts are after minus before, table by table. A table missing before counts as
        // zeros, and a table with no change is left out.
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            QVector<qint64> d = it.value();
            for (int k = 0; k < d.size(); ++k)
                d[k] -= before.value(it.key(), QVector<qint64>(5, 0)).value(k);
            if (d != QVector<qint64>(5, 0))
                expected[it.key()] = d;
        }
        QMap<QString, QVector<qint64>> reported;
        for (const TableReport &t : report.tables) {
            // Only T and U are compared; the report may list other tables.
            if (t.name == QLatin1String("T") || t.name == QLatin1String("U"))
                reported[t.name] = {t.count.indexed, t.count.sequential, t.count.inserts, t.count.updates,
                                    t.count.deletes};
        }
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(reported, expected);
        // A table read in storage order more than 10,000 times is marked.
        const QStringList lines = reportLines(report);
        // The mark must appear exactly once when U's sequential reads grew by more than 10,000.
        // When U is absent from expected, value(1) gives 0 and no mark is expected.
        const bool marked = lines.filter(QStringLiteral("<<< sekvenčně přes 10 000 záznamů")).size() == 1;
        EXPECT_EQ(marked, expected.value(QStringLiteral("U")).value(1) > 10000)
            << lines.join('\n').toStdString();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the statement worker's signals need an application
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
