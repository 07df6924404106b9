/*
 * Tests that a connection in any of several character sets reads and writes text in columns of
 * other sets without change, that text its set cannot hold is refused before anything is stored,
 * and that the program's table of sets agrees with the engine's. Each test builds a temporary
 * database from kTable: one row of the sample text in WIN1250, UTF8 and ISO8859_2 columns. The
 * parameterized test reopens the connection in the set named by its Case and writes rows through
 * an appended record, literals and parameters. It then reads every column back cast to OCTETS and
 * compares the bytes with hex strings written out by hand.
 */
#include "database/CharacterSet.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using TestSupport::TempDatabase;

namespace {

// 31 characters, each stored as one byte in the two single-byte sets, so both hex strings below
// have 31 bytes.
const QString kText = QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy");
// The text as the sets store it, written down apart from any converter of the program.
const QByteArray kWin1250 =
    QByteArray::fromHex("8e6c759d6f75e86bfd206bf9f220fa70ec6c20efe162656c736be920f36479");
const QByteArray kIso8859_2 =
    QByteArray::fromHex("ae6c75bb6f75e86bfd206bf9f220fa70ec6c20efe162656c736be920f36479");

// Columns of three sets; C is a CHAR three characters longer than the text.
const QStringList kTable = {
    QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, W VARCHAR(40) CHARACTER SET WIN1250, "
                   "C CHAR(34) CHARACTER SET WIN1250, M BLOB SUB_TYPE TEXT CHARACTER SET WIN1250, "
                   "U VARCHAR(40) CHARACTER SET UTF8, L VARCHAR(40) CHARACTER SET ISO8859_2)"),
    QStringLiteral("INSERT INTO T VALUES (1, '%1', '%1', '%1', '%1', '%1')").arg(kText),
};

// Runs one statement and commits at once, so each call is its own transaction. If the statement
// throws, the commit is not reached.
void execSql(Connection &c, const QString &sql)
{
    Query q(c);
    q.setSql(sql);
    q.execSql();
    c.transaction().commit();
}

struct Case
{
    // The name passed to Connection::setCharSet before reopening.
    const char *charSet;
    // On a NONE connection a literal takes the set of its column byte for byte.
    bool literals;
};

// Reads the text of each column the same on every connection, and writes it back exactly: as a
// record appended to a result, as literals in a statement, and as parameters.
class ConnectionCharSet : public ::testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(ConnectionCharSet, ReadsAndWritesTextOfEverySetExactly)
{
    TempDatabase db(kTable);
    Connection &c = db.connection();
    c.close();
    // The set is changed between close and open, so the reopened attachment uses it.
    c.setCharSet(QString::fromLatin1(GetParam().charSet));
    c.open();

    Query q(c);
    q.setSql(QStringLiteral("SELECT ID, W, C, M, U, L, W AS \"Název\" FROM T"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // W, M, U and L read back as the text on every connection. C is checked apart because CHAR(34)
    // pads: 31 characters plus 3 spaces.
    for (int col : {1, 3, 4, 5})
        EXPECT_EQ(q.text(0, col), kText) << q.field(col).name.toStdString();
    EXPECT_EQ(q.field(2).size, 34);
    EXPECT_EQ(q.text(0, 2), kText + QStringLiteral("   "));
    // A column alias with a non-ASCII letter must also come back unchanged as the field name.
    EXPECT_EQ(q.field(6).name, QStringLiteral("Název"));
    q.close();
    c.transaction().commit();

    // A record appended to the result of the table goes back as an insert.
    q.setSql(QStringLiteral("SELECT ID, W, C, M, U, L FROM T"));
    q.open();
    // The ID is given as text and set like the other columns. post only buffers the record;
    // applyUpdates sends the insert, and the commit ends its transaction.
    const int row = q.append();
    q.setText(row, 0, QStringLiteral("2"));
    for (int col = 1; col <= 5; ++col)
        q.setText(row, col, kText);
    q.post();
    q.applyUpdates();
    q.close();
    c.transaction().commit();

    // On a NONE connection literals are skipped (see Case), so that run stores rows 1, 2 and 4
    // only.
    if (GetParam().literals)
        execSql(c, QStringLiteral("INSERT INTO T VALUES (3, '%1', '%1', '%1', '%1', '%1')").arg(kText));
    Query p(c);
    // Each column gets the same QString by name, and the test expects it stored in that column's
    // own set.
    p.setSql(QStringLiteral("INSERT INTO T VALUES (4, :w, :c, :m, :u, :l)"));
    for (const char *name : {"w", "c", "m", "u", "l"})
        p.setParam(QString::fromLatin1(name), kText);
    p.execSql();
    c.transaction().commit();

    // What the engine stored, byte for byte, read as octets.
    q.setSql(QStringLiteral(
        "SELECT ID, CAST(W AS VARCHAR(40) CHARACTER SET OCTETS), "
        "CAST(C AS CHAR(34) CHARACTER SET OCTETS), CAST(M AS VARCHAR(40) CHARACTER SET OCTETS), "
        "CAST(U AS VARCHAR(160) CHARACTER SET OCTETS), "
        "CAST(L AS VARCHAR(40) CHARACTER SET OCTETS) FROM T ORDER BY ID"));
    q.open();
    // The row count depends on whether the literal insert ran: 4 rows with literals, 3 without.
    ASSERT_EQ(q.recordCount(), GetParam().literals ? 4 : 3);
    for (int r = 0; r < q.recordCount(); ++r) {
        SCOPED_TRACE(q.text(r, 0).toStdString());
        EXPECT_EQ(q.value(r, 1).bytes.toHex().toStdString(), kWin1250.toHex().toStdString());
        // The padding of the CHAR column is stored too, as three space bytes after the text.
        EXPECT_EQ(q.value(r, 2).bytes.toHex().toStdString(), (kWin1250 + "   ").toHex().toStdString());
        EXPECT_EQ(q.value(r, 3).bytes.toHex().toStdString(), kWin1250.toHex().toStdString());
        // U is cast to VARCHAR(160) because UTF-8 may use up to 4 bytes per character (40 * 4);
        // its bytes must equal the text's UTF-8.
        EXPECT_EQ(q.value(r, 4).bytes.toHex().toStdString(), kText.toUtf8().toHex().toStdString());
        EXPECT_EQ(q.value(r, 5).bytes.toHex().toStdString(), kIso8859_2.toHex().toStdString());
    }
    q.close();
    c.transaction().commit();
}

// Four sets that can hold the sample text, plus NONE, which runs without the literal insert.
INSTANTIATE_TEST_SUITE_P(Database, ConnectionCharSet,
                         ::testing::Values(Case{"UTF8", true}, Case{"WIN1250", true}, Case{"ISO8859_2", true},
                                           Case{"DOS852", true}, Case{"NONE", false}));

// 中 has no place in WIN1250. A statement is refused with a message naming the character, while an
// appended record is refused with one naming the field. After the rollback only the original row
// remains.
TEST(CharacterSets, TextTheConnectionsSetLacksIsRefusedAndNothingIsWritten)
{
    TempDatabase db(kTable);
    Connection &c = db.connection();
    c.close();
    c.setCharSet(QStringLiteral("WIN1250"));
    c.open();
    const QString chinese = QStringLiteral("Žluť 中");

    try {
        // The error is thrown before execSql's commit.
        execSql(c, QStringLiteral("INSERT INTO T (ID, W) VALUES (2, '%1')").arg(chinese));
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Znak „中“ nelze zapsat ve znakové sadě WIN1250 spojení."));
    }

    Query q(c);
    q.setSql(QStringLiteral("SELECT ID, W FROM T"));
    q.open();
    const int row = q.append();
    q.setText(row, 0, QStringLiteral("2"));
    // setText and post accept the value; the error comes only when applyUpdates tries to write it.
    q.setText(row, 1, chinese);
    q.post();
    try {
        q.applyUpdates();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Hodnotu pole W nelze zapsat ve znakové sadě WIN1250: obsahuje "
                                              "znaky, které v ní nejsou."));
    }
    q.close();
    c.transaction().rollback();
    // Only the row that kTable inserted is left.
    EXPECT_EQ(TestSupport::tableRows(c, QStringLiteral("T")).size(), 1);
}

// Every row of the engine's RDB$CHARACTER_SETS must be known by id, with the same trimmed name and
// bytes per character, and must also be found by its lower-case name. Sets that the program cannot
// convert are collected.
TEST(CharacterSets, SetsMatchTheEngineAndThoseWithoutConversionAreRefused)
{
    TempDatabase db;
    Query q(db.connection());
    q.setSql(
        QStringLiteral("SELECT RDB$CHARACTER_SET_ID, TRIM(RDB$CHARACTER_SET_NAME), RDB$BYTES_PER_CHARACTER "
                       "FROM RDB$CHARACTER_SETS"));
    q.open();
    // Over 50 rows makes sure the loop really walks the engine's table rather than passing on an
    // empty result.
    ASSERT_GT(q.recordCount(), 50);
    QStringList notConvertible;
    for (int r = 0; r < q.recordCount(); ++r) {
        const std::optional<CharacterSet> set = CharacterSet::fromId(unsigned(q.value(r, 0).i));
        ASSERT_TRUE(set) << q.text(r, 1).toStdString();
        EXPECT_EQ(set->name(), q.text(r, 1));
        EXPECT_EQ(set->bytesPerChar(), q.value(r, 2).i) << q.text(r, 1).toStdString();
        EXPECT_EQ(CharacterSet::fromName(q.text(r, 1).toLower())->id(), set->id());
        if (!set->isConvertible())
            notConvertible << set->name();
    }
    q.close();
    notConvertible.sort();
    // Qt with ICU converts all but two.
    EXPECT_EQ(notConvertible, (QStringList{QStringLiteral("CYRL"), QStringLiteral("NEXT")}));
    // A misspelled name gives an empty optional rather than a near match.
    EXPECT_FALSE(CharacterSet::fromName(QStringLiteral("WIN_1250")));

    // A fresh connection to the same file. NEXT exists but cannot be converted, and KLINGON is
    // unknown; each gets its own message, and the connection stays closed after either one.
    Connection c;
    TestSupport::configure(c, db.path());
    for (const char *name : {"NEXT", "KLINGON"}) {
        c.setCharSet(QString::fromLatin1(name));
        try {
            c.open();
            ADD_FAILURE() << name;
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(name) == QLatin1String("NEXT")
                                       ? QStringLiteral("Text ve znakové sadě NEXT program neumí převádět; "
                                                        "zvolte jinou, například UTF8.")
                                       : QStringLiteral("Neznámá znaková sada KLINGON."));
        }
        EXPECT_FALSE(c.isOpen());
    }
}
