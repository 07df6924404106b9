/*
 * Checks that objectTree turns the metadata read from a database into seven groups in a fixed
 * order, each with its kind, a Czech title, its objects' names and, for tables and views, one
 * label per column that spells out the full declared type. The helpers names and labels flatten a
 * group or an item into a string list, so a whole sequence and its order are compared in one
 * expectation. One test reads a rich fixture schema, and the other reads a database with no
 * objects of its own.
 */
#include "metadata/MetadataReader.h"
#include "metadata/ObjectTree.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"
#include "MetadataFixture.h"

#include <gtest/gtest.h>

namespace {

// Collects the item names in the group's own order, so a comparison also checks that order.
QStringList names(const ObjectTreeGroup &g)
{
    QStringList list;
    for (const ObjectTreeItem &i : g.items)
        list << i.name;
    return list;
}

// One entry per column, taken from label() in the item's column order.
QStringList labels(const ObjectTreeItem &item)
{
    QStringList list;
    for (const ObjectTreeColumn &c : item.columns)
        list << c.label();
    return list;
}

TEST(ObjectTree, KindsNamesAndTrueTypes)
{
    // The names, indexes and labels expected below all depend on this fixture schema.
    TestSupport::TempDatabase db(MetadataFixture::richSchema());
    const QVector<ObjectTreeGroup> tree = objectTree(readMetadata(db.connection()));
    // ASSERT rather than EXPECT, so the indexing of tree[0] to tree[6] below never goes out of
    // range.
    ASSERT_EQ(tree.size(), 7);
    const QList<QPair<MetadataObjectKind, QStringList>> expected = {
        {MetadataObjectKind::Table, {"DOCASNA", "ORDER", "Smíšená", "ZBOZI", "ZEME"}},
        {MetadataObjectKind::View, {"A_DRAHE", "V_DVOJ", "V_SEZNAM", "V_ZBOZI"}},
        {MetadataObjectKind::Procedure, {"P_CENY", "P_HLOUBKA", "P_LICHE", "P_SEZNAM", "P_SUDE"}},
        {MetadataObjectKind::Trigger, {"T_DDL", "T_PRIPOJENI", "T_ZBOZI_BI", "T_ZBOZI_BUD"}},
        {MetadataObjectKind::Domain, {"D_CENA", "D_KOD", "D_NAZEV", "D_TEXT"}},
        {MetadataObjectKind::Generator, {"G_HODNOTA", "G_ID", "G_KROK"}},
        {MetadataObjectKind::Exception, {"E_CHYBA"}},
    };
    const QStringList titles = {"Tabulky", "Pohledy",    "Procedury", "Triggery",
                                "Domény",  "Generátory", "Výjimky"};
    // tree, expected and titles are indexed together, so the three must keep the same seven-group
    // order.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(tree[i].kind, expected[i].first);
        EXPECT_EQ(tree[i].title, titles[i]);
        EXPECT_EQ(names(tree[i]), expected[i].second) << titles[i].toStdString();
    }

    // Index 3 of the table group is ZBOZI, after DOCASNA, ORDER and Smíšená. Its labels show a
    // domain in parentheses after the type, a COMPUTED marker, array bounds, and a numeric blob
    // subtype where no subtype name is printed.
    const ObjectTreeItem &zbozi = tree[0].items[3];
    EXPECT_EQ(labels(zbozi), (QStringList{
                                 "ID INTEGER NOT NULL",
                                 "KOD_ZEME CHAR(3) CHARACTER SET UTF8 (D_KOD) NOT NULL",
                                 "NAZEV VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI NOT NULL",
                                 "CENA NUMERIC(18,2)",
                                 "DPH DECIMAL(5,1)",
                                 "S_DPH NUMERIC(18,3) COMPUTED",
                                 "MNOZSTVI NUMERIC(18,2) (D_CENA)",
                                 "STAV CHAR(1) CHARACTER SET OCTETS",
                                 "DATA BLOB SUB_TYPE BINARY SEGMENT SIZE 100",
                                 "OBRAZ BLOB SUB_TYPE -3 SEGMENT SIZE 4096",
                                 "MATICE INTEGER [1:5]",
                                 "MATICE2 DOUBLE PRECISION [0:2, -1:1]",
                                 "VELKE BIGINT",
                                 "MALE SMALLINT",
                                 "R FLOAT",
                                 "DT DATE",
                                 "CAS TIME",
                                 "TS TIMESTAMP",
                                 "B BOOLEAN",
                             }));
    // Index 4 is ZEME, whose columns all take their types from domains.
    EXPECT_EQ(labels(tree[0].items[4]),
              (QStringList{"KOD CHAR(3) CHARACTER SET UTF8 (D_KOD) NOT NULL",
                           "NAZEV VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI "
                           "(D_NAZEV) NOT NULL",
                           "POPIS BLOB SUB_TYPE TEXT SEGMENT SIZE 80 CHARACTER SET "
                           "WIN1250 (D_TEXT)"}));
    // Index 1 is ORDER, and only its fifth column, at(4), is checked.
    EXPECT_EQ(labels(tree[0].items[1]).at(4),
              QStringLiteral("JMENO VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE (D_NAZEV)"));
    // A view's columns carry the types of what they select, not its constraints.
    EXPECT_EQ(labels(tree[1].items[0]),
              (QStringList{"ID INTEGER", "NAZEV VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI"}));
    // Groups 2 to 6, from procedures to exceptions, never list columns.
    for (int i = 2; i < 7; ++i) {
        for (const ObjectTreeItem &item : tree[i].items)
            EXPECT_TRUE(item.columns.isEmpty()) << item.name.toStdString();
    }
}

TEST(ObjectTree, EmptyDatabaseHasEveryGroup)
{
    // A default TempDatabase holds no user objects, yet the tree still has all seven groups.
    TestSupport::TempDatabase db;
    const QVector<ObjectTreeGroup> tree = objectTree(readMetadata(db.connection()));
    ASSERT_EQ(tree.size(), 7);
    for (const ObjectTreeGroup &g : tree)
        EXPECT_TRUE(g.items.isEmpty()) << g.title.toStdString();
    EXPECT_EQ(tree.last().kind, MetadataObjectKind::Exception);
}

} // namespace
