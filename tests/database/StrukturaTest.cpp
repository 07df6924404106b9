/*
 * Tests the catalogue readers on a real TempDatabase. It covers StrukturaTabulky's per-column
 * lines, NazvyPoliTabulky's names, tableNames' ordered list of tables and views, and the type and
 * file-name text helpers. It also checks that a user without read rights on some tables gets the
 * owner's listing, since only the catalogue is read.
 */
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Struktura.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using TestSupport::TempDatabase;

TEST(Struktura, CatalogueLinesPerColumn)
{
    TempDatabase db({QStringLiteral("create domain D_STAV varchar(5) default 'nova'"),
                     QStringLiteral("create table KNIHY (ID integer not null, NAZEV varchar(10), "
                                    "CENA numeric(18,2), CELKEM numeric(18,0), MALE numeric(9,2), "
                                    "JE boolean, STAV D_STAV, POCET integer default 5 not null)"),
                     QStringLiteral("create table \"Mix\" (\"a\" integer)")});
    // Each line is name, type text, length, scale, null flag and default, joined by three spaces
    // and ended by CRLF; empty parts keep their spacing. Length is 40 for varchar(10), numerics
    // report a negative scale, numeric(18,0) shows as BIGINT, numeric(9,2) as INTEGER, and boolean
    // as UNKNOWN with length 1. The domain's default appears on the column that uses it.
    const QString expected = QStringLiteral("ID   INTEGER   4   0   NOT NULL   \r\n"
                                            "NAZEV   VARCHAR(40)   40   0      \r\n"
                                            "CENA   NUMERIC(8,2)   8   -2      \r\n"
                                            "CELKEM   BIGINT   8   0      \r\n"
                                            "MALE   INTEGER   4   -2      \r\n"
                                            "JE   UNKNOWN   1   0      \r\n"
                                            "STAV   VARCHAR(20)   20   0      default 'nova'\r\n"
                                            "POCET   INTEGER   4   0   NOT NULL   default 5\r\n");
    EXPECT_EQ(StrukturaTabulky(db.connection(), QStringLiteral("KNIHY")).toStdString(),
              expected.toStdString());
    // A quoted mixed-case name is matched exactly as written, and a table that does not exist
    // gives an empty string.
    EXPECT_EQ(StrukturaTabulky(db.connection(), QStringLiteral("Mix")),
              QStringLiteral("a   INTEGER   4   0      \r\n"));
    EXPECT_EQ(StrukturaTabulky(db.connection(), QStringLiteral("NIC")), QString());
    EXPECT_EQ(NazvyPoliTabulky(db.connection(), QStringLiteral("Mix")), QStringLiteral("a"));
}

TEST(Struktura, TableListHasUserRelationsOnlyInOrder)
{
    TempDatabase db({QStringLiteral("create table ZETA (id integer)"),
                     QStringLiteral("create table ALFA (id integer)"),
                     QStringLiteral("create view BETA_V as select id from ALFA"),
                     QStringLiteral("create table \"mixed Case\" (x integer)")});
    // Tables and views come in name order, with the uppercase names before "mixed Case"; no system
    // relations are listed.
    EXPECT_EQ(tableNames(db.connection()),
              (QStringList{QStringLiteral("ALFA"), QStringLiteral("BETA_V"), QStringLiteral("ZETA"),
                           QStringLiteral("mixed Case")}));
}

TEST(Struktura, TypeTextTable)
{
    EXPECT_EQ(NazevTypuPole(14, 0, 20), QStringLiteral("CHAR(20)"));
    // A negative scale is shown as its positive count of decimal places.
    EXPECT_EQ(NazevTypuPole(16, -6, 8), QStringLiteral("NUMERIC(8,6)"));
    EXPECT_EQ(NazevTypuPole(261, 0, 8), QStringLiteral("BLOB"));
    EXPECT_EQ(NazevTypuPole(23, 0, 1), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(OpakovatZnak(QLatin1Char('='), 0), QString());
    // Backslash paths are split too, so the file name comes out whichever separator is used.
    EXPECT_EQ(NazevSouboru(QStringLiteral("C:\\data\\a.fdb")), QStringLiteral("a.fdb"));
    // A server's address: the file name of its path, or its alias.
    EXPECT_EQ(NazevSouboru(QStringLiteral("db.example.cz/3050:/data/ucto.fdb")), QStringLiteral("ucto.fdb"));
    EXPECT_EQ(NazevSouboru(QStringLiteral("db/3051:D:\\data\\ucto.fdb")), QStringLiteral("ucto.fdb"));
    EXPECT_EQ(NazevSouboru(QStringLiteral("[::1]/3050:ucto")), QStringLiteral("ucto"));
}

// A user without the right to read some tables gets the same listing as their owner: the names
// come from the catalogue, which everyone may read.
TEST(Struktura, ListingNeedsNoRightToReadTheTables)
{
    TempDatabase db({QStringLiteral("create table VEREJNA (ID integer not null, NAZEV varchar(10))"),
                     QStringLiteral("create table TAJNA (ID integer, HESLO varchar(20) default 'x')"),
                     QStringLiteral("create view POHLED as select ID, HESLO from TAJNA"),
                     QStringLiteral("create table \"Jina tajna\" (\"a\" integer, B blob sub_type text)"),
                     QStringLiteral("grant select on VEREJNA to ANNA")});
    const QStringList tables = tableNames(db.connection());
    const QStringList owner = TextTabulek(db.connection(), db.path(), tables);
    db.connection().close();

    // ANNA opens the same file after the owner's connection is closed, with the shared test
    // settings and only the user name changed.
    Connection anna;
    TestSupport::configure(anna, db.path());
    anna.setUserName(QStringLiteral("ANNA"));
    anna.open();
    {
        // The user may indeed not read them.
        Query secret(anna);
        secret.setSql(QStringLiteral("select * from TAJNA"));
        EXPECT_THROW(secret.open(), DatabaseError);
    }
    EXPECT_EQ(tableNames(anna), tables);
    const QStringList lines = TextTabulek(anna, db.path(), tables);
    EXPECT_EQ(lines.join(QStringLiteral("\n")).toStdString(), owner.join(QStringLiteral("\n")).toStdString());
    // Views and quoted tables are listed with their column names joined by a comma and a space.
    EXPECT_TRUE(lines.contains(QStringLiteral("ID, HESLO")));
    EXPECT_TRUE(lines.contains(QStringLiteral("a, B")));
}
