// The user's transaction in the statement session, seen from a second attachment as an observer:
// the manual mode's commit and rollback, each isolation and access as the engine reports it, lock
// conflicts that leave the transaction usable, a stop that undoes only its statement, and
// :parameters bound as values.
#include "workbench/StatementSession.h"

#include "database/FieldText.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"
#include "workbench/ScriptSplitter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <optional>

namespace {

using TestSupport::TempDatabase;
using Mode = StatementSession::TransactionMode;
using Isolation = TransactionSettings::Isolation;

class UserTransactionTest : public ::testing::Test
{
protected:
    UserTransactionTest()
        : m_db({QStringLiteral("create table T (ID integer not null primary key, X integer)"),
                QStringLiteral("insert into T values (1, 10)"),
                QStringLiteral("insert into T values (2, 20)")}),
          m_result(m_db.connection()), m_session(m_db.connection(), m_result)
    {
        RegionalSettings::setCurrent(TestSupport::czech());
        m_session.setMeasure(false);
        QObject::connect(&m_session, &StatementSession::logLines,
                         [this](const QStringList &lines) { m_log += lines; });
        QObject::connect(&m_session, &StatementSession::finished,
                         [this](const StatementSession::Result &r) { m_results.push_back(r); });
        QObject::connect(&m_session, &StatementSession::transactionChanged, [this] { ++m_changed; });
        QObject::connect(&m_session, &StatementSession::metadataChanged, [this] { ++m_metadataChanges; });
        Query id(m_db.connection());
        id.setSql(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
        id.open();
        m_attachment = id.text(0, 0);
        id.close();
        m_db.connection().transaction().commit();
    }

    StatementSession::Result run(const QString &sql, const ParameterValues &parameters = {})
    {
        EXPECT_EQ(m_session.runStatement(sql, parameters), StatementSession::Start::Started)
            << sql.toStdString();
        return finish();
    }
    StatementSession::Result runScript(const QString &text)
    {
        EXPECT_EQ(m_session.runScript(ScriptSplitter::split(text), text), StatementSession::Start::Started);
        return finish();
    }
    StatementSession::Result end(bool commit)
    {
        EXPECT_EQ(commit ? m_session.commitTransaction() : m_session.rollbackTransaction(),
                  StatementSession::Start::Started);
        return finish();
    }
    StatementSession::Result finish()
    {
        m_session.waitForFinished();
        return m_results.empty() ? StatementSession::Result() : m_results.back();
    }
    // The result of the last run, as field texts.
    QList<QStringList> shown() const { return TestSupport::rowTexts(m_result); }
    QList<QStringList> committed(const QString &sql = QStringLiteral("select ID, X from T order by ID"))
    {
        return TestSupport::queryRows(m_db.path(), sql);
    }
    // Our transactions as the engine's monitoring shows them to another attachment.
    QList<QStringList> ourTransactions()
    {
        return committed(QStringLiteral("select MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY from "
                                        "MON$TRANSACTIONS where MON$ATTACHMENT_ID = ") +
                         m_attachment);
    }

    TempDatabase m_db;
    QString m_attachment; // the session's, as the engine numbers it
    Query m_result;
    StatementSession m_session;
    QStringList m_log;
    std::vector<StatementSession::Result> m_results;
    int m_changed = 0;
    int m_metadataChanges = 0;
};

TEST_F(UserTransactionTest, ManualModeRollbackKeepsEveryValueAndCommitShowsTheWork)
{
    EXPECT_EQ(m_session.transactionMode(), Mode::AutoCommit) << "today's behaviour is the default";
    m_session.setTransactionMode(Mode::Manual);
    EXPECT_GT(m_changed, 0);
    EXPECT_FALSE(m_session.transactionState().open);
    EXPECT_EQ(m_session.commitTransaction(), StatementSession::Start::Empty) << "nothing open to end";

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(run(QStringLiteral("update T set X = X * 100")).ok);
    StatementSession::TransactionState state = m_session.transactionState();
    EXPECT_TRUE(state.open);
    EXPECT_GE(state.since, before);
    EXPECT_EQ(state.changes, 1);
    ASSERT_TRUE(run(QStringLiteral("select ID, X from T order by ID")).ok);
    EXPECT_EQ(shown(), (QList<QStringList>{{"1", "1000"}, {"2", "2000"}})) << "the own work is seen";
    EXPECT_EQ(m_session.transactionState().changes, 1) << "a select changes nothing";
    EXPECT_EQ(committed(), (QList<QStringList>{{"1", "10"}, {"2", "20"}})) << "others see nothing yet";

    ASSERT_TRUE(end(false).ok);
    EXPECT_TRUE(m_results.back().transactionEnd);
    EXPECT_FALSE(m_session.transactionState().open);
    EXPECT_FALSE(m_db.connection().transaction().isActive());
    EXPECT_TRUE(m_log.last().contains(QStringLiteral("Transakce vrácena zpět, příkazů se změnou dat: 1")))
        << m_log.last().toStdString();
    EXPECT_EQ(committed(), (QList<QStringList>{{"1", "10"}, {"2", "20"}}));
    ASSERT_TRUE(run(QStringLiteral("select ID, X from T order by ID")).ok);
    EXPECT_EQ(shown(), (QList<QStringList>{{"1", "10"}, {"2", "20"}})) << "every value as before";

    // A new transaction (the select above opened it): two changes, a failed one, then commit.
    ASSERT_TRUE(run(QStringLiteral("update T set X = X + 1")).ok);
    ASSERT_TRUE(run(QStringLiteral("insert into T values (3, 30)")).ok);
    EXPECT_FALSE(run(QStringLiteral("insert into T values (3, 31)")).ok);
    EXPECT_TRUE(m_results.back().error.contains(QStringLiteral("Transakce zůstává otevřená")))
        << m_results.back().error.toStdString();
    EXPECT_EQ(m_session.transactionState().changes, 2);
    ASSERT_TRUE(end(true).ok);
    EXPECT_TRUE(m_log.last().contains(QStringLiteral("Transakce potvrzena, příkazů se změnou dat: 2")));
    EXPECT_EQ(committed(), (QList<QStringList>{{"1", "11"}, {"2", "21"}, {"3", "30"}}));
    EXPECT_FALSE(m_session.transactionState().open);

    // DDL in the transaction: the readers beside it hear of it once more when it is committed.
    const int heard = m_metadataChanges;
    ASSERT_TRUE(run(QStringLiteral("create table U (A integer)")).ok);
    EXPECT_TRUE(
        committed(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'U'")).isEmpty());
    ASSERT_TRUE(end(true).ok);
    EXPECT_EQ(committed(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'U'")).size(),
              1);
    EXPECT_EQ(m_metadataChanges, heard + 2);

    // A script works in the same transaction: its own COMMIT ends it, as in isql; what follows opens
    // the next one, left open at the end.
    ASSERT_TRUE(run(QStringLiteral("update T set X = 0 where ID = 3")).ok);
    ASSERT_TRUE(
        runScript(QStringLiteral("update T set X = 1 where ID = 1; commit; update T set X = 2 where ID = 2;"))
            .ok);
    EXPECT_EQ(committed(), (QList<QStringList>{{"1", "1"}, {"2", "21"}, {"3", "0"}}));
    EXPECT_TRUE(m_session.transactionState().open);
    EXPECT_EQ(m_session.transactionState().changes, 1) << "counted from the script's COMMIT on";
    // An error in a script ends it there and keeps the transaction.
    const StatementSession::Result failed = runScript(
        QStringLiteral("update T set X = 3 where ID = 3; insert into T values (1, 0); update T set X = 9;"));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(
        m_log.last().contains(QStringLiteral("změny předchozích příkazů zůstávají v otevřené transakci")))
        << m_log.last().toStdString();
    EXPECT_EQ(m_session.transactionState().changes, 2);
    ASSERT_TRUE(end(true).ok);
    EXPECT_EQ(committed(), (QList<QStringList>{{"1", "1"}, {"2", "2"}, {"3", "3"}}));
}

// Each isolation, the access and the lock resolution are the transaction's as the engine reports
// them in MON$TRANSACTIONS to a second attachment.
TEST_F(UserTransactionTest, EachSettingShowsInTheEnginesMonitoring)
{
    m_session.setTransactionMode(Mode::Manual);
    const struct
    {
        const char *name;
        std::optional<TransactionSettings> settings;
        bool script;
        QStringList seen; // MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY
    } cases[] = {
        {"default of statements", std::nullopt, false, {"1", "0", "0"}},
        {"default of scripts (isql's)", std::nullopt, true, {"1", "-1", "0"}},
        {"snapshot", TransactionSettings{Isolation::Snapshot, false, false, 0}, false, {"1", "0", "0"}},
        {"read committed",
         TransactionSettings{Isolation::ReadCommitted, false, true, 0},
         false,
         {"2", "-1", "0"}},
        {"read committed no record version",
         TransactionSettings{Isolation::ReadCommittedNoRecordVersion, true, true, 5},
         false,
         {"3", "5", "1"}},
        {"table stability",
         TransactionSettings{Isolation::TableStability, true, false, 0},
         false,
         {"0", "0", "1"}},
        {"table stability in a script",
         TransactionSettings{Isolation::TableStability, false, true, 9},
         true,
         {"0", "9", "0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_session.setTransactionSettings(c.settings);
        if (c.script)
            ASSERT_TRUE(runScript(QStringLiteral("select count(*) from T;")).ok);
        else
            ASSERT_TRUE(run(QStringLiteral("select count(*) from T")).ok);
        EXPECT_EQ(ourTransactions(), QList<QStringList>{c.seen});
        ASSERT_TRUE(end(false).ok);
        EXPECT_TRUE(ourTransactions().isEmpty());
    }
    // Read only: a change is refused by the engine, and the transaction goes on.
    m_session.setTransactionSettings(TransactionSettings{Isolation::Snapshot, true, false, 0});
    EXPECT_FALSE(run(QStringLiteral("update T set X = 0")).ok);
    EXPECT_TRUE(m_results.back().error.contains(QStringLiteral("read-only")))
        << m_results.back().error.toStdString();
    // SET TRANSACTION starts the transaction with its own words.
    ASSERT_TRUE(end(false).ok);
    ASSERT_TRUE(run(QStringLiteral("set transaction read committed record_version lock timeout 3")).ok);
    EXPECT_EQ(ourTransactions(), (QList<QStringList>{{"2", "3", "0"}}));
    EXPECT_FALSE(run(QStringLiteral("set transaction")).ok) << "not while one is open";
    ASSERT_TRUE(end(true).ok);
    m_session.setTransactionMode(Mode::AutoCommit);
    EXPECT_FALSE(run(QStringLiteral("set transaction")).ok);
    EXPECT_TRUE(m_results.back().error.contains(QStringLiteral("ručním potvrzování")));
    EXPECT_TRUE(ourTransactions().isEmpty());
}

// Another transaction holds a record: NO WAIT reports it at once, WAIT with a timeout after it; the
// message says which conflict it is, and the open transaction goes on with its work.
TEST_F(UserTransactionTest, LockConflictIsNamedAndTheTransactionGoesOn)
{
    m_session.setTransactionMode(Mode::Manual);
    const struct
    {
        const char *name;
        std::optional<TransactionSettings> settings;
        const char *message;
        qint64 atLeastMs;
    } cases[] = {
        {"NO WAIT", std::nullopt, "Transakce bez čekání (NO WAIT) to hlásí hned.", 0},
        // The engine looks at the clock in whole seconds: two make at least one.
        {"WAIT 2 s", TransactionSettings{Isolation::Snapshot, false, true, 2},
         "Na záznam čekala nejvýše 2 s.", 900},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_db.exec({QStringLiteral("update T set X = ID * 10")});
        m_session.setTransactionSettings(c.settings);
        ASSERT_TRUE(run(QStringLiteral("update T set X = 11 where ID = 1")).ok);
        const quint64 serial = m_db.connection().transaction().serial();

        Connection other;
        TestSupport::configure(other, m_db.path());
        other.open();
        {
            Query hold(other);
            hold.setSql(QStringLiteral("update T set X = 99 where ID = 2"));
            hold.execSql();
        }
        QElapsedTimer timer;
        timer.start();
        const StatementSession::Result r = run(QStringLiteral("update T set X = 22 where ID = 2"));
        EXPECT_GE(timer.elapsed(), c.atLeastMs);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(QRegularExpression(
                        QStringLiteral("^Konflikt zámků: záznam změnila jiná transakce \\(číslo \\d+\\), "
                                       "která neskončila před začátkem této transakce\\. ") +
                        QRegularExpression::escape(QString::fromUtf8(c.message)) + QStringLiteral("\n"))
                        .match(r.error)
                        .hasMatch())
            << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("Transakce zůstává otevřená"))) << r.error.toStdString();
        EXPECT_TRUE(m_session.transactionState().open);
        EXPECT_EQ(m_db.connection().transaction().serial(), serial);

        ASSERT_TRUE(run(QStringLiteral("update T set X = 12 where ID = 1")).ok)
            << m_results.back().error.toStdString();
        EXPECT_EQ(m_session.transactionState().changes, 2);
        other.transaction().rollback();
        ASSERT_TRUE(run(QStringLiteral("update T set X = 23 where ID = 2")).ok);
        ASSERT_TRUE(end(true).ok);
        EXPECT_EQ(committed(), (QList<QStringList>{{"1", "12"}, {"2", "23"}}));
    }
}

// In the manual mode a stop undoes the statement that was stopped, and only it.
TEST_F(UserTransactionTest, StopUndoesOnlyTheStoppedStatement)
{
    m_session.setTransactionMode(Mode::Manual);
    ASSERT_TRUE(run(QStringLiteral("update T set X = 5 where ID = 1")).ok);
    ASSERT_EQ(m_session.runStatement(QStringLiteral("execute block as declare i integer = 0; begin "
                                                    "update T set X = 7; while (1 = 1) do i = i + 1; end")),
              StatementSession::Start::Started);
    QThread::msleep(300);
    ASSERT_TRUE(m_session.isRunning());
    m_session.stop();
    const StatementSession::Result r = finish();
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^-- \\*\\*\\*  Zastaveno uživatelem po \\d+ ms, změny příkazu "
                                          "vráceny zpět za \\d+ ms, transakce zůstává otevřená  \\*\\*\\*$"))
            .match(m_log.last())
            .hasMatch())
        << m_log.last().toStdString();
    EXPECT_TRUE(m_session.transactionState().open);
    ASSERT_TRUE(run(QStringLiteral("select ID, X from T order by ID")).ok);
    EXPECT_EQ(shown(), (QList<QStringList>{{"1", "5"}, {"2", "20"}}));
    ASSERT_TRUE(end(true).ok);
    EXPECT_EQ(committed(), (QList<QStringList>{{"1", "5"}, {"2", "20"}}));
}

// The automatic mode ends its transaction with every run, whatever the run was.
TEST_F(UserTransactionTest, AutomaticModeLeavesNothingOpen)
{
    for (const QString &sql :
         {QStringLiteral("select * from T"), QStringLiteral("update T set X = X + 1"),
          QStringLiteral("insert into T values (1, 0)"), QStringLiteral("select * from NOTHING")}) {
        run(sql);
        EXPECT_FALSE(m_session.transactionState().open) << sql.toStdString();
        EXPECT_TRUE(ourTransactions().isEmpty()) << sql.toStdString();
    }
    runScript(QStringLiteral("select * from T; update T set X = 1;"));
    EXPECT_TRUE(ourTransactions().isEmpty());
}

// A million rows fetched in the automatic mode: the observer finds no transaction of ours once the
// result is in memory, so the oldest active transaction is never held back while the user reads.
TEST_F(UserTransactionTest, AutomaticModeEndsTheTransactionOfAFetchedMillionRows)
{
    m_db.exec({QStringLiteral("create table M (ID integer, S varchar(10), B blob sub_type text)")});
    m_db.exec(
        {QStringLiteral("execute block as declare i integer = 0; begin while (i < 1000000) do begin "
                        "insert into M values (:i, 'r', iif(mod(:i, 100000) = 0, 'blob ' || :i, null)); "
                        "i = i + 1; end end")});
    ASSERT_TRUE(run(QStringLiteral("select ID, S, B from M")).ok) << m_results.back().error.toStdString();
    EXPECT_EQ(m_result.recordCount(), 1000000);
    EXPECT_FALSE(m_session.transactionState().open);
    EXPECT_FALSE(m_db.connection().transaction().isActive());
    EXPECT_TRUE(ourTransactions().isEmpty());
    // The blob contents came with the rows: nothing is read later in a transaction of its own.
    int blobs = 0;
    for (int r = 0; r < m_result.recordCount(); r += 100000) {
        EXPECT_EQ(m_result.text(r, 2), QStringLiteral("blob %1").arg(r));
        ++blobs;
    }
    EXPECT_EQ(blobs, 10);
    EXPECT_TRUE(ourTransactions().isEmpty());
}

// :parameters are bound as values of the engine's types, never pasted into the text.
TEST_F(UserTransactionTest, ParametersAreBoundAsValues)
{
    m_db.exec({QStringLiteral("create table P (ID integer, N numeric(9,2), D date, S varchar(40))")});
    const struct
    {
        const char *name;
        ParameterValues values; // for :id, :n, :d, :s
        bool ok;
        QStringList stored; // cast to text by the observer
    } cases[] = {
        {"integer, decimal, date, Czech text",
         {{"id", "7"}, {"n", "12.5"}, {"d", "2024-02-29"}, {"s", QStringLiteral("Příliš žluťoučký kůň")}},
         true,
         {"7", "12.50", "2024-02-29", QStringLiteral("Příliš žluťoučký kůň")}},
        {"the Czech decimal comma and date",
         {{"ID", "-8"}, {"N", "-0,75"}, {"D", "1.3.2025"}, {"S", ""}},
         true,
         {"-8", "-0.75", "2025-03-01", ""}},
        {"NULL",
         {{"id", "9"}, {"n", std::nullopt}, {"d", std::nullopt}, {"s", std::nullopt}},
         true,
         {"9", "<null>", "<null>", "<null>"}},
        {"text that looks like SQL stays text",
         {{"id", "10"}, {"n", "0"}, {"d", "2000-01-01"}, {"s", "1; DROP TABLE T"}},
         true,
         {"10", "0.00", "2000-01-01", "1; DROP TABLE T"}},
        {"SQL given for a number is a bad number",
         {{"id", "1; DROP TABLE T"}, {"n", "0"}, {"d", "2000-01-01"}, {"s", "x"}},
         false,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_db.exec({QStringLiteral("delete from P")});
        const StatementSession::Result r =
            run(QStringLiteral("insert into P values (:id, :n, :d, :s)"), c.values);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        const QList<QStringList> rows = committed(QStringLiteral(
            "select cast(ID as varchar(20)), cast(N as varchar(20)), cast(D as varchar(20)), S from P"));
        if (c.ok)
            EXPECT_EQ(rows, QList<QStringList>{c.stored});
        else
            EXPECT_TRUE(rows.isEmpty());
        EXPECT_EQ(committed(QStringLiteral("select count(*) from T")), QList<QStringList>{{"2"}});
    }
    // Types from the engine's description of the input, each name once; the last values are kept.
    const QList<StatementSession::ParameterField> fields = m_session.statementParameters(
        QStringLiteral("select * from P where ID = :id and N > :N and D = :d and S = :s or ':x' = S -- :y"));
    QStringList described;
    for (const StatementSession::ParameterField &f : fields)
        described << f.name + QLatin1Char(' ') + f.type + QLatin1Char(' ') +
                         (f.value ? *f.value : QStringLiteral("<null>"));
    EXPECT_EQ(described, (QStringList{"id INTEGER 1; DROP TABLE T", "N NUMERIC(9,2) 0", "d DATE 2000-01-01",
                                      "s VARCHAR(40) x"}));
    EXPECT_FALSE(m_db.connection().transaction().isActive()) << "describing starts nothing";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the session's signals need an application
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
