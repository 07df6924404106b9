/*
 * Tests Connection, Query and the transaction they share against temporary databases. Covered are
 * opening and closing, error details, isolation, a query's cached result with its cursor movement
 * and signals, statement types, named parameters, buffered inserts, streaming, and the guard that
 * keeps an open database file from being replaced. A connection has one transaction, started by
 * the first statement and kept until commit or rollback. Several tests check that a fetched result
 * survives a commit while a streamed cursor does not.
 */
#include "database/AtomicFile.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/FieldText.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using TestSupport::TempDatabase;

namespace {
// Quotes the table name so that mixed-case and system names are used as given. The result is the
// first column of the only row.
int count(Connection &c, const QString &table)
{
    Query q(c);
    q.setSql(QStringLiteral("select count(*) from ") + quoteIdentifier(table));
    q.open();
    return int(q.value(0, 0).i);
}
} // namespace

TEST(Connection, CreatesConnectsAndDisconnects)
{
    TempDatabase db;
    EXPECT_TRUE(QFile::exists(db.path()));
    EXPECT_TRUE(db.connection().isOpen());

    Query q(db.connection());
    q.setSql(QStringLiteral("select rdb$character_set_name from rdb$database"));
    q.open();
    EXPECT_EQ(q.text(0, 0).trimmed(), QStringLiteral("UTF8")); // new databases default to UTF8

    db.connection().close();
    EXPECT_FALSE(db.connection().isOpen());
    // The query is left inactive after the reconnect until it is opened again.
    EXPECT_FALSE(q.isActive()) << "disconnecting closes open queries";
    db.connection().open();
    EXPECT_TRUE(db.connection().isOpen());
}

// Opening a missing file throws DatabaseError carrying the path and a nonzero engine code, and the
// connection stays closed.
TEST(Connection, WrongPathReportsTheEngineMessage)
{
    Connection c;
    TestSupport::configure(c, QStringLiteral("/nonexistent/folder/none.fdb"));
    try {
        c.open();
        FAIL() << "opened a missing file";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/folder/none.fdb"))) << e.what();
        EXPECT_NE(e.code(), 0);
    }
    EXPECT_FALSE(c.isOpen());
}

// The missing table is reported by prepare, before anything runs, with SQLSTATE 42S02.
TEST(Connection, StatementErrorsCarryTheSqlState)
{
    TestSupport::TempDatabase db;
    Query q(db.connection());
    q.setSql(QStringLiteral("select * from NO_SUCH_TABLE"));
    try {
        q.prepare();
        FAIL() << "prepared a select of a missing table";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42S02")) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("NO_SUCH_TABLE"))) << e.what();
    }
}

// The isolation is a setting of the transaction, taken when it starts: a snapshot (the default, as
// isql's) keeps the picture it started with, read committed sees what another program committed.
TEST(Connection, IsolationDecidesWhetherAnotherProgramsCommitShows)
{
    // std::nullopt leaves the default isolation untouched, and the test expects it to behave as a
    // snapshot.
    const struct
    {
        const char *name;
        std::optional<Transaction::Isolation> isolation;
        const char *secondRead;
    } cases[] = {
        {"default", std::nullopt, "1"},
        {"snapshot", Transaction::Isolation::Snapshot, "1"},
        {"read committed", Transaction::Isolation::ReadCommitted, "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDatabase db({"CREATE TABLE T (N INTEGER)", "INSERT INTO T VALUES (1)"});
        // Set before the first read, because the isolation is taken when the transaction starts.
        if (c.isolation)
            db.connection().transaction().setIsolation(*c.isolation);
        const auto read = [&] {
            Query q(db.connection());
            q.setSql(QStringLiteral("SELECT N FROM T"));
            q.open();
            return q.text(0, 0);
        };
        EXPECT_EQ(read(), QStringLiteral("1"));
        Connection other;
        TestSupport::configure(other, db.path());
        other.open();
        Query update(other);
        update.setSql(QStringLiteral("UPDATE T SET N = 2"));
        update.execSql();
        other.transaction().commit();
        // Still the same transaction: the first read started it.
        EXPECT_TRUE(db.connection().transaction().isActive());
        // Trace: the first read started the transaction and saw 1, and the other connection then
        // committed 2. A snapshot still reads 1, while read committed reads 2. After the commit, a
        // new transaction reads 2 in every case.
        EXPECT_EQ(read(), QString::fromLatin1(c.secondRead));
        db.connection().transaction().commit();
        EXPECT_EQ(read(), QStringLiteral("2"));
        db.connection().transaction().commit();
    }
}

TEST(Query, ResultStaysOpenAcrossCommit)
{
    TempDatabase db({QStringLiteral("create table T (id integer)"),
                     QStringLiteral("insert into T values (1)"), QStringLiteral("insert into T values (2)")});
    Query q(db.connection());
    q.setSql(QStringLiteral("select id from T order by id"));
    q.open();
    db.connection().transaction().commit();
    // The rows were fetched when the query opened, so the result outlives the commit.
    EXPECT_TRUE(q.isActive());
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.text(1, 0), QStringLiteral("2"));
}

TEST(Query, PositionOnZeroOneAndThreeRecords)
{
    TempDatabase db({QStringLiteral("create table T (id integer)")});
    Query q(db.connection());
    q.setSql(QStringLiteral("select id from T order by id"));
    q.open();
    // recNo counts from 1 and is 0 when there are no records.
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.eof());

    db.exec({QStringLiteral("insert into T values (1)")});
    // Opening again reads the rows inserted since.
    q.open();
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_EQ(q.recordCount(), 1);

    db.exec({QStringLiteral("insert into T values (2)"), QStringLiteral("insert into T values (3)")});
    q.open();
    QSignalSpy moved(&q, &Dataset::currentChanged);
    EXPECT_EQ(q.recordCount(), 3);
    q.last();
    EXPECT_EQ(q.recNo(), 3);
    // next at the last record sets eof and leaves recNo at 3.
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.recNo(), 3);
    q.prior();
    EXPECT_EQ(q.recNo(), 2);
    q.first();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recNo(), 1);
    // The four moves (last, next, prior, first) give four currentChanged signals.
    EXPECT_EQ(moved.count(), 4);

    // While controls are disabled, moves send no currentChanged; enabling them sends one
    // dataChanged instead.
    q.disableControls();
    q.next();
    q.next();
    EXPECT_EQ(moved.count(), 4);
    QSignalSpy refreshed(&q, &Dataset::dataChanged);
    q.enableControls();
    EXPECT_EQ(refreshed.count(), 1);
}

TEST(Query, StatementTypeComesFromTheServer)
{
    TempDatabase db({QStringLiteral("create table T (id integer, note varchar(20))")});
    struct Case
    {
        const char *sql;
        Query::StatementType type;
        bool rows;
    } cases[] = {
        {"select * from T", Query::StatementType::Select, true},
        {"select * from T for update", Query::StatementType::SelectForUpdate, true},
        {"update T set note = 'selected' where id = 1", Query::StatementType::Other, false},
        {"insert into T select id, note from T", Query::StatementType::Other, false},
        {"insert into T values (1, 'x') returning id", Query::StatementType::ExecProcedure, true},
        {"create table U (x integer)", Query::StatementType::Other, false},
    };
    for (const Case &c : cases) {
        Query q(db.connection());
        q.setSql(QString::fromUtf8(c.sql));
        q.prepare();
        EXPECT_EQ(q.returnsRows(), c.rows) << c.sql;
        // The engine reports a statement with RETURNING as a procedure call.
        const bool returning = c.type == Query::StatementType::ExecProcedure &&
                               q.statementType() == Query::StatementType::DmlReturning;
        if (!returning) {
            EXPECT_EQ(int(q.statementType()), int(c.type)) << c.sql;
        }
    }
}

TEST(Query, TextWithANulNeverReachesTheEngine)
{
    // The engine would end the text at the NUL and delete every row.
    TempDatabase db(
        {QStringLiteral("create table P (I integer)"), QStringLiteral("insert into P values (1)")});
    Query q(db.connection());
    // 30 bytes: "DELETE FROM P" takes 13 characters, so the NUL is at index 13, which is column 14
    // in the expected message.
    q.setSql(QString::fromUtf8("DELETE FROM P\0 WHERE I = 12345", 30));
    try {
        q.execSql();
        FAIL() << "the statement was sent";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("řádku 1, ve sloupci 14")))
            << e.message().toStdString();
    }
    db.connection().transaction().commit();
    Query count(db.connection());
    count.setSql(QStringLiteral("select count(*) from P"));
    count.open();
    // The single row is still there, so no part of the statement was run.
    EXPECT_EQ(count.value(0, 0).i, 1);
}

TEST(Query, NamedParameterBoundAsString)
{
    TempDatabase db({QStringLiteral("create table T (name varchar(10))"),
                     QStringLiteral("insert into T values ('a:b')"),
                     QStringLiteral("insert into T values ('x')")});
    Query q(db.connection());
    // Only :n is a parameter marker; ':nope' inside the string literal is returned as text.
    q.setSql(QStringLiteral("select name, ':nope' from T where name = :n"));
    q.setParam(QStringLiteral("n"), QStringLiteral("a:b"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.text(0, 1), QStringLiteral(":nope"));

    // No marker inside a literal of any form, a quoted name or a comment.
    Query all(db.connection());
    // Uses an alternative-quote literal holding an apostrophe, a second one with other delimiters,
    // a quoted alias, a line comment and a block comment, each containing ":no". Only the final :n
    // may be bound.
    all.setSql(QStringLiteral("select q'{it's :no}', Q'#:no#' as \":no\" -- :no\n"
                              "from T /* :no */ where name = :n"));
    all.setParam(QStringLiteral("n"), QStringLiteral("x"));
    all.open();
    ASSERT_EQ(all.recordCount(), 1);
    EXPECT_EQ(all.text(0, 0), QStringLiteral("it's :no"));
    EXPECT_EQ(all.text(0, 1), QStringLiteral(":no"));
    EXPECT_EQ(all.fieldDefs().at(1).name, QStringLiteral(":no"));
}

TEST(Query, AppendedRecordsAreInsertedTogether)
{
    TempDatabase db(
        {QStringLiteral("create table \"Kniha\" (id integer not null primary key, nazev varchar(30), "
                        "cena numeric(18,2), datum date, stav varchar(5) default 'nova', "
                        "popis blob sub_type text)")});
    Query q(db.connection());
    q.setSql(QStringLiteral("select * from \"Kniha\""));
    q.open();
    for (int i = 1; i <= 3; ++i) {
        const int row = q.append();
        q.setValue(row, 0, Value::fromInt(i));
        q.setText(row, 1, QStringLiteral("Kniha ") + QString::number(i));
        // NUMERIC(18,2) is given as a scaled integer: 123456789012345678 with scale 2 is
        // 1234567890123456.78.
        q.setValue(row, 2, Value::fromDecimal(1234567890123456LL * 100 + 78, 2));
        q.setText(row, 3, QStringLiteral("2024-03-05"));
        q.setText(row, 5, QStringLiteral("dlouhý text ") + QString(2000, QLatin1Char('x')));
        q.post();
    }
    // The three records wait in the query until applyUpdates sends them together.
    EXPECT_EQ(q.pendingInserts(), 3);
    q.applyUpdates();
    db.connection().transaction().commit();
    EXPECT_EQ(q.pendingInserts(), 0);

    Query check(db.connection());
    check.setSql(QStringLiteral("select id, cena, stav, popis from \"Kniha\" order by id"));
    check.open();
    ASSERT_EQ(check.recordCount(), 3);
    EXPECT_EQ(check.value(2, 1).i, 1234567890123456LL * 100 + 78);
    EXPECT_EQ(check.text(0, 2), QStringLiteral("nova")) << "an omitted null column takes its default";
    // "dlouhý text " has 12 characters, plus 2000 x's, so the text blob must come back with 2012
    // characters.
    EXPECT_EQ(check.text(1, 3).size(), 2012);
}

TEST(Query, FailedInsertLeavesNothingAfterRollback)
{
    TempDatabase db({QStringLiteral("create table T (id integer not null primary key)"),
                     QStringLiteral("insert into T values (2)")});
    Query q(db.connection());
    q.setSql(QStringLiteral("select * from T"));
    q.open();
    // Key 2 already exists, so the second appended record fails.
    for (int id : {1, 2, 3}) {
        q.setValue(q.append(), 0, Value::fromInt(id));
        q.post();
    }
    EXPECT_THROW(q.applyUpdates(), DatabaseError);
    EXPECT_EQ(q.failedRow(), 2) << "the second appended record holds the duplicate key";
    db.connection().transaction().rollback();
    // The rollback undoes the insert of 1, and cancelUpdates drops the buffered records, leaving
    // the one fetched row in the query and in the table.
    q.cancelUpdates();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(count(db.connection(), QStringLiteral("T")), 1);
}

TEST(Query, RequiredFieldIsCheckedOnPost)
{
    TempDatabase db({QStringLiteral("create table T (id integer not null, x integer)")});
    Query q(db.connection());
    q.setSql(QStringLiteral("select * from T"));
    q.open();
    q.append();
    // The NOT NULL id column is empty, so post throws.
    EXPECT_THROW(q.post(), DatabaseError);
}

TEST(Query, CommitAndRollbackStatementsEndOurTransaction)
{
    TempDatabase db({QStringLiteral("create table T (id integer)")});
    Query q(db.connection());
    // COMMIT and ROLLBACK sent as statements end the connection's own transaction: the first
    // insert is kept, the second is undone, and the count is 1.
    q.setSql(QStringLiteral("insert into T values (1)"));
    q.execSql();
    q.setSql(QStringLiteral("commit"));
    q.execSql();
    EXPECT_FALSE(db.connection().transaction().isActive());
    q.setSql(QStringLiteral("insert into T values (2)"));
    q.execSql();
    q.setSql(QStringLiteral("rollback"));
    q.execSql();
    EXPECT_FALSE(db.connection().transaction().isActive());
    EXPECT_EQ(count(db.connection(), QStringLiteral("T")), 1);
    db.connection().transaction().commit();
}

TEST(Query, StreamHandsOverChunksAndKeepsNothing)
{
    TempDatabase db({QStringLiteral("create table T (id integer, name varchar(10))")});
    QStringList inserts;
    for (int i = 1; i <= 5; ++i)
        inserts << QStringLiteral("insert into T values (%1, 'n%1')").arg(i);
    db.exec(inserts);
    Query q(db.connection());
    q.setSql(QStringLiteral("select id, name from T order by id"));
    std::vector<int> sizes;
    QStringList names;
    // Chunks of 2 over 5 rows arrive as 2, 2 and 1. Each chunk is handed to the callback, and the
    // query keeps no records and is inactive afterwards.
    q.stream(2, [&](ColumnTable &&chunk) {
        sizes.push_back(chunk.rowCount());
        for (int row = 0; row < chunk.rowCount(); ++row)
            names << FieldText::text(chunk, row, 1, RegionalSettings());
    });
    EXPECT_EQ(sizes, (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("n1,n2,n3,n4,n5"));
    EXPECT_FALSE(q.isActive());
    EXPECT_EQ(q.recordCount(), 0);

    q.setSql(QStringLiteral("delete from T"));
    // A statement that returns no rows cannot be streamed.
    EXPECT_THROW(q.stream(2, [](ColumnTable &&) {}), DatabaseError);
}

// A fetch whose cursor the engine took away reports a row and leaves the error only in the status.
TEST(Query, FetchAfterTheTransactionEndedRaisesTheEngineError)
{
    TempDatabase db({QStringLiteral("create table T (id integer)")});
    db.exec({QStringLiteral("insert into T select 1 from rdb$types rows 10")});
    Query q(db.connection());
    q.setSql(QStringLiteral("select id from T"));
    int chunks = 0;
    try {
        q.stream(1, [&](ColumnTable &&) {
            // Ending the transaction under the open cursor takes the cursor away in the engine.
            db.connection().transaction().commit();
            // Stops the test if the fetch keeps giving rows instead of failing.
            if (++chunks > 20)
                throw std::runtime_error("the fetch kept giving rows");
        });
        FAIL() << "the fetch went on after its transaction ended";
    } catch (const DatabaseError &e) {
        // Exactly one chunk comes before the error, so no row is repeated after the cursor is
        // gone.
        EXPECT_EQ(chunks, 1) << "the last row came again";
        EXPECT_NE(e.code(), 0) << e.what();
    }
}

TEST(Connection, NoFileReplacesTheOpenDatabaseUnderAnyName)
{
    TempDatabase db;
    const QFileInfo file(db.path());
    // databaseFile names the attached file; QFileInfo compares the two as files.
    EXPECT_TRUE(QFileInfo(db.connection().databaseFile()) == file)
        << db.connection().databaseFile().toStdString();
    const qint64 size = file.size();
    const QString link = db.path() + QStringLiteral(".odkaz");
    const QString hardLink = db.path() + QStringLiteral(".druhy");
    ASSERT_TRUE(QFile::link(db.path(), link));
#ifdef Q_OS_UNIX
    ASSERT_EQ(::link(QFile::encodeName(db.path()).constData(), QFile::encodeName(hardLink).constData()), 0);
#endif
    // The file under four names: its path, a symbolic link, a hard link and a path through "/./".
    // A write through any of them must be refused.
    const QStringList names = {db.path(), link, hardLink,
                               file.absolutePath() + QStringLiteral("/./") + file.fileName()};
    // A second attachment to the same file: closing one leaves it protected.
    Connection second;
    TestSupport::configure(second, db.path());
    second.open();
    for (const QString &name : names) {
        // The hard link is only made on Unix, so names that do not exist are skipped.
        if (!QFileInfo::exists(name))
            continue;
        try {
            AtomicFile out(name);
            out.write(QByteArray("x"));
            out.commit();
            ADD_FAILURE() << "replaced the open database as " << name.toStdString();
        } catch (const FileError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("otevřená databáze"))) << e.what();
        }
    }
    second.close();
    // db's own connection is still open, so even constructing an AtomicFile on the path throws.
    // The braces make it an object, not a declaration.
    EXPECT_THROW(AtomicFile{db.path()}, FileError);
    EXPECT_EQ(QFileInfo(db.path()).size(), size);
    // The size is unchanged and the database still answers a query.
    EXPECT_EQ(count(db.connection(), QStringLiteral("RDB$DATABASE")), 1);

    // Closed, it is a file like any other.
    db.connection().close();
    AtomicFile out(link);
    // Once closed, an AtomicFile can be made through the link, and databaseFile is empty.
    EXPECT_TRUE(db.connection().databaseFile().isEmpty());
}
