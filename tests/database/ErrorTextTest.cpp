// The Czech first line of the engine's errors a user meets, over a real database and by code.
#include "database/ErrorText.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Error.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/TestSupport.h"

#include <firebird/Interface.h>
#include <gtest/gtest.h>

using TestSupport::TempDatabase;

namespace {

// The error of running sql on the connection; fails the test when there is none.
DatabaseError errorOf(Connection &connection, const QString &sql)
{
    try {
        Query q(connection);
        q.setSql(sql);
        q.execSql();
    } catch (const DatabaseError &e) {
        // Rolling back after the failure leaves the connection's transaction usable for the next
        // statement run on the same connection.
        connection.transaction().rollbackQuietly();
        return e;
    }
    // With no error the test is marked failed, and an empty error is returned so that the caller's
    // checks still run.
    ADD_FAILURE() << "no error from " << sql.toStdString();
    return DatabaseError(QString());
}

} // namespace

TEST(ErrorText, CzechLineAboveTheEnginesTextForWhatTheEngineSays)
{
    // The schema offers one constraint of each kind to break: primary key, check, foreign key and
    // a not-null column. The single inserted row gives the duplicate key and the row to update.
    TempDatabase db({QStringLiteral("create table ZEME (KOD char(2) not null primary key, "
                                    "POCET integer check (POCET >= 0))"),
                     QStringLiteral("create table MESTO (ID integer not null, ZEME char(2) references ZEME)"),
                     QStringLiteral("insert into ZEME values ('CZ', 1)")});
    const struct
    {
        const char *sql;
        const char *line;
    } cases[] = {
        {"insert into ZEME values ('CZ', 2)",
         "Taková hodnota už v tabulce je: porušen primární nebo jedinečný klíč."},
        {"insert into MESTO values (1, 'SK')",
         "Porušen cizí klíč: odkazovaný záznam neexistuje, nebo na mazaný záznam odkazují jiné."},
        {"update ZEME set POCET = -1", "Hodnota nesplňuje podmínku CHECK."},
        {"insert into MESTO (ZEME) values ('CZ')",
         "Hodnota nesplňuje podmínku sloupce (NOT NULL nebo doménu)."},
        {"select * from NIKDE", "Tabulka nebo pohled neexistuje."},
        {"select NIC from ZEME", "Sloupec neexistuje."},
        {"execute procedure NIKDO", "Procedura neexistuje."},
    };
    // All cases share one connection and rely on the rollback in errorOf between them.
    for (const auto &c : cases) {
        const DatabaseError e = errorOf(db.connection(), QString::fromUtf8(c.sql));
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(ErrorText::czechLine(e), line) << c.sql;
        // The engine's own words stay below, whole; the program's error text is the same.
        EXPECT_EQ(ErrorText::explained(e), line + QLatin1Char('\n') + e.message()) << c.sql;
        // errorMessage, the program's general error text, must agree with explained for engine
        // errors.
        EXPECT_EQ(errorMessage(e), ErrorText::explained(e)) << c.sql;
    }
}

TEST(ErrorText, LockConflictOfTwoAttachments)
{
    TempDatabase db(
        {QStringLiteral("create table T (ID integer)"), QStringLiteral("insert into T values (1)")});
    // A second attachment to the same file gives two transactions that compete for one record.
    Connection other;
    TestSupport::configure(other, db.path());
    other.open();
    Query first(db.connection());
    first.setSql(QStringLiteral("update T set ID = 2"));
    // The first update stays uncommitted, so its record lock is still held when the other
    // attachment tries to update the same record.
    first.execSql();
    const DatabaseError e = errorOf(other, QStringLiteral("update T set ID = 3"));
    // Rolling back the first transaction releases the lock once the conflict has been captured.
    db.connection().transaction().rollback();
    EXPECT_EQ(
        ErrorText::czechLine(e),
        QStringLiteral("Záznam právě mění jiná transakce (konflikt zámků); zkuste to znovu, až ji dokončí."))
        << e.message().toStdString();
}

// Errors are built directly from a main code, a list of codes and an SQLSTATE, with no database,
// to show which of them chooses the Czech line.
TEST(ErrorText, ChosenByCodesAndSqlState)
{
    // The io error gets its line only when already_opened is among the codes; the same main code
    // with nothing else gets none. An error with code 0 and no SQLSTATE gets no line either.
    const struct
    {
        long code;
        QVector<long> codes;
        const char *sqlState;
        const char *line; // nullptr: none
    } cases[] = {
        {isc_cancelled, {}, "HY008", "Operace byla přerušena."},
        {isc_login, {}, "28000", "Přihlášení bylo odmítnuto: neznámý uživatel nebo chybné heslo."},
        {isc_io_error,
         {isc_io_error, isc_already_opened},
         "08001",
         "Databázi má otevřenou jiný program, proto ji nelze otevřít."},
        {isc_network_error,
         {isc_network_error, isc_net_read_err},
         "08006",
         "Spojení s databází bylo přerušeno; připojte se znovu."},
        {isc_att_shutdown, {}, "", "Spojení s databází bylo přerušeno; připojte se znovu."},
        {isc_lost_db_connection, {}, "", "Spojení s databází bylo přerušeno; připojte se znovu."},
        {isc_deadlock,
         {isc_deadlock, isc_update_conflict},
         "40001",
         "Záznam právě mění jiná transakce (konflikt zámků); zkuste to znovu, až ji dokončí."},
        // A code of its own elsewhere, but the SQLSTATE says what happened.
        {isc_random,
         {},
         "40001",
         "Záznam právě mění jiná transakce (konflikt zámků); zkuste to znovu, až ji dokončí."},
        {isc_random, {}, "42S02", "Tabulka nebo pohled neexistuje."},
        // Left to the engine's text alone.
        {isc_random, {}, "HY000", nullptr},
        {isc_io_error, {isc_io_error}, "08001", nullptr},
        // Our own refusals are Czech already.
        {0, {}, "", nullptr},
    };
    for (const auto &c : cases) {
        // The engine text is fixed, so explained is expected as the Czech line, a newline and that
        // text, or that text alone when there is no line.
        const DatabaseError e(QStringLiteral("engine text"), c.code, QString::fromLatin1(c.sqlState),
                              c.codes);
        const QString expected = c.line ? QString::fromUtf8(c.line) : QString();
        EXPECT_EQ(ErrorText::czechLine(e), expected) << c.code << " " << c.sqlState;
        EXPECT_EQ(ErrorText::explained(e),
                  c.line ? expected + QStringLiteral("\nengine text") : QStringLiteral("engine text"));
    }
}
