/*
 * Tests the object browser dock and the metadata loader against one database built from
 * MetadataFixture::richSchema. The database and its metadata are read once for the whole suite and
 * shared read-only. The helpers turn tree rows into "name type" strings and find rows by name
 * within a top-level group. The tests cover group captions and counts, keeping expansion and the
 * current row across a refresh, and what activation and the context actions emit. They also check
 * that the loader reports results or failures from the background and that a cancelled load
 * reports nothing.
 */
#include "metadata/DdlScript.h"
#include "metadata/MetadataLoader.h"
#include "metadata/MetadataReader.h"
#include "metadata/ObjectTree.h"
#include "metadata/ui/ObjectBrowser.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"
#include "MetadataFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTreeWidget>

namespace {

// What a row shows: a column's name and, in the second column, its type.
QString rowText(const QTreeWidgetItem *item)
{
    // Group and object rows have no second column, so they show just their name, e.g. "Tabulky
    // (5)".
    return item->text(1).isEmpty() ? item->text(0) : item->text(0) + QLatin1Char(' ') + item->text(1);
}

QStringList texts(const QTreeWidgetItem *parent)
{
    QStringList list;
    for (int i = 0; i < parent->childCount(); ++i)
        list << rowText(parent->child(i));
    return list;
}

QStringList topTexts(const QTreeWidget *tree)
{
    return texts(tree->invisibleRootItem());
}

// The group is the top-level position, 0 for tables through 6 for exceptions; a missing group or
// name records a failure and yields nullptr.
QTreeWidgetItem *item(const QTreeWidget *tree, int group, const QString &name)
{
    const QTreeWidgetItem *g = tree->topLevelItem(group);
    for (int i = 0; g && i < g->childCount(); ++i) {
        if (g->child(i)->text(0) == name)
            return g->child(i);
    }
    ADD_FAILURE() << "no " << name.toStdString();
    return nullptr;
}

// An action may be a child object or only added to the tree, so both are searched by objectName.
QAction *treeAction(const ObjectBrowser &browser, const char *name)
{
    QAction *a = browser.tree()->findChild<QAction *>(QString::fromLatin1(name));
    if (!a) {
        for (QAction *x : browser.tree()->actions()) {
            if (x->objectName() == QLatin1String(name))
                a = x;
        }
    }
    EXPECT_NE(a, nullptr) << name;
    return a;
}

class ObjectBrowserTest : public ::testing::Test
{
protected:
    // Built once for the suite; tests read s_meta and copy it before changing anything.
    static void SetUpTestSuite()
    {
        s_db = new TestSupport::TempDatabase(MetadataFixture::richSchema());
        s_meta = std::make_shared<DatabaseMetadata>(readMetadata(s_db->connection()));
    }
    static void TearDownTestSuite()
    {
        // The metadata is released before the database it was read from is deleted.
        s_meta.reset();
        delete s_db;
        s_db = nullptr;
    }

    static TestSupport::TempDatabase *s_db;
    static std::shared_ptr<const DatabaseMetadata> s_meta;
};

TestSupport::TempDatabase *ObjectBrowserTest::s_db = nullptr;
std::shared_ptr<const DatabaseMetadata> ObjectBrowserTest::s_meta;

TEST_F(ObjectBrowserTest, TreeOfTheRichFixture)
{
    ObjectBrowser browser;
    EXPECT_EQ(browser.objectName(), QStringLiteral("DockObjekty"));
    EXPECT_EQ(browser.windowTitle(), QStringLiteral("Objekty"));
    browser.setMetadata(s_meta);
    const QTreeWidget *tree = browser.tree();
    EXPECT_EQ(topTexts(tree), (QStringList{"Tabulky (5)", "Pohledy (4)", "Procedury (5)", "Triggery (4)",
                                           "Domény (4)", "Generátory (3)", "Výjimky (1)"}));
    EXPECT_EQ(texts(tree->topLevelItem(0)), (QStringList{"DOCASNA", "ORDER", "Smíšená", "ZBOZI", "ZEME"}));
    EXPECT_EQ(texts(tree->topLevelItem(2)),
              (QStringList{"P_CENY", "P_HLOUBKA", "P_LICHE", "P_SEZNAM", "P_SUDE"}));
    EXPECT_EQ(texts(tree->topLevelItem(6)), QStringList{"E_CHYBA"});
    // Columns with their true types; a domain's name beside its type.
    const QStringList zbozi = texts(item(tree, 0, QStringLiteral("ZBOZI")));
    // Column rows carry their full type text: a domain-based column shows the domain in
    // parentheses after its type, a computed one is marked COMPUTED.
    ASSERT_EQ(zbozi.size(), 19);
    EXPECT_EQ(zbozi[0], QStringLiteral("ID INTEGER NOT NULL"));
    EXPECT_EQ(zbozi[1], QStringLiteral("KOD_ZEME CHAR(3) CHARACTER SET UTF8 (D_KOD) NOT NULL"));
    EXPECT_EQ(zbozi[5], QStringLiteral("S_DPH NUMERIC(18,3) COMPUTED"));
    EXPECT_EQ(zbozi[18], QStringLiteral("B BOOLEAN"));
    EXPECT_EQ(texts(item(tree, 1, QStringLiteral("A_DRAHE"))),
              (QStringList{"ID INTEGER", "NAZEV VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI"}));
    // Procedures and the rest have no children.
    EXPECT_EQ(item(tree, 2, QStringLiteral("P_SEZNAM"))->childCount(), 0);
}

TEST_F(ObjectBrowserTest, RefreshKeepsWhatWasOpenAndTheCurrentObject)
{
    ObjectBrowser browser;
    browser.setMetadata(s_meta);
    QTreeWidget *tree = browser.tree();
    tree->topLevelItem(0)->setExpanded(true);
    item(tree, 0, QStringLiteral("ZBOZI"))->setExpanded(true);
    tree->setCurrentItem(item(tree, 0, QStringLiteral("ZEME")));

    // A copy with table AAA put first, so every existing table row moves one place down; expansion
    // and the current row must follow ZBOZI and ZEME by name, not by position.
    auto changed = std::make_shared<DatabaseMetadata>(*s_meta);
    RelationDef added;
    added.name = QStringLiteral("AAA");
    changed->relations.prepend(added);
    browser.setMetadata(changed);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Tabulky (6)"));
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(tree->topLevelItem(1)->isExpanded());
    EXPECT_TRUE(item(tree, 0, QStringLiteral("ZBOZI"))->isExpanded());
    EXPECT_FALSE(item(tree, 0, QStringLiteral("ZEME"))->isExpanded());
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("ZEME"));

    // A message replaces the whole tree with one row and drops the metadata; clear leaves no rows
    // at all.
    browser.showMessage(QStringLiteral("Načítají se objekty databáze…"));
    EXPECT_EQ(topTexts(tree), QStringList{"Načítají se objekty databáze…"});
    EXPECT_EQ(browser.metadata(), nullptr);
    browser.clear();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(ObjectBrowserTest, ActivationAsksForASelectOrAName)
{
    ObjectBrowser browser;
    browser.setMetadata(s_meta);
    QTreeWidget *tree = browser.tree();
    QSignalSpy inserts(&browser, &ObjectBrowser::insertRequested);
    // Tables and views give a SELECT of their columns in column order, names quoted as sqlName
    // does and a CRLF before FROM; a column row gives its quoted name; procedures and generators
    // give their bare name.
    const struct
    {
        QTreeWidgetItem *item;
        const char *text;
    } cases[] = {
        {item(tree, 0, QStringLiteral("ZEME")), "SELECT KOD, NAZEV, POPIS\r\nFROM ZEME"},
        {item(tree, 0, QStringLiteral("Smíšená")), "SELECT \"Id\", \"pozn.\", ZBOZI_ID\r\nFROM \"Smíšená\""},
        {item(tree, 0, QStringLiteral("ORDER")),
         "SELECT \"VALUE\", DVAKRAT, POCET, DALSI, JMENO, ID\r\nFROM \"ORDER\""},
        {item(tree, 1, QStringLiteral("V_DVOJ")), "SELECT ID, DVOJ\r\nFROM V_DVOJ"},
        {item(tree, 0, QStringLiteral("Smíšená"))->child(1), "\"pozn.\""},
        {item(tree, 2, QStringLiteral("P_SEZNAM")), "P_SEZNAM"},
        {item(tree, 5, QStringLiteral("G_ID")), "G_ID"},
    };
    for (const auto &c : cases) {
        inserts.clear();
        emit tree->itemActivated(c.item, 0);
        ASSERT_EQ(inserts.count(), 1) << c.text;
        EXPECT_EQ(inserts.at(0).at(0).toString(), QString::fromUtf8(c.text));
    }
    // A group opens and closes instead.
    inserts.clear();
    // Activating a group toggles its expansion and emits no insertRequested.
    emit tree->itemActivated(tree->topLevelItem(3), 0);
    EXPECT_TRUE(tree->topLevelItem(3)->isExpanded());
    emit tree->itemActivated(tree->topLevelItem(3), 0);
    EXPECT_FALSE(tree->topLevelItem(3)->isExpanded());
    EXPECT_EQ(inserts.count(), 0);
}

TEST_F(ObjectBrowserTest, ContextMenuShowsTheObjectsDdl)
{
    ObjectBrowser browser;
    browser.setMetadata(s_meta);
    QTreeWidget *tree = browser.tree();
    QAction *showDdl = treeAction(browser, "Akce_ZobrazitDDL");
    QAction *refresh = treeAction(browser, "Akce_ObnovitObjekty");
    EXPECT_EQ(showDdl->text(), QStringLiteral("Zobrazit DDL"));
    EXPECT_EQ(refresh->text(), QStringLiteral("Obnovit"));
    // With this policy the tree's own actions form its context menu, so the test triggers them
    // directly.
    EXPECT_EQ(tree->contextMenuPolicy(), Qt::ActionsContextMenu);
    QSignalSpy texts(&browser, &ObjectBrowser::showTextRequested);

    tree->setCurrentItem(tree->topLevelItem(0));
    // A group row has no DDL, so the action is disabled there.
    EXPECT_FALSE(showDdl->isEnabled());
    const struct
    {
        QTreeWidgetItem *item;
        MetadataObjectKind kind;
        const char *name;
    } cases[] = {
        {item(tree, 0, QStringLiteral("ZBOZI")), MetadataObjectKind::Table, "ZBOZI"},
        {item(tree, 0, QStringLiteral("ZBOZI"))->child(3), MetadataObjectKind::Table, "ZBOZI"},
        {item(tree, 1, QStringLiteral("V_SEZNAM")), MetadataObjectKind::View, "V_SEZNAM"},
        {item(tree, 2, QStringLiteral("P_LICHE")), MetadataObjectKind::Procedure, "P_LICHE"},
        {item(tree, 3, QStringLiteral("T_ZBOZI_BI")), MetadataObjectKind::Trigger, "T_ZBOZI_BI"},
        {item(tree, 4, QStringLiteral("D_KOD")), MetadataObjectKind::Domain, "D_KOD"},
        {item(tree, 5, QStringLiteral("G_KROK")), MetadataObjectKind::Generator, "G_KROK"},
        {item(tree, 6, QStringLiteral("E_CHYBA")), MetadataObjectKind::Exception, "E_CHYBA"},
    };
    for (const auto &c : cases) {
        texts.clear();
        tree->setCurrentItem(c.item);
        EXPECT_TRUE(showDdl->isEnabled()) << c.name;
        showDdl->trigger();
        ASSERT_EQ(texts.count(), 1) << c.name;
        // The signal carries a title with the object's name and, second, the same text objectDdl
        // gives for that kind and name.
        EXPECT_EQ(texts.at(0).at(0).toString(), QStringLiteral("DDL – ") + QString::fromLatin1(c.name));
        const QString ddl = objectDdl(*s_meta, c.kind, QString::fromLatin1(c.name));
        EXPECT_FALSE(ddl.isEmpty()) << c.name;
        EXPECT_EQ(texts.at(0).at(1).toString(), ddl) << c.name;
    }
    QSignalSpy refreshes(&browser, &ObjectBrowser::refreshRequested);
    refresh->trigger();
    EXPECT_EQ(refreshes.count(), 1);
}

TEST_F(ObjectBrowserTest, LoaderReadsBesideAndReportsFailures)
{
    MetadataLoader loader;
    QSignalSpy loaded(&loader, &MetadataLoader::loaded);
    QSignalSpy failed(&loader, &MetadataLoader::failed);
    // A second request abandons the first: one result.
    loader.start(s_db->connection());
    loader.start(s_db->connection());
    EXPECT_TRUE(loader.isRunning());
    loader.waitForFinished();
    EXPECT_FALSE(loader.isRunning());
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    const auto meta = loaded.at(0).at(0).value<std::shared_ptr<const DatabaseMetadata>>();
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(objectTree(*meta).size(), 7);
    // The background read yields the same DDL as the suite's direct read.
    EXPECT_EQ(databaseDdl(*meta), databaseDdl(*s_meta));

    Connection missing;
    // Points at a database file that does not exist, so the load must fail with a message and
    // leave the loaded count unchanged.
    TestSupport::configure(missing, s_db->folder() + QStringLiteral("/neni.fdb"));
    loader.start(missing);
    loader.waitForFinished();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
    EXPECT_EQ(loaded.count(), 1);

    // Cancelled: nothing arrives.
    loader.start(s_db->connection());
    // A cancelled load emits neither loaded nor failed.
    loader.cancel();
    loader.waitForFinished();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(failed.count(), 1);
}

} // namespace
