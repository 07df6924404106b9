// What the editor offers to complete, over the catalogue of a real database.
#include "workbench/SqlCompletion.h"

#include "database/Connection.h"
#include "database/Transaction.h"
#include "metadata/MetadataReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

class SqlCompletionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new TestSupport::TempDatabase(
            {QStringLiteral("create table KNIHY (ID integer not null, NAZEV varchar(40), AUTOR_ID integer)"),
             QStringLiteral("create table AUTORI (ID integer not null, JMENO varchar(40))"),
             QStringLiteral("create table \"Mixed Case\" (ID integer, \"Název\" varchar(10))"),
             QStringLiteral("create table \"ORDER\" (X integer)"),
             QStringLiteral("create view V_KNIHY as select ID, NAZEV from KNIHY"),
             QStringLiteral("create procedure P (A integer) returns (OUT1 integer, OUT2 varchar(5)) as begin "
                            "suspend; end"),
             QStringLiteral(
                 "create function F_DVAKRAT (A integer) returns integer as begin return 2 * A; end")});
        s_catalog = new CompletionCatalog(CompletionCatalog::fromMetadata(readMetadata(s_db->connection())));
    }
    static void TearDownTestSuite()
    {
        delete s_catalog;
        delete s_db;
    }

    // The offer where "|" stands in text.
    static SqlCompletion::Offer offerAt(const char *marked, bool everywhere)
    {
        QString text = QString::fromUtf8(marked);
        const int caret = int(text.indexOf(QLatin1Char('|')));
        text.remove(caret, 1);
        return SqlCompletion::offers(text, caret, *s_catalog, everywhere);
    }

    static TestSupport::TempDatabase *s_db;
    static CompletionCatalog *s_catalog;
};

TestSupport::TempDatabase *SqlCompletionTest::s_db = nullptr;
CompletionCatalog *SqlCompletionTest::s_catalog = nullptr;

TEST_F(SqlCompletionTest, CatalogueHoldsTheNamesAsStored)
{
    const CompletionCatalog &c = *s_catalog;
    EXPECT_EQ(c.tables, (QStringList{"AUTORI", "KNIHY", "Mixed Case", "ORDER", "V_KNIHY"}));
    EXPECT_TRUE(c.systemTables.contains(QStringLiteral("RDB$RELATIONS")));
    EXPECT_EQ(c.procedures, QStringList{QStringLiteral("P")});
    EXPECT_EQ(c.functions, QStringList{QStringLiteral("F_DVAKRAT")});
    EXPECT_EQ(c.columns.value(QStringLiteral("KNIHY")), (QStringList{"ID", "NAZEV", "AUTOR_ID"}));
    EXPECT_EQ(c.columns.value(QStringLiteral("Mixed Case")), (QStringList{"ID", "Název"}));
    EXPECT_EQ(c.columns.value(QStringLiteral("P")), (QStringList{"OUT1", "OUT2"}));
    EXPECT_FALSE(s_db->connection().transaction().isActive()) << "the reading is committed";
}

TEST_F(SqlCompletionTest, MembersAfterANameAndAPoint)
{
    const QStringList knihy{"AUTOR_ID", "ID", "NAZEV"};
    const QStringList mixed{"\"Název\"", "ID"};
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
            EXPECT_EQ(offer.items, c.items) << c.text << (everywhere ? " (Ctrl+Space)" : "");
        }
    }
    // The typed part is what the chosen item replaces.
    const SqlCompletion::Offer offer = offerAt("select k.na| from KNIHY k", false);
    EXPECT_EQ(offer.start, 9);
    EXPECT_TRUE(offer.members);
}

TEST_F(SqlCompletionTest, EverythingThatStartsWithTheWordOnCtrlSpace)
{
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
        if (c.exact) {
            EXPECT_EQ(items, c.has) << c.text;
        }
        for (const QString &item : c.has)
            EXPECT_TRUE(items.contains(item)) << c.text << ": " << item.toStdString();
        for (const QString &item : c.hasNot)
            EXPECT_FALSE(items.contains(item)) << c.text << ": " << item.toStdString();
        EXPECT_EQ(QStringList(items).removeDuplicates(), 0) << c.text;
        // Typing a name without a point offers nothing by itself.
        EXPECT_TRUE(offerAt(c.text, false).items.isEmpty()) << c.text;
    }
    const SqlCompletion::Offer quoted = offerAt("select * from \"Mi|", true);
    EXPECT_EQ(quoted.start, 14) << "the opening quotation mark is replaced too";
}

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
    for (const auto &c : cases)
        EXPECT_EQ(SqlCompletion::sqlName(QString::fromUtf8(c.name)), QString::fromUtf8(c.sql)) << c.name;
}

} // namespace
