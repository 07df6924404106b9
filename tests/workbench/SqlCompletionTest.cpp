// What the editor offers to complete, over the catalogue of a real database.
#include "workbench/SqlCompletion.h"

#include "database/Connection.h"
#include "database/Transaction.h"
#include "metadata/MetadataReader.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The fixture builds one temporary database and one completion catalogue for the whole suite, in
// SetUpTestSuite, and every test below only reads them, so the tests can share the static
// pointers.
class SqlCompletionTest : public ::testing::Test
{
protected:
    // The schema covers each kind of name the cases need: two plain tables joined by AUTOR_ID, a
    // quoted mixed-case table with a non-ASCII column, a table named by a reserved word, a view, a
    // procedure that returns columns and suspends, one that returns nothing, and a function.
    static void SetUpTestSuite()
    {
        // The database is kept on the heap behind a static pointer so that it outlives each test
        // and is released only in TearDownTestSuite.
        s_db = new TestSupport::TempDatabase(
            {QStringLiteral("create table KNIHY (ID integer not null, NAZEV varchar(40), AUTOR_ID integer)"),
             QStringLiteral("create table AUTORI (ID integer not null, JMENO varchar(40))"),
             QStringLiteral("create table \"Mixed Case\" (ID integer, \"Název\" varchar(10))"),
             QStringLiteral("create table \"ORDER\" (X integer)"),
             QStringLiteral("create view V_KNIHY as select ID, NAZEV from KNIHY"),
             QStringLiteral("create procedure P (A integer) returns (OUT1 integer, OUT2 varchar(5)) as begin "
                            "suspend; end"),
             QStringLiteral("create procedure P_ZAPIS (A integer) as begin end"),
             QStringLiteral(
                 "create function F_DVAKRAT (A integer) returns integer as begin return 2 * A; end")});
        // The catalogue is filled from metadata read over the test connection;
        // CatalogueHoldsTheNamesAsStored checks afterwards that this read leaves no transaction
        // open.
        s_catalog = new CompletionCatalog(CompletionCatalog::fromMetadata(readMetadata(s_db->connection())));
    }
    static void TearDownTestSuite()
    {
        // The catalogue goes first and the database second, the reverse of the order in which they
        // were made.
        delete s_catalog;
        delete s_db;
    }

    // The offer where "|" stands in text.
    static SqlCompletion::Offer offerAt(const char *marked, bool everywhere)
    {
        // Decoding from UTF-8 keeps non-ASCII names such as the column of "Mixed Case" intact in
        // the text handed to the completion.
        QString text = QString::fromUtf8(marked);
        // Each case string holds exactly one "|", and its index becomes the caret. For "select
        // k.na| from KNIHY k" the caret is 11, just after "na".
        const int caret = int(text.indexOf(QLatin1Char('|')));
        // Removing the marker leaves the text as the editor would hold it, with the caret between
        // the characters that surrounded "|".
        text.remove(caret, 1);
        // everywhere true stands for the explicit request that the test messages call Ctrl+Space;
        // false is the offer made while typing.
        return SqlCompletion::offers(text, caret, *s_catalog, everywhere);
    }

    static TestSupport::TempDatabase *s_db;
    static CompletionCatalog *s_catalog;
};

// Both stay null until SetUpTestSuite runs.
TestSupport::TempDatabase *SqlCompletionTest::s_db = nullptr;
CompletionCatalog *SqlCompletionTest::s_catalog = nullptr;

TEST_F(SqlCompletionTest, CatalogueHoldsTheNamesAsStored)
{
    const CompletionCatalog &c = *s_catalog;
    // Tables and views share one list, sorted and kept in stored form without quotation marks, so
    // "Mixed Case" and ORDER appear as they are.
    EXPECT_EQ(c.tables, (QStringList{"AUTORI", "KNIHY", "Mixed Case", "ORDER", "V_KNIHY"}));
    // System tables are held apart from user tables, which is what lets
    // SystemObjectsOnlyForTheirPrefix hide them.
    EXPECT_TRUE(c.systemTables.contains(QStringLiteral("RDB$RELATIONS")));
    EXPECT_EQ(c.procedures, (QStringList{"P", "P_ZAPIS"}));
    // Only P counts as selectable, because it returns columns; P_ZAPIS has no outputs.
    EXPECT_EQ(c.selectableProcedures, QStringList{QStringLiteral("P")});
    EXPECT_EQ(c.functions, QStringList{QStringLiteral("F_DVAKRAT")});
    // Columns keep their declaration order here (AUTOR_ID last); the offers sort them later.
    EXPECT_EQ(c.columns.value(QStringLiteral("KNIHY")), (QStringList{"ID", "NAZEV", "AUTOR_ID"}));
    EXPECT_EQ(c.columns.value(QStringLiteral("Mixed Case")), (QStringList{"ID", "Název"}));
    // A selectable procedure's output parameters are stored as its columns under its name, which
    // is how "p." after "from P(1) p" finds OUT1 and OUT2.
    EXPECT_EQ(c.columns.value(QStringLiteral("P")), (QStringList{"OUT1", "OUT2"}));
    // Reading the catalogue has to end its own transaction rather than leave one open on the
    // shared connection.
    EXPECT_FALSE(s_db->connection().transaction().isActive()) << "the reading is committed";
}

TEST_F(SqlCompletionTest, MembersAfterANameAndAPoint)
{
    // Offered members are sorted, unlike the catalogue's declaration order, so AUTOR_ID comes
    // before ID and NAZEV.
    const QStringList knihy{"AUTOR_ID", "ID", "NAZEV"};
    // A name that needs quoting is offered quoted, and the leading quotation mark sorts before
    // letters, which puts "Název" ahead of ID.
    const QStringList mixed{"\"Název\"", "ID"};
    // After a point the result must not depend on the mode, so every case is checked with
    // everywhere both false and true.
    const struct
    {
        const char *text;
        QStringList items;
    } cases[] = {
        {"select k.| from KNIHY k", knihy},
        {"select k.na| from KNIHY k", {"NAZEV"}},
        {"select k.| from KNIHY as k", knihy},
        {"select KNIHY.| from KNIHY", knihy},
        {"select knihy.| from knihy", knihy},
        {"select m.| from \"Mixed Case\" m", mixed},
        {"select \"Mixed Case\".| from \"Mixed Case\"", mixed},
        {"select a.| from KNIHY k join AUTORI as a on a.ID = k.AUTOR_ID", {"ID", "JMENO"}},
        {"select * from KNIHY k left outer join AUTORI a on a.| = k.AUTOR_ID", {"ID", "JMENO"}},
        {"select x.ID, y.| from KNIHY x, AUTORI y", {"ID", "JMENO"}},
        {"update KNIHY k set k.| = 1", knihy},
        {"select * from KNIHY k where k.|", knihy},
        {"select o.| from \"ORDER\" o", {"X"}},
        {"select p.| from P(1) p", {"OUT1", "OUT2"}},
        {"select v.| from V_KNIHY v", {"ID", "NAZEV"}},
        {"set term ^ ;\ncreate procedure Q as declare x integer; begin\n  select k.| from KNIHY k into "
         ":x;\nend^",
         knihy},
        // The alias belongs to another statement; an unknown name offers nothing.
        {"select * from AUTORI k; select k.| from KNIHY x", {}},
        {"select z.| from KNIHY k", {}},
        // Not in a literal or a comment.
        {"select 'k.|' from KNIHY k", {}},
        {"-- k.|\nselect 1 from KNIHY k", {}},
        {"select q'{it's k.|}' from KNIHY k", {}},
        {"select Q'#k.|#', k.ID from KNIHY k", {}},
        {"select 1 /* k.| */ from KNIHY k", {}},
        // Past a literal of any form the text is code again.
        {"select q'{it's}', k.| from KNIHY k", knihy},
        {"select x'41', _UTF8'a', k.| from KNIHY k", knihy},
    };
    for (const auto &c : cases) {
        for (const bool everywhere : {false, true}) {
            const SqlCompletion::Offer offer = offerAt(c.text, everywhere);
            // The suffix in the message tells which of the two modes failed.
            EXPECT_EQ(offer.items, c.items) << c.text << (everywhere ? " (Ctrl+Space)" : "");
        }
    }
    // The typed part is what the chosen item replaces.
    const SqlCompletion::Offer offer = offerAt("select k.na| from KNIHY k", false);
    // In "select k.na from KNIHY k" offset 9 is the "n" right after "k.", so choosing NAZEV
    // replaces the typed "na" rather than being added after it.
    EXPECT_EQ(offer.start, 9);
    // members marks an offer made for a qualifier and a point, as opposed to one for a bare word.
    EXPECT_TRUE(offer.members);
}

TEST_F(SqlCompletionTest, EverythingThatStartsWithTheWordOnCtrlSpace)
{
    // has lists items that must be offered, hasNot items that must not be, and exact requires the
    // list to equal has item for item, in that order.
    const struct
    {
        const char *text;
        QStringList has;
        QStringList hasNot;
        bool exact;
    } cases[] = {
        {"sel|", {"SELECT"}, {"KNIHY", "NAZEV"}, false},
        {"select * from KN|", {"KNIHY"}, {}, true},
        {"select * from mix|", {"\"Mixed Case\""}, {}, true},
        {"select * from \"Mi|", {"\"Mixed Case\""}, {}, true},
        {"select * from ord|", {"\"ORDER\"", "ORDER"}, {}, true},
        {"select * from |",
         {"AUTORI", "KNIHY", "\"Mixed Case\"", "\"ORDER\"", "V_KNIHY", "P", "F_DVAKRAT", "SELECT", "DATEADD",
          "COUNT"},
         {"RDB$RELATIONS", "NAZEV", "JMENO"},
         false},
        {"select * from rdb$rel|", {"RDB$RELATIONS", "RDB$RELATION_FIELDS"}, {"KNIHY"}, false},
        // Columns of the statement's own relations only.
        {"select NA| from KNIHY", {"NAZEV", "NATURAL"}, {"JMENO"}, false},
        {"select | from KNIHY k join AUTORI a on 1 = 1",
         {"JMENO", "NAZEV", "AUTOR_ID", "KNIHY"},
         {"OUT1"},
         false},
        {"select 'KN|' from rdb$database", {}, {}, true},
    };
    for (const auto &c : cases) {
        const QStringList items = offerAt(c.text, true).items;
        // For the exact cases the whole list is compared, so any extra item, for example a
        // keyword, fails the check.
        if (c.exact) {
            EXPECT_EQ(items, c.has) << c.text;
        }
        for (const QString &item : c.has)
            EXPECT_TRUE(items.contains(item)) << c.text << ": " << item.toStdString();
        for (const QString &item : c.hasNot)
            EXPECT_FALSE(items.contains(item)) << c.text << ": " << item.toStdString();
        // removeDuplicates on a copy returns how many it removed, so 0 means each item is offered
        // once. "ORDER" and "\"ORDER\"" are different strings and may both appear.
        EXPECT_EQ(QStringList(items).removeDuplicates(), 0) << c.text;
        // Typing a name without a point offers nothing by itself.
        EXPECT_TRUE(offerAt(c.text, false).items.isEmpty()) << c.text;
    }
    // In "select * from \"Mi" the quotation mark sits at offset 14, so the offer starts there and
    // the quoted name replaces the mark along with the typed letters.
    const SqlCompletion::Offer quoted = offerAt("select * from \"Mi|", true);
    EXPECT_EQ(quoted.start, 14) << "the opening quotation mark is replaced too";
}

TEST_F(SqlCompletionTest, WhatThePlaceAsksForComesFirst)
{
    // Quoted names lead because a quotation mark sorts before any letter.
    const QStringList relations{"\"Mixed Case\"", "\"ORDER\"", "AUTORI", "KNIHY", "V_KNIHY"};
    // P is listed because a selectable procedure can stand where a relation goes; P_ZAPIS cannot
    // and is expected only later.
    const QStringList relationsAndSelectable{"\"Mixed Case\"", "\"ORDER\"", "AUTORI",
                                             "KNIHY",          "P",         "V_KNIHY"};
    const struct
    {
        const char *text;
        QStringList first; // the items the list starts with, in this order
        QStringList later; // offered, but after those
    } cases[] = {
        {"execute procedure |", {"P", "P_ZAPIS"}, {"AUTORI", "SELECT"}},
        {"EXECUTE PROCEDURE p_|", {"P_ZAPIS"}, {}},
        {"set term ^;\ncreate procedure Q as begin\n  execute procedure |;\nend^",
         {"P", "P_ZAPIS"},
         {"KNIHY"}},
        {"select * from |", relationsAndSelectable, {"P_ZAPIS", "SELECT"}},
        {"select * from KNIHY k left join |", relationsAndSelectable, {"P_ZAPIS"}},
        {"select * from KNIHY k, |", relationsAndSelectable, {"P_ZAPIS"}},
        {"select * from KN|", {"KNIHY"}, {}},
        {"update |", relations, {"P", "P_ZAPIS"}},
        {"insert into |", relations, {"P"}},
        {"delete from |", relations, {"P"}},
        {"merge into | using KNIHY", relations, {"P"}},
        // Elsewhere keywords, names and columns in one order.
        {"select ID, | from KNIHY", {}, {"AUTORI", "ID", "NAZEV", "SELECT"}},
        {"select coalesce(ID, |) from KNIHY", {}, {"ID", "NAZEV"}},
    };
    for (const auto &c : cases) {
        const QStringList items = offerAt(c.text, true).items;
        // The prefix of the list has to equal first exactly. If the list is shorter, mid returns
        // fewer items and the comparison fails.
        EXPECT_EQ(items.mid(0, c.first.size()), c.first) << c.text;
        for (const QString &item : c.later) {
            // indexOf returns -1 for a missing item, which also fails the check below, so every
            // later item must be present as well as behind the first ones.
            const qsizetype at = items.indexOf(item);
            EXPECT_GE(at, c.first.size()) << c.text << ": " << item.toStdString();
        }
        EXPECT_EQ(QStringList(items).removeDuplicates(), 0) << c.text;
    }
    // With nothing first the list is in plain order of names.
    const QStringList plain = offerAt("select ID, | from KNIHY", true).items;
    // The expected order is built independently from a copy of the offer.
    QStringList sorted = plain;
    // Names are compared case-insensitively first, with a case-sensitive tie-break so that the
    // order is total. For example, "ABC" and "Abc" tie at first and then "ABC" comes first, since
    // 'B' is below 'b'.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    EXPECT_EQ(plain, sorted);
}

TEST_F(SqlCompletionTest, SystemObjectsOnlyForTheirPrefix)
{
    const struct
    {
        const char *text;
        // system says whether any system table may appear in the offer for that text.
        bool system;
    } cases[] = {
        {"select * from |", false},       {"select * from r|", false},
        {"select * from rdb|", false},    {"select * from rdb$|", true},
        {"select * from RDB$REL|", true}, {"select * from mon$att|", true},
        {"select * from \"RDB$|", true},  {"select | from rdb$database", false},
    };
    for (const auto &c : cases) {
        const QStringList items = offerAt(c.text, true).items;
        bool any = false;
        for (const QString &item : items) {
            // A leading quotation mark is dropped before comparing, so a quoted item is checked
            // against the stored names too.
            const QString name = item.startsWith(QLatin1Char('"')) ? item.mid(1) : item;
            // Any single match in the offer is enough to set any.
            for (const QString &t : s_catalog->systemTables)
                any = any || name == t;
        }
        EXPECT_EQ(any, c.system) << c.text;
    }
    const QStringList monitoring = offerAt("select * from mon$att|", true).items;
    // Within the system objects, MON$ATTACHMENTS is expected first for the prefix "mon$att".
    EXPECT_EQ(monitoring.value(0), QStringLiteral("MON$ATTACHMENTS"));
}

// sqlName needs no database, so this test has no fixture.
TEST(SqlCompletion, NamesAreQuotedWhereTheyMustBe)
{
    const struct
    {
        const char *name;
        const char *sql;
    } cases[] = {
        {"KNIHY", "KNIHY"},           {"A$B_1", "A$B_1"},     {"Knihy", "\"Knihy\""},
        {"ORDER", "\"ORDER\""},       {"1A", "\"1A\""},       {"NÁZEV", "\"NÁZEV\""},
        {"MY TABLE", "\"MY TABLE\""}, {"A\"B", "\"A\"\"B\""}, {"_X", "\"_X\""},
    };
    // The cases show the rule. Upper-case letters, digits, $ and _ after a leading letter stay
    // bare, while lower case, a leading digit or underscore, non-ASCII letters, spaces and
    // reserved words get quotes. An inner quotation mark is doubled, so A"B becomes "A""B".
    for (const auto &c : cases)
        EXPECT_EQ(SqlCompletion::sqlName(QString::fromUtf8(c.name)), QString::fromUtf8(c.sql)) << c.name;
}

} // namespace
