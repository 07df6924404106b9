// Editing the result grid without a window: every editable type written and read back by isql-fb,
// inserts and deletes, defaults and triggers shown as stored, a table without a primary key, the
// manual mode's rollback, refusals before writing and by the engine, and results that stay read-only.
#include "workbench/GridEditor.h"

#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "metadata/IsqlTool.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QRegularExpression>

namespace {

using TestSupport::TempDatabase;
using Mode = StatementSession::TransactionMode;

// This fixture works over a temporary database with two tables. T has a primary key ID, a NOT NULL
// NAME of ten characters, a two-decimal N, a STAMP with a default, a computed TWICE, and a trigger
// that upper-cases NAME on insert and update. NOKEY has no key and holds two identical (1, 'x')
// records beside one (2, 'y').
class GridEditorTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the database exists before the query, and the
    // query before the session and the editor that take the earlier members.
    GridEditorTest()
        : m_db({QStringLiteral("create table T (ID integer not null primary key, NAME varchar(10) not null, "
                               "N numeric(9,2), STAMP timestamp default '2001-02-03 04:05:06', "
                               "TWICE computed by (N * 2))"),
                QStringLiteral("create trigger T_UPPER for T before insert or update as begin "
                               "new.NAME = upper(new.NAME); end"),
                QStringLiteral("insert into T (ID, NAME, N) values (1, 'one', 1.5)"),
                QStringLiteral("insert into T (ID, NAME, N) values (2, 'two', 2.5)"),
                QStringLiteral("create table NOKEY (A integer, B varchar(5))"),
                QStringLiteral("insert into NOKEY values (1, 'x')"),
                QStringLiteral("insert into NOKEY values (1, 'x')"),
                QStringLiteral("insert into NOKEY values (2, 'y')")}),
          m_result(m_db.connection()), m_session(m_db.connection(), m_result), m_editor(m_session, m_result)
    {
        // Czech settings make the grid show decimal commas and dd.mm.yyyy dates, and the typed
        // text in the tests must match that format.
        m_result.setSettings(TestSupport::czech());
        m_session.setMeasure(false);
        // Each writeFailed message is kept, so a failed write shows up as the list growing rather
        // than as a return value.
        QObject::connect(&m_editor, &GridEditor::writeFailed,
                         [this](const QString &message, int) { m_failures << message; });
    }

    void select(const QString &sql)
    {
        // An ASSERT in a helper only leaves the helper, so a statement that fails to start lets
        // the calling test run on, already marked as failed.
        ASSERT_EQ(m_session.runStatement(sql), StatementSession::Start::Started) << sql.toStdString();
        m_session.waitForFinished();
    }
    // Writes the pending row and waits; true when it was written.
    bool save()
    {
        // Counting first lets a failure from this save be told apart from earlier failures.
        const int failures = m_failures.size();
        const StatementSession::Start start = m_editor.save();
        // Started only means the write was handed to the session; whether it worked shows in the
        // failure list after waiting.
        EXPECT_EQ(start, StatementSession::Start::Started);
        m_session.waitForFinished();
        return m_failures.size() == failures;
    }
    QStringList row(int r) const
    {
        // Nulls show as <null> so they differ from empty text.
        QStringList values;
        for (int c = 0; c < m_result.fieldCount(); ++c)
            values << (m_result.isNull(r, c) ? QStringLiteral("<null>") : m_result.text(r, c));
        return values;
    }
    // This reads by the database path rather than through m_session; the manual-mode test relies
    // on it seeing only committed data.
    QList<QStringList> committed(const QString &sql) { return TestSupport::queryRows(m_db.path(), sql); }

    TempDatabase m_db;
    Query m_result;
    StatementSession m_session;
    GridEditor m_editor;
    QStringList m_failures;
};

TEST_F(GridEditorTest, ChangedValueIsWrittenReadBackAsStoredAndCommitted)
{
    select(QStringLiteral("select * from T order by ID"));
    ASSERT_TRUE(m_editor.isEditable()) << m_editor.reason().toStdString();
    EXPECT_TRUE(m_editor.columnEditable(1));
    // TWICE, the fifth column, is computed by the engine and cannot be written.
    EXPECT_FALSE(m_editor.columnEditable(4)) << "computed column";
    EXPECT_NE(m_editor.columnNote(4).indexOf(QStringLiteral("COMPUTED")), -1);

    m_editor.setCellText(0, 1, QStringLiteral("first"));
    // 12,25 is the Czech way of typing 12.25.
    m_editor.setCellText(0, 2, QStringLiteral("12,25"));
    EXPECT_EQ(m_editor.pendingRow(), 0);
    // Both edits stay pending on row 0 until save is called.
    EXPECT_EQ(committed(QStringLiteral("select NAME from T where ID = 1")), QList<QStringList>{{"ONE"}})
        << "nothing is written before the row is left";
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    EXPECT_EQ(m_editor.pendingRow(), -1);
    // The trigger's upper case and the computed column come back from the engine.
    EXPECT_EQ(row(0).mid(1, 2), (QStringList{"FIRST", "12,25"}));
    // TWICE comes back as 12.25 * 2 = 24.5, shown as 24,5.
    EXPECT_EQ(row(0).at(4), QStringLiteral("24,5"));
    // The committed N is read in the engine's notation, with a decimal point.
    EXPECT_EQ(committed(QStringLiteral("select NAME, N from T where ID = 1")),
              (QList<QStringList>{{"FIRST", "12.25"}}));

    // Null is a value of its own: the number and the stamp go, the computed column follows.
    m_editor.setCellValue(0, 2, Value::null());
    // Setting STAMP to null in an update stores null; the column default is not applied.
    m_editor.setCellValue(0, 3, Value::null());
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    EXPECT_EQ(row(0).mid(2), (QStringList{"<null>", "<null>", "<null>"}));
    EXPECT_EQ(committed(QStringLiteral("select N, STAMP from T where ID = 1")),
              (QList<QStringList>{{"<null>", "<null>"}}));
}

TEST_F(GridEditorTest, InsertTakesDefaultsDeleteAsksNothingHalfWritten)
{
    select(QStringLiteral("select * from T order by ID"));
    // The new row is appended after the two fetched records, so its index is 2.
    const int added = m_editor.insertRow();
    ASSERT_EQ(added, 2);
    m_editor.setCellText(added, 0, QStringLiteral("3"));
    m_editor.setCellText(added, 1, QStringLiteral("three"));
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    // N and TWICE stay null, STAMP shows its default in Czech format, and NAME shows the trigger's
    // upper case.
    EXPECT_EQ(row(added), (QStringList{"3", "THREE", "<null>", "03.02.2001 4:05:06", "<null>"}));

    // Rows 0 and 2 are IDs 1 and 3, so only ID 2 is left, both in the grid and in the committed
    // data.
    ASSERT_EQ(m_editor.deleteRows({0, 2}), StatementSession::Start::Started);
    m_session.waitForFinished();
    EXPECT_TRUE(m_failures.isEmpty()) << m_failures.join('\n').toStdString();
    EXPECT_EQ(m_result.recordCount(), 1);
    EXPECT_EQ(committed(QStringLiteral("select ID from T order by ID")), QList<QStringList>{{"2"}});

    // A new record left without a value for a NOT NULL column is refused by the engine: it stays.
    const int next = m_editor.insertRow();
    m_editor.setCellText(next, 0, QStringLiteral("9"));
    // NAME has no value, so the engine refuses the insert and the failure list grows.
    EXPECT_FALSE(save());
    EXPECT_EQ(m_editor.pendingRow(), next);
    // revert drops the unsaved row, which brings the record count back to 1.
    EXPECT_TRUE(m_editor.revert());
    EXPECT_EQ(m_result.recordCount(), 1);
    EXPECT_EQ(committed(QStringLiteral("select ID from T order by ID")), QList<QStringList>{{"2"}});
}

TEST_F(GridEditorTest, TextIsReadWithTheRegionalSettingsShown)
{
    // The same values typed as an English system shows them.
    m_result.setSettings(TestSupport::english());
    // Row 0 is ID 1, and with the columns ID, N and STAMP, column 1 is N and column 2 is STAMP.
    select(QStringLiteral("select ID, N, STAMP from T order by ID"));
    m_editor.setCellText(0, 1, QStringLiteral("1234.5"));
    // A month-first date with PM: 1:02:03 PM is stored as 13:02:03.
    m_editor.setCellText(0, 2, QStringLiteral("2/29/2024 1:02:03 PM"));
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    EXPECT_EQ(committed(QStringLiteral(
                  "select cast(N as varchar(20)), cast(STAMP as varchar(30)) from T where ID = 1")),
              (QList<QStringList>{{"1234.50", "2024-02-29 13:02:03.0000"}}));
}

TEST_F(GridEditorTest, RefusedValuesLeaveTheCellAsItWas)
{
    select(QStringLiteral("select * from T order by ID"));
    // Each case must make setCellText throw Error. Where says is empty, only the throw is checked.
    // elevenchars has 11 characters for a varchar(10). 99999999,99 is over the limit the message
    // names, 21474836,47, which is 2147483647 with N's two decimals. 1,2,3 is not a number and
    // 31.02.2024 is not a date.
    const struct
    {
        int column;
        QString text;
        QString says;
    } cases[] = {
        {1, QStringLiteral("elevenchars"), QStringLiteral("příliš dlouhý")},
        {2, QStringLiteral("99999999,99"), QStringLiteral("21474836,47")},
        {2, QStringLiteral("1,2,3"), QString()},
        {3, QStringLiteral("31.02.2024"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            // If the value were accepted, control would fall through to ADD_FAILURE.
            m_editor.setCellText(0, c.column, c.text);
            ADD_FAILURE() << "accepted";
        } catch (const Error &e) {
            if (!c.says.isEmpty()) {
                EXPECT_NE(e.message().indexOf(c.says), -1) << e.message().toStdString();
            }
        }
    }
    try {
        // A null for the NOT NULL NAME is refused before anything is written, and the message
        // names the column.
        m_editor.setCellValue(0, 1, Value::null());
        ADD_FAILURE() << "NULL accepted for a NOT NULL column";
    } catch (const Error &e) {
        EXPECT_NE(e.message().indexOf(QStringLiteral("NAME")), -1);
    }
    // After every refusal, row 0 still holds what it was read with and no row is pending, so
    // nothing was written.
    EXPECT_EQ(row(0), (QStringList{"1", "ONE", "1,5", "03.02.2001 4:05:06", "3"}));
    EXPECT_EQ(m_editor.pendingRow(), -1);
}

TEST_F(GridEditorTest, HostileTextIsStoredAsText)
{
    select(QStringLiteral("select ID, NAME from T order by ID"));
    // The text is ten characters, so it fits NAME. It has no lower-case letters, so the trigger
    // leaves it unchanged and the committed value must equal it exactly.
    m_editor.setCellText(1, 1, QStringLiteral("';DROP T--"));
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    EXPECT_EQ(committed(QStringLiteral("select NAME from T where ID = 2")),
              QList<QStringList>{{"';DROP T--"}});
}

TEST_F(GridEditorTest, TableWithoutKeyIsEditedThroughItsRecordWhenItCanBeToldApart)
{
    // Ordered by A, rows 0 and 1 are the two identical (1, 'x') records and row 2 is the single
    // (2, 'y').
    select(QStringLiteral("select * from NOKEY order by A"));
    ASSERT_TRUE(m_editor.isEditable()) << m_editor.reason().toStdString();
    // Row 2 is the only record with its values, so the change reaches exactly one record.
    m_editor.setCellText(2, 1, QStringLiteral("z"));
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    EXPECT_EQ(committed(QStringLiteral("select A, B from NOKEY order by A, B")),
              (QList<QStringList>{{"1", "x"}, {"1", "x"}, {"2", "z"}}));

    // Two records alike: changing one would be a guess.
    m_editor.setCellText(0, 1, QStringLiteral("w"));
    // Row 0 matches two records, so the save fails and the message holds the expected Czech word.
    EXPECT_FALSE(save());
    ASSERT_FALSE(m_failures.isEmpty());
    EXPECT_NE(m_failures.last().indexOf(QStringLiteral("jednoznačně")), -1)
        << m_failures.last().toStdString();
    // Nothing changed, and both (1, 'x') records are still there.
    EXPECT_EQ(committed(QStringLiteral("select A, B from NOKEY order by A, B")),
              (QList<QStringList>{{"1", "x"}, {"1", "x"}, {"2", "z"}}));
}

TEST_F(GridEditorTest, ManualModeJoinsTheTransactionAndRollbackLeavesEveryValue)
{
    // In manual mode the grid's writes join the session's open transaction instead of committing
    // on their own.
    m_session.setTransactionMode(Mode::Manual);
    select(QStringLiteral("select * from T order by ID"));
    m_editor.setCellText(0, 1, QStringLiteral("changed"));
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    const int added = m_editor.insertRow();
    m_editor.setCellText(added, 0, QStringLiteral("7"));
    m_editor.setCellText(added, 1, QStringLiteral("seven"));
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    // Each saved row counts as one change, so the update and the insert give 2.
    EXPECT_TRUE(m_session.transactionState().open);
    EXPECT_EQ(m_session.transactionState().changes, 2);
    EXPECT_EQ(committed(QStringLiteral("select ID, NAME from T order by ID")),
              (QList<QStringList>{{"1", "ONE"}, {"2", "TWO"}}))
        << "another attachment sees nothing before the commit";
    // The rollback takes back the update and the insert alike, leaving the two original rows with
    // their N values.
    ASSERT_EQ(m_session.rollbackTransaction(), StatementSession::Start::Started);
    m_session.waitForFinished();
    EXPECT_EQ(committed(QStringLiteral("select ID, NAME, N from T order by ID")),
              (QList<QStringList>{{"1", "ONE", "1.5"}, {"2", "TWO", "2.5"}}));
}

TEST_F(GridEditorTest, RecordHeldByAnotherTransactionGivesTheConflictAndNothingIsWritten)
{
    select(QStringLiteral("select * from T order by ID"));
    // A second attachment updates the record with ID 1 and leaves its transaction open until the
    // rollback below, which holds that record.
    Connection other;
    TestSupport::configure(other, m_db.path());
    other.open();
    Query hold(other);
    hold.setSql(QStringLiteral("update T set N = 5 where ID = 1"));
    hold.execSql();

    m_editor.setCellText(0, 2, QStringLiteral("7"));
    // Writing the same record conflicts with the other transaction, so the save fails with a
    // message about the transaction.
    EXPECT_FALSE(save());
    ASSERT_FALSE(m_failures.isEmpty());
    EXPECT_NE(m_failures.last().indexOf(QStringLiteral("transakce")), -1) << m_failures.last().toStdString();
    EXPECT_EQ(m_editor.pendingRow(), 0) << "the change is kept to try again";
    // Once the other transaction is rolled back, the same pending change goes through on the next
    // save.
    other.transaction().rollback();
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    EXPECT_EQ(committed(QStringLiteral("select N from T where ID = 1")), QList<QStringList>{{"7"}});
}

TEST_F(GridEditorTest, ResultsThatAreNotOneTableStayReadOnly)
{
    // V joins two tables and P is a selectable procedure, so neither gives rows of one table.
    m_db.exec({QStringLiteral("create view V as select a.ID, b.B from T a join NOKEY b on b.A = a.ID"),
               QStringLiteral("create procedure P returns (X integer) as begin X = 1; suspend; end")});
    // The cases are a self-join, a union, an aggregate, a view over a join, a procedure, a system
    // table, and a derived table over a cross join.
    const QString cases[] = {
        QStringLiteral("select a.ID, b.NAME from T a join T b on b.ID = a.ID"),
        QStringLiteral("select ID from T union all select A from NOKEY"),
        QStringLiteral("select count(*) from T"),
        QStringLiteral("select * from V"),
        QStringLiteral("select * from P"),
        QStringLiteral("select * from RDB$DATABASE"),
        QStringLiteral("select ID from (select a.ID from T a, T b)"),
    };
    for (const QString &sql : cases) {
        SCOPED_TRACE(sql.toStdString());
        select(sql);
        // Every case must refuse every kind of edit and must give a reason.
        EXPECT_FALSE(m_editor.isEditable());
        EXPECT_FALSE(m_editor.reason().isEmpty());
        EXPECT_EQ(m_editor.insertRow(), -1);
        EXPECT_THROW(m_editor.setCellText(0, 0, QStringLiteral("1")), Error);
    }
    // One table read with a subquery beside it stays editable; the subquery's column does not.
    select(QStringLiteral(
        "select ID, NAME, (select max(A) from NOKEY) from T where ID in (select A from NOKEY)"));
    // The subquery in the where clause does not stop editing, but the subquery column at index 2
    // stays read-only.
    EXPECT_TRUE(m_editor.isEditable()) << m_editor.reason().toStdString();
    EXPECT_TRUE(m_editor.columnEditable(1));
    EXPECT_FALSE(m_editor.columnEditable(2));
}

TEST_F(GridEditorTest, PictureLoadedIntoABlobComesBackByteForByte)
{
    m_db.exec({QStringLiteral("alter table NOKEY add PIC blob sub_type binary")});
    QImage image(37, 23, QImage::Format_RGB32);
    image.fill(QColor(200, 10, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    // A NUL and a 0xFF byte after the PNG data check that the blob is kept as raw bytes and is not
    // cut at the NUL.
    png.append('\0').append('\xFF');
    // A = 2 picks the single (2, 'y') record, which can be told apart from the others.
    select(QStringLiteral("select A, B, PIC from NOKEY where A = 2"));
    m_editor.setCellValue(0, 2, Value::fromBytes(png));
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();

    // A separate connection reads the blob back, so the check sees the stored value rather than
    // the grid's copy.
    Connection other;
    TestSupport::configure(other, m_db.path());
    other.open();
    Query back(other);
    back.setSql(QStringLiteral("select PIC from NOKEY where A = 2"));
    back.open();
    ASSERT_EQ(back.recordCount(), 1);
    EXPECT_EQ(back.value(0, 0).bytes, png);
}

TEST_F(GridEditorTest, ViewOfOneTableIsChangedThroughIt)
{
    // V1 reads one table and adds LOUD, an expression over NAME.
    m_db.exec({QStringLiteral("create view V1 as select ID, NAME, NAME || '!' as LOUD from T")});
    select(QStringLiteral("select * from V1 order by ID"));
    ASSERT_TRUE(m_editor.isEditable()) << m_editor.reason().toStdString();
    EXPECT_TRUE(m_editor.columnEditable(1));
    // Column 2 is LOUD.
    EXPECT_FALSE(m_editor.columnEditable(2)) << "an expression of the view";
    m_editor.setCellText(0, 1, QStringLiteral("via view"));
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    // The trigger on T upper-cases the value, and LOUD comes back recomputed from it.
    EXPECT_EQ(row(0), (QStringList{"1", "VIA VIEW", "VIA VIEW!"}));
    const int added = m_editor.insertRow();
    m_editor.setCellText(added, 0, QStringLiteral("5"));
    m_editor.setCellText(added, 1, QStringLiteral("five"));
    ASSERT_TRUE(save()) << m_failures.join('\n').toStdString();
    // The row inserted through V1 lands in T, upper-cased by the trigger.
    EXPECT_EQ(committed(QStringLiteral("select ID, NAME from T order by ID")),
              (QList<QStringList>{{"1", "VIA VIEW"}, {"2", "TWO"}, {"5", "FIVE"}}));
}

TEST_F(GridEditorTest, ColumnsTheUserMayNotUpdateStayReadOnly)
{
    // CLERK may read T and update only NAME, and has no right to insert or delete.
    m_db.exec(
        {QStringLiteral("grant select on T to CLERK"), QStringLiteral("grant update (NAME) on T to CLERK")});
    Connection clerk;
    TestSupport::configure(clerk, m_db.path());
    clerk.setUserName(QStringLiteral("CLERK"));
    clerk.open();
    Query result(clerk);
    StatementSession session(clerk, result);
    session.setMeasure(false);
    GridEditor editor(session, result);
    ASSERT_EQ(session.runStatement(QStringLiteral("select ID, NAME, N from T order by ID")),
              StatementSession::Start::Started);
    session.waitForFinished();
    ASSERT_TRUE(editor.isEditable()) << editor.reason().toStdString();
    EXPECT_TRUE(editor.columnEditable(1));
    // N is not covered by the grant, so it is read-only and its note holds the Czech word the test
    // looks for.
    EXPECT_FALSE(editor.columnEditable(2));
    EXPECT_NE(editor.columnNote(2).indexOf(QStringLiteral("právo")), -1)
        << editor.columnNote(2).toStdString();
    // Without insert and delete grants neither action is offered, and insertRow returns -1.
    EXPECT_FALSE(editor.canInsert());
    EXPECT_FALSE(editor.canDelete());
    EXPECT_EQ(editor.insertRow(), -1);
}

// SORT around a single source counts once, while JOIN, HASH or a comma list count each source.
// Index names inside INDEX or ORDER are not counted. A plan with two PLAN lines counts 1, not the
// 2 of both lines together.
TEST(PlanStreams, CountsTheMainQueryStreams)
{
    const struct
    {
        const char *plan;
        int streams;
    } cases[] = {
        {"PLAN (T NATURAL)", 1},
        {"PLAN (T INDEX (RDB$PRIMARY1))", 1},
        {"PLAN (T ORDER RDB$PRIMARY1 INDEX (IX_A, IX_B))", 1},
        {"PLAN SORT (T NATURAL)", 1},
        {"PLAN JOIN (A NATURAL, B INDEX (RDB$PRIMARY1))", 2},
        {"PLAN HASH (A NATURAL, B NATURAL)", 2},
        {"PLAN (T NATURAL, NOKEY NATURAL)", 2},
        {"PLAN (NOKEY NATURAL)\nPLAN (T INDEX (RDB$PRIMARY1))", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecordEditing::planStreams(QString::fromLatin1(c.plan)), c.streams) << c.plan;
}

// Every editable type, written from the grid's text as a Czech user types it, read back by isql-fb.
TEST(GridEditorTypes, EveryTypeIsWrittenExactlyAsIsqlReadsIt)
{
    // ALLT has one column of each editable type and one record whose other columns start as null.
    TempDatabase db(
        {QStringLiteral("create table ALLT (ID integer not null primary key, SI smallint, BI bigint, "
                        "N numeric(18,6), D double precision, DT date, TM time, TS timestamp, B boolean, "
                        "V varchar(20) character set UTF8, C char(5) character set WIN1250, "
                        "CN char(5) character set NONE, TB blob sub_type text character set UTF8, "
                        "BB blob sub_type binary)"),
         QStringLiteral("insert into ALLT (ID) values (1)")});
    {
        // The block ends the editor, the session and the query before the connection is closed
        // below.
        Query result(db.connection());
        result.setSettings(TestSupport::czech());
        StatementSession session(db.connection(), result);
        session.setMeasure(false);
        GridEditor editor(session, result);
        QString failure;
        QObject::connect(&editor, &GridEditor::writeFailed, [&](const QString &m, int) { failure = m; });
        ASSERT_EQ(session.runStatement(QStringLiteral("select * from ALLT")),
                  StatementSession::Start::Started);
        session.waitForFinished();
        ASSERT_TRUE(editor.isEditable()) << editor.reason().toStdString();
        // These are the texts for columns 1 to 11 in order. They are the smallest smallint and
        // bigint, the bigint minimum with six decimals for numeric(18,6), a Czech decimal, a leap
        // day, and a time with four decimal places. Then come a timestamp in 1899, a boolean,
        // Czech text for the UTF8 and WIN1250 columns, and plain text for the NONE column.
        const QStringList typed{QStringLiteral("-32768"),
                                QStringLiteral("-9223372036854775808"),
                                QStringLiteral("-9223372036854,775808"),
                                QStringLiteral("3,25"),
                                QStringLiteral("29.02.2024"),
                                QStringLiteral("23:59:58,1234"),
                                QStringLiteral("31.12.1899 0:00:01"),
                                QStringLiteral("true"),
                                QStringLiteral("Příliš žluťoučký kůň"),
                                QStringLiteral("čšž"),
                                QStringLiteral("abc")};
        for (int i = 0; i < typed.size(); ++i)
            editor.setCellText(0, i + 1, typed[i]);
        // The blob columns 12 and 13 take values directly: a text with a line break, and four raw
        // bytes including 0x00 and 0xFF.
        editor.setCellValue(0, 12, Value::fromText(QStringLiteral("řádek 1\nřádek 2")));
        editor.setCellValue(0, 13, Value::fromBytes(QByteArray("\x00\xFF\x01\xFE", 4)));
        ASSERT_EQ(editor.save(), StatementSession::Start::Started);
        session.waitForFinished();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    db.connection().close();
    // isql-fb reads the file as UTF8 in list mode, and BB is cast to octets so that it prints as
    // hex.
    const IsqlTool::Result read = IsqlTool::run(
        {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), db.path()},
        "set list on; select SI, BI, N, D, DT, TM, TS, B, V, C, CN, cast(TB as varchar(50)) as TBT, "
        "cast(BB as varchar(10) character set octets) as BBH from ALLT;");
    ASSERT_EQ(read.exitCode, 0) << read.output.toStdString();
    // C and CN are char(5), so three characters come back followed by two spaces, and BB's four
    // bytes print as 00FF01FE.
    const QStringList expected{
        QStringLiteral("SI\\s+-32768"),
        QStringLiteral("BI\\s+-9223372036854775808"),
        QStringLiteral("N\\s+-9223372036854\\.775808"),
        QStringLiteral("D\\s+3\\.250000000000000"),
        QStringLiteral("DT\\s+2024-02-29"),
        QStringLiteral("TM\\s+23:59:58\\.1234"),
        QStringLiteral("TS\\s+1899-12-31 00:00:01\\.0000"),
        QStringLiteral("B\\s+<true>"),
        QStringLiteral("V\\s+Příliš žluťoučký kůň"),
        QStringLiteral("C\\s+čšž  "),
        QStringLiteral("CN\\s+abc  "),
        QStringLiteral("TBT\\s+řádek 1\nřádek 2"),
        QStringLiteral("BBH\\s+00FF01FE"),
    };
    // Each expected entry is a regular expression that may match anywhere in isql's output.
    for (const QString &e : expected)
        EXPECT_TRUE(read.output.contains(QRegularExpression(e))) << e.toStdString() << "\n"
                                                                 << read.output.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the session's signals need an application
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
