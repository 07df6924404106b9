/*
 * Drives the main window through the fixture's actions and checks the object browser dock, the DDL
 * listing, sorting and export of the result grid, and accessibility. The dock tests connect the
 * window to a temporary database built from the rich schema. They wait for the metadata read that
 * runs beside the window, then inspect the tree through the helpers in the anonymous namespace.
 * Expected DDL comes from reopening the test's own connection and running the same readers and
 * generators. Messages, file choices and text viewers go to the fixture's prompts object, which
 * answers them from preset choices and keeps a record for the checks.
 */
#include "WindowFixture.h"
#include "export/ExportFormats.h"
#include "metadata/DdlScript.h"
#include "metadata/MetadataReader.h"
#include "metadata/MetadataFixture.h"
#include "metadata/ui/ObjectBrowser.h"
#include "history/Settings.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetModel.h"
#include "ui/Mnemonics.h"

#include <QAccessible>
#include <QFile>
#include <QHeaderView>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using TestSupport::TempDatabase;

namespace {

// Collects column 0 of each top-level item; in the browser that is a group caption with its count,
// such as "Tabulky (5)".
QStringList topTexts(const QTreeWidget *tree)
{
    QStringList list;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        list << tree->topLevelItem(i)->text(0);
    return list;
}

// Lists each child as its name, followed by one space and its type when column 1 is not empty. A
// null item yields an empty list because the loop condition tests it first.
QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList list;
    for (int i = 0; item && i < item->childCount(); ++i) {
        // A column's type stands in the second column.
        const QTreeWidgetItem *child = item->child(i);
        list << (child->text(1).isEmpty() ? child->text(0)
                                          : child->text(0) + QLatin1Char(' ') + child->text(1));
    }
    return list;
}

// Returns the first child of the given top-level group whose name matches exactly. Returns nullptr
// when the group index is out of range or nothing matches, and childTexts accepts that nullptr.
QTreeWidgetItem *objectItem(const QTreeWidget *tree, int group, const QString &name)
{
    const QTreeWidgetItem *g = tree->topLevelItem(group);
    for (int i = 0; g && i < g->childCount(); ++i) {
        if (g->child(i)->text(0) == name)
            return g->child(i);
    }
    return nullptr;
}

// Works in two steps. Existing CRLF pairs are first collapsed to LF, so the second replace cannot
// turn them into CR CR LF. For example "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
QString crLf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

// Adds lookups of the object browser dock and helpers that wait for its background read; the
// window, prompts and program folder come from WindowFixture.
class MetadataWindow : public WindowFixture
{
protected:
    ObjectBrowser *dock() const { return child<ObjectBrowser>("DockObjekty"); }
    QTreeWidget *tree() const { return dock()->tree(); }
    // Waits for the reading beside the window; the reads of a small database take moments.
    bool waitFor(const std::function<bool()> &done) const { return QTest::qWaitFor(done, 20000); }
    // True once the dock holds a metadata snapshot. The tests compare this pointer before and
    // after a statement to tell a fresh read from a kept one.
    bool waitForTree() const
    {
        return waitFor([this] { return dock()->metadata() != nullptr; });
    }
    void openDock() { action("Akce_PanelObjekty")->trigger(); }
    // Reads the stored visibility option from the settings in the program folder, false when it
    // was never written.
    bool panelOption() const { return Settings(programFolder.path()).option("PanelObjekty", false); }
};

TEST_F(MetadataWindow, PanelHiddenUntilOpenedAndRemembered)
{
    EXPECT_TRUE(dock()->isHidden());
    // Menu titles are compared with their mnemonic markers stripped.
    QStringList menus;
    for (QAction *a : window->menuBar()->actions())
        menus << Mnemonics::plain(a->text());
    EXPECT_EQ(menus, (QStringList{"Soubor", "Zobrazit", "Nástroje", "Správa", "Nápověda"}));
    QAction *toggle = action("Akce_PanelObjekty");
    EXPECT_EQ(toggle->text(), QStringLiteral("Objekty"));
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(child<QMenu>("HMenu_Zobrazit")->actions().contains(toggle));

    // "Výpis DDL" follows "Výpis tabulek"; with nothing connected it waits.
    const QList<QAction *> tools = child<QMenu>("HMenu_Nastroje")->actions();
    const qsizetype at = tools.indexOf(action("Akce_VypisTabulek"));
    ASSERT_GE(at, 0);
    ASSERT_LT(at + 1, tools.size());
    EXPECT_EQ(tools[at + 1], action("Akce_VypisDDL"));
    EXPECT_EQ(action("Akce_VypisDDL")->text(), QStringLiteral("Výpis DDL"));
    EXPECT_FALSE(action("Akce_VypisDDL")->isEnabled());

    // Opening without a connection shows an empty tree but already stores the option.
    openDock();
    EXPECT_FALSE(dock()->isHidden());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(panelOption());
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    // A new window on the same program folder must show the dock again from that stored option.
    window.reset();
    window = std::make_unique<THlavni>(prompts, programFolder.path());
    EXPECT_FALSE(dock()->isHidden());

    // Hiding it clears the option, and no step of the test may raise a message.
    action("Akce_PanelObjekty")->trigger();
    EXPECT_TRUE(dock()->isHidden());
    EXPECT_FALSE(panelOption());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(MetadataWindow, TreeFilledOnConnectionRefreshedAfterDdlAndClearedOnDisconnection)
{
    // The test's own connection is closed before the window connects to the same file. It is
    // reopened later only to compute expected output.
    TempDatabase db(MetadataFixture::richSchema());
    db.connection().close();
    openDock();
    connectTo(db.path());
    ASSERT_TRUE(waitForTree());
    EXPECT_EQ(topTexts(tree()), (QStringList{"Tabulky (5)", "Pohledy (4)", "Procedury (5)", "Triggery (4)",
                                             "Domény (4)", "Generátory (3)", "Výjimky (1)"}));
    // Each column row gives name and type, then the domain in parentheses, then NOT NULL where it
    // applies.
    EXPECT_EQ(childTexts(objectItem(tree(), 0, QStringLiteral("ZEME"))),
              (QStringList{"KOD CHAR(3) CHARACTER SET UTF8 (D_KOD) NOT NULL",
                           "NAZEV VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI (D_NAZEV) NOT NULL",
                           "POPIS BLOB SUB_TYPE TEXT SEGMENT SIZE 80 CHARACTER SET WIN1250 (D_TEXT)"}));

    // F9 on DDL reads the tree again; other statements leave it.
    const DatabaseMetadata *before = dock()->metadata();
    // processEvents lets any queued reaction to the SELECT run before the snapshot pointer is
    // compared.
    run(QStringLiteral("SELECT COUNT(*) FROM ZBOZI"));
    QCoreApplication::processEvents();
    EXPECT_EQ(dock()->metadata(), before);
    // The wait watches the group caption, because the new table shows up only after the background
    // read ends.
    run(QStringLiteral("CREATE TABLE NOVA (A INTEGER, B VARCHAR(5))"));
    ASSERT_TRUE(
        waitFor([this] { return tree()->topLevelItem(0)->text(0) == QStringLiteral("Tabulky (6)"); }));
    EXPECT_EQ(childTexts(objectItem(tree(), 0, QStringLiteral("NOVA"))),
              (QStringList{"A INTEGER", "B VARCHAR(5) CHARACTER SET UTF8"}));
    const DatabaseMetadata *withNova = dock()->metadata();
    // A leading comment line, CRLF and lower-case keywords must still be recognised as DDL and
    // trigger a re-read.
    run(QStringLiteral("-- poznámka\r\ncomment on table NOVA is 'nová'"));
    ASSERT_TRUE(waitFor([this, withNova] { return dock()->metadata() != withNova; }));
    EXPECT_EQ(dock()->metadata()->relation(QStringLiteral("NOVA"))->description, QStringLiteral("nová"));

    // Disconnecting clears the tree and disables the DDL listing at once, with no wait.
    action("Akce_OdpojitDatabazi")->trigger();
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(action("Akce_VypisDDL")->isEnabled());
    // The streamed text is built only when the expectation fails, so front() is reached only when
    // a message exists.
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front().text.toStdString();
}

TEST_F(MetadataWindow, ClosedPanelReadsWhenOpened)
{
    TempDatabase db(MetadataFixture::richSchema());
    db.connection().close();
    connectTo(db.path());
    QCoreApplication::processEvents();
    // With the panel closed, connecting reads no metadata.
    EXPECT_EQ(dock()->metadata(), nullptr);
    openDock();
    ASSERT_TRUE(waitForTree());
    EXPECT_EQ(tree()->topLevelItemCount(), 7);
}

TEST_F(MetadataWindow, DoubleClickInsertsTheSelectAndTheMenuShowsDdl)
{
    TempDatabase db(MetadataFixture::richSchema());
    db.connection().close();
    openDock();
    connectTo(db.path());
    ASSERT_TRUE(waitForTree());

    // Into the active editor, at its caret.
    child<QTabWidget>("PageControlSQL")->setCurrentIndex(1);
    SqlEditor *second = editor("SynEdit2");
    second->setTextCrLf(QStringLiteral("-- dotaz\r\n"));
    second->setCursorPosition(1, 0);
    // itemActivated is the signal a double-click or Enter on the ZEME item emits.
    emit tree()->itemActivated(objectItem(tree(), 0, QStringLiteral("ZEME")), 0);
    EXPECT_EQ(second->textCrLf(), QStringLiteral("-- dotaz\r\nSELECT KOD, NAZEV, POPIS\r\nFROM ZEME"));
    EXPECT_TRUE(editor("SynEdit1")->textCrLf().isEmpty());

    // Group 3 is Triggery in the order checked earlier. The DDL action is looked up by object name
    // among the tree's own actions.
    tree()->setCurrentItem(objectItem(tree(), 3, QStringLiteral("T_ZBOZI_BI")));
    QAction *showDdl = nullptr;
    for (QAction *a : tree()->actions()) {
        if (a->objectName() == QLatin1String("Akce_ZobrazitDDL"))
            showDdl = a;
    }
    ASSERT_NE(showDdl, nullptr);
    showDdl->trigger();
    ASSERT_EQ(prompts.viewers.size(), 1u);
    const Prompts::TextViewer &v = prompts.viewers[0];
    EXPECT_EQ(v.title, QStringLiteral("DDL – T_ZBOZI_BI"));
    // The test's connection is reopened only to generate the expected trigger DDL from a fresh
    // read.
    db.connection().open();
    EXPECT_EQ(v.text, objectDdl(readMetadata(db.connection()), MetadataObjectKind::Trigger,
                                QStringLiteral("T_ZBOZI_BI")));
    EXPECT_TRUE(v.text.contains(QStringLiteral("CREATE TRIGGER T_ZBOZI_BI")));
    EXPECT_TRUE(v.fixedFont);
    EXPECT_FALSE(v.wordWrap);
    EXPECT_TRUE(v.readOnly);
}

TEST_F(MetadataWindow, DdlScriptGoesToTheFirstEmptyTabElseToTheViewer)
{
    TempDatabase db(MetadataFixture::richSchema());
    db.connection().close();
    connectTo(db.path());
    // The DDL listing is enabled by the connection alone, without the dock open.
    EXPECT_TRUE(action("Akce_VypisDDL")->isEnabled());
    editor("SynEdit1")->setTextCrLf(QStringLiteral("select 1 from rdb$database"));
    // An editor holding only whitespace counts as empty, so SynEdit2 is the first empty tab and
    // SynEdit1 keeps its text.
    editor("SynEdit2")->setTextCrLf(QStringLiteral("  \r\n"));
    action("Akce_VypisDDL")->trigger();
    // The script arrives after a background read, so the wait ends once the editor holds more than
    // 100 characters.
    ASSERT_TRUE(waitFor([this] { return editor("SynEdit2")->textCrLf().size() > 100; }));
    db.connection().open();
    const QString script = databaseDdl(readMetadata(db.connection()));
    // The editor stores CRLF line ends, so it is compared with crLf(script), while the viewer
    // below receives the script unchanged.
    EXPECT_EQ(editor("SynEdit2")->textCrLf(), crLf(script));
    EXPECT_EQ(child<QTabWidget>("PageControlSQL")->currentIndex(), 1);
    EXPECT_EQ(editor("SynEdit1")->textCrLf(), QStringLiteral("select 1 from rdb$database"));
    EXPECT_TRUE(action("Akce_VypisDDL")->isEnabled());

    // Every tab holds text: the viewer.
    editor("SynEdit3")->setTextCrLf(QStringLiteral("a"));
    editor("SynEdit4")->setTextCrLf(QStringLiteral("b"));
    action("Akce_VypisDDL")->trigger();
    ASSERT_TRUE(waitFor([this] { return !prompts.viewers.empty(); }));
    const Prompts::TextViewer &v = prompts.viewers[0];
    EXPECT_EQ(v.title, QStringLiteral("Výpis DDL"));
    EXPECT_EQ(v.text, script);
    EXPECT_TRUE(v.fixedFont);
    EXPECT_FALSE(v.wordWrap);
    EXPECT_EQ(v.scrollBars, 4);
    EXPECT_EQ(editor("SynEdit3")->textCrLf(), QStringLiteral("a"));
    EXPECT_TRUE(prompts.messages.empty());
}

// Sorting the grid moves neither the current record nor the counter; an export writes the grid's order.
TEST_F(MetadataWindow, SortedGridKeepsTheCounterAndExportsWhatItShows)
{
    TempDatabase db({QStringLiteral("create table T (ID integer, NAZEV varchar(10))"),
                     QStringLiteral("insert into T values (1, 'hrách')"),
                     QStringLiteral("insert into T values (2, 'Cukr')"),
                     QStringLiteral("insert into T values (3, 'chléb')"),
                     QStringLiteral("insert into T values (4, 'čaj')")});
    db.connection().close();
    connectTo(db.path());
    run(QStringLiteral("select ID, NAZEV from T order by ID"));
    // The counter reads current of total in fetch order; after the query the fourth of four
    // records is current.
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("4 z 4"));
    auto *grid = child<DatasetGrid>("DBGrid1");
    const QLocale before;
    // The Czech locale is set only around the sort. The expected order follows Czech collation,
    // where č follows c and ch follows h.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    grid->sortByColumn(1, Qt::AscendingOrder);
    QLocale::setDefault(before);
    // rowOrder maps view rows to fetch rows. Fetch rows 0 to 3 are hrách, Cukr, chléb and čaj, so
    // the sorted view is Cukr, čaj, hrách, chléb, which is 1, 3, 0, 2.
    EXPECT_EQ(grid->datasetModel()->rowOrder(), (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("4 z 4"));
    // The current record is still čaj, fetch row 3, now shown at view row 1, and the counter is
    // unchanged.
    EXPECT_EQ(grid->currentIndex().row(), 1);
    action("Akce_NaZacatek")->trigger();
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("1 z 4"));
    // The first record in fetch order is hrách, which the sorted view shows at row 2.
    EXPECT_EQ(grid->currentIndex().row(), 2);

    const auto &formats = exportFormats();
    // findExportFormat returns a pointer into formats. Its offset plus one is the one-based filter
    // index passed with the chosen file.
    const int csvIndex = int(findExportFormat(QStringLiteral("csv")) - formats.data()) + 1;
    // The name has no extension; the file checked below carries .csv.
    prompts.chooseFile(programFolder.filePath(QStringLiteral("serazeno")), csvIndex);
    action("Akce_Export")->trigger();
    QFile csv(programFolder.filePath(QStringLiteral("serazeno.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The file starts with a UTF-8 byte order mark, then a header, '|' separators and CRLF rows,
    // in view order rather than fetch order.
    EXPECT_EQ(csv.readAll(),
              QByteArray("\xEF\xBB\xBF") +
                  QStringLiteral("ID|NAZEV\r\n2|Cukr\r\n4|čaj\r\n1|hrách\r\n3|chléb\r\n").toUtf8());
    // Exporting leaves the grid sorted.
    EXPECT_EQ(grid->datasetModel()->sortColumn(), 1);

    // A new result shows its fetch order.
    run(QStringLiteral("select ID from T order by ID desc"));
    // A new result clears the row mapping and the header's sort indicator.
    EXPECT_TRUE(grid->datasetModel()->rowOrder().empty());
    EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(), -1);
}

TEST_F(MetadataWindow, AccessibleNamesDescriptionsAndFocusOrder)
{
    const struct
    {
        const char *object;
        const char *name;
    } named[] = {
        {"SynEdit1", "Editor SQL 1"},
        {"SynEdit2", "Editor SQL 2"},
        {"SynEdit3", "Editor SQL 3"},
        {"SynEdit4", "Editor SQL 4"},
        {"SynEdit_log", "Log"},
        {"SynEdit_tab", "Tabulky"},
        {"DBGrid1", "Výsledek dotazu"},
        {"Tl_NaZacatek", "První záznam"},
        {"Tl_Vzad", "Předchozí záznam"},
        {"Tl_Vpred", "Další záznam"},
        {"Tl_NaKonec", "Poslední záznam"},
        {"La_Pocitadlo", "Počítadlo záznamů"},
        {"TreeObjekty", "Objekty databáze"},
    };
    // Each widget must expose the listed name and a description longer than 10 characters.
    for (const auto &n : named) {
        QWidget *w = child<QWidget>(n.object);
        ASSERT_NE(w, nullptr);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << n.object;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(n.name)) << n.object;
        EXPECT_GT(a->text(QAccessible::Description).size(), 10) << n.object;
    }
    // The navigator keeps its captions.
    EXPECT_EQ(child<QToolButton>("Tl_NaZacatek")->text(), QStringLiteral("Na zacatek"));

    // The counter's numbers stay readable beside its name.
    QAccessibleInterface *counter = QAccessible::queryAccessibleInterface(child<QWidget>("La_Pocitadlo"));
    // The counter's text interface must still return its numbers, which are 0 z 0 with no query
    // run.
    ASSERT_NE(counter->textInterface(), nullptr);
    EXPECT_EQ(counter->textInterface()->text(0, counter->textInterface()->characterCount()),
              QStringLiteral("0 z 0"));

    // Left to right, top to bottom.
    const char *const order[] = {"TreeObjekty",        "Tl_PripojitDatabazi",
                                 "Tl_OdpojitDatabazi", "Tl_VzorySQL",
                                 "Tl_SpustitSQL",      "Tl_Zastavit",
                                 "PageControlSQL",     "SynEdit1",
                                 "SynEdit2",           "SynEdit3",
                                 "SynEdit4",           "PageControlTAB",
                                 "Tl_NaZacatek",       "Tl_Vzad",
                                 "Tl_Vpred",           "Tl_NaKonec",
                                 "Tl_SirkaPoliMin",    "Tl_SirkaPoliPodleZahlavi",
                                 "Tl_Export",          "Tl_Tisk",
                                 "Tl_Vypis",           "DBGrid1",
                                 "SynEdit_log",        "SynEdit_tab"};
    QList<QWidget *> chain;
    for (const char *name : order)
        chain << child<QWidget>(name);
    // Where each one stands in the window's focus chain.
    QList<int> positions;
    QWidget *w = window.get();
    // Walks at most 5000 steps from the window and records each listed widget's index on its first
    // visit, skipping widgets not in the list. The walk stops once all are found or it returns to
    // the window.
    for (int i = 0; i < 5000 && positions.size() < chain.size(); ++i) {
        w = w->nextInFocusChain();
        const qsizetype k = chain.indexOf(w);
        if (k >= 0 && !positions.contains(int(k)))
            positions << int(k);
        if (w == window.get())
            break;
    }
    QList<int> expected;
    for (int i = 0; i < chain.size(); ++i)
        expected << i;
    // The chain is a ring: it may start anywhere, the order must hold.
    const qsizetype start = positions.indexOf(0);
    ASSERT_GE(start, 0);
    // A walk yielding 22, 23, 0, 1, …, 21 has start 2 and rotates to 0 … 23. A missing or
    // misplaced widget breaks the match.
    EXPECT_EQ(positions.mid(start) + positions.mid(0, start), expected);
}
