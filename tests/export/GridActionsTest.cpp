/*
 * Drives GridActions on a shown DatasetGrid and checks what reaches the clipboard, the context
 * menu, the sort state and the enabled flags. It then checks that the export dialog and print
 * write records in a row order passed to them. GridWindow builds the prompts, the grid and the
 * actions in field order, gives the grid its dataset afterwards and shows it so keyboard shortcuts
 * can reach it. Selections are made in view rows, which follow the grid's sort, while selectedRows
 * answers with dataset record indexes.
 */
#include "ExportFixtures.h"
#include "export/CellCopy.h"
#include "export/ui/ExportovatDataset.h"
#include "export/ui/GridActions.h"
#include "export/ui/Tisk.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace ExportFixtures;

namespace {

// ID, NAZEV: 1 "b", 2 "c", 3 "a".
std::unique_ptr<MemoryDataset> threeRecords()
{
    // The names run against the IDs, so sorting by NAZEV gives a record order different from the
    // fetch order.
    return dataset({field("ID", FieldType::ftInteger), field("NAZEV", FieldType::ftString, 10)},
                   {{Value::fromInt(1), Value::fromText(QStringLiteral("b"))},
                    {Value::fromInt(2), Value::fromText(QStringLiteral("c"))},
                    {Value::fromInt(3), Value::fromText(QStringLiteral("a"))}},
                   TestSupport::czech());
}

struct GridWindow
{
    // The actions are built before the grid has a dataset; the empty-dataset test shows that their
    // enabled state follows a later setDataset.
    explicit GridWindow(Dataset &dataset) : actions(&grid, prompts)
    {
        grid.setDataset(&dataset);
        grid.resize(400, 300);
        grid.show();
    }
    // Selects the rectangle between the two corners in view coordinates and drops any earlier
    // selection.
    void select(int top, int left, int bottom, int right)
    {
        const QAbstractItemModel *m = grid.model();
        grid.selectionModel()->select(QItemSelection(m->index(top, left), m->index(bottom, right)),
                                      QItemSelectionModel::ClearAndSelect);
    }

    // Fields are constructed in declaration order, so prompts and grid already exist when actions
    // receives them; moving actions above them would hand it unbuilt objects.
    ScriptedPrompts prompts;
    DatasetGrid grid;
    GridActions actions;
};

TEST(GridActions, CtrlCCopiesTheSelectedCellsInTheGridsOrder)
{
    auto ds = threeRecords();
    GridWindow w(*ds);
    w.grid.sortByColumn(1, Qt::AscendingOrder); // a, b, c: records 3, 1, 2
    // View rows 0 and 1 now hold records 3 and 1, which are dataset indexes 2 and 0, the order
    // selectedRows reports.
    w.select(0, 0, 1, 1);
    QApplication::clipboard()->clear();
    w.grid.setFocus();
    // The copy is a header line of field names, then one line per row, tab-separated and
    // CRLF-ended.
    QTest::keySequence(&w.grid, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ID\tNAZEV\r\n3\ta\r\n1\tb\r\n"));
    EXPECT_EQ(w.actions.selectedRows(), (std::vector<int>{2, 0}));
    EXPECT_EQ(w.actions.selectedColumns(), (QVector<int>{0, 1}));

    // Two separate cells: every selected row with every selected column.
    const QAbstractItemModel *m = w.grid.model();
    // View rows 0 and 2 with columns 1 and 0 form a cross product: records 3 and 2, each with both
    // columns, so the text holds 3 a and 2 c.
    w.grid.selectionModel()->select(m->index(0, 1), QItemSelectionModel::ClearAndSelect);
    w.grid.selectionModel()->select(m->index(2, 0), QItemSelectionModel::Select);
    w.actions.copyAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ID\tNAZEV\r\n3\ta\r\n2\tc\r\n"));

    // Nothing selected: the current cell.
    w.grid.setCurrentIndex(m->index(1, 1));
    // Clearing the selection keeps the current index at view row 1, column 1, which is record 1's
    // NAZEV value b.
    w.grid.selectionModel()->clearSelection();
    w.actions.copyAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("NAZEV\r\nb\r\n"));
    // Copying never had to ask or warn the user.
    EXPECT_TRUE(w.prompts.messages.empty());
}

TEST(GridActions, ContextMenuCopiesAsCsvAndInsertAndSortsTheCurrentColumn)
{
    auto ds = threeRecords();
    GridWindow w(*ds);
    QStringList menu;
    // Separators appear as a dash, so the menu order, separator included, compares as one list.
    for (QAction *a : w.grid.actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, (QStringList{"Kopírovat", "Kopírovat jako CSV", "Kopírovat jako INSERT", "-",
                                 "Seřadit vzestupně", "Seřadit sestupně", "Pořadí načtení"}));
    EXPECT_EQ(w.grid.contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(w.actions.copyAction()->shortcut(), QKeySequence(QKeySequence::Copy));

    w.select(0, 0, 2, 1);
    w.actions.copyCsvAction()->trigger();
    // With no sort, view rows equal records 0 to 2, so the fixture's csvCells over those rows
    // gives the expected text; the pipe delimiter shows in the header.
    EXPECT_EQ(QApplication::clipboard()->text(), csvCells(*ds, {0, 1, 2}, {0, 1}));
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("ID|NAZEV\r\n1|b\r\n")));
    w.actions.copyInsertAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), insertCells(*ds, {0, 1, 2}, {0, 1}));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("INSERT INTO")));

    // Sorting acts on the current index's column, NAZEV: descending c, b, a gives record indexes
    // 1, 0, 2, ascending a, b, c gives 2, 0, 1, and fetch order empties rowOrder and sets the
    // header's indicator to -1.
    w.grid.setCurrentIndex(w.grid.model()->index(0, 1));
    w.actions.sortDescendingAction()->trigger();
    EXPECT_EQ(w.grid.datasetModel()->rowOrder(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(w.grid.horizontalHeader()->sortIndicatorSection(), 1);
    w.actions.sortAscendingAction()->trigger();
    EXPECT_EQ(w.grid.datasetModel()->rowOrder(), (std::vector<int>{2, 0, 1}));
    w.actions.fetchOrderAction()->trigger();
    EXPECT_TRUE(w.grid.datasetModel()->rowOrder().empty());
    EXPECT_EQ(w.grid.horizontalHeader()->sortIndicatorSection(), -1);
}

TEST(GridActions, NothingToCopyWithoutRecords)
{
    auto ds = numbers(0);
    GridWindow w(*ds);
    // With zero records, copy and sort are disabled; giving the grid two records enables copy
    // again.
    EXPECT_FALSE(w.actions.copyAction()->isEnabled());
    EXPECT_FALSE(w.actions.sortAscendingAction()->isEnabled());
    auto full = numbers(2);
    w.grid.setDataset(full.get());
    EXPECT_TRUE(w.actions.copyAction()->isEnabled());
}

// The export dialog and print write a sorted grid's order.
TEST(GridActions, ExportAndPrintWriteTheGivenOrder)
{
    QTemporaryDir dir;
    auto ds = numbers(3);
    ScriptedPrompts prompts;
    Prompts::FileChoice csv;
    csv.accepted = true;
    csv.fileName = dir.filePath(QStringLiteral("serazeno"));
    csv.filterIndex = 4;
    prompts.fileChoices.push_back(csv);
    // The scripted choice is accepted with a name lacking an extension, and the export writes
    // serazeno.csv; order 2, 0, 1 puts IDs 3, 1, 2 after the header.
    ExportovatDataset(prompts, nullptr, *ds, QString(), {2, 0, 1});
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("serazeno.csv"))),
              QByteArray("\xEF\xBB\xBFID\r\n3\r\n1\r\n2\r\n"));

    Tisk(prompts, nullptr, ds.get(), dir.path(), {2, 0, 1});
    const QByteArray page = readFile(dir.filePath(QStringLiteral("report.html")));
    // Each indexOf finds the first cell with that text; once three is found, the two strict
    // comparisons also prove that one and two were found, in the order 3, 1, 2.
    const qsizetype three = page.indexOf(">3</td>");
    const qsizetype one = page.indexOf(">1</td>");
    const qsizetype two = page.indexOf(">2</td>");
    ASSERT_GE(three, 0);
    EXPECT_LT(three, one);
    EXPECT_LT(one, two);
}

} // namespace
