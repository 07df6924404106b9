/*
 * Tests how DatasetModel shows a MemoryDataset to Qt views and how DatasetGrid sizes its columns
 * and keeps its current index in step with the dataset's current record. The two helpers build a
 * three-field dataset and fill it with rows. Each test attaches the dataset with setDataset, then
 * changes either the dataset or the widget and checks that the other side follows.
 */
#include "database/MemoryDataset.h"
#include "support/TestSupport.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetModel.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

namespace {
// The long second field name makes the header-based width wider than the default 60 px, while "ID"
// makes it narrower; ColumnWidths relies on both.
QVector<FieldDef> threeFields()
{
    FieldDef id;
    id.name = QStringLiteral("ID");
    id.type = FieldType::ftInteger;
    FieldDef name;
    name.name = QStringLiteral("NAZEV_VELMI_DLOUHEHO_SLOUPCE");
    name.type = FieldType::ftString;
    name.size = 40;
    FieldDef price;
    price.name = QStringLiteral("CENA");
    price.type = FieldType::ftFloat;
    return {id, name, price};
}

// Settings are applied before open. Each append returns the new row's index, and the rows are
// filled through that index. The price text uses a decimal comma and must come back unchanged in
// EditRole.
void fill(MemoryDataset &ds, int rows)
{
    ds.setSettings(TestSupport::czech());
    ds.open(threeFields());
    for (int i = 0; i < rows; ++i) {
        const int row = ds.append();
        ds.setText(row, 0, QString::number(i + 1));
        ds.setText(row, 1, QStringLiteral("položka %1").arg(i + 1));
        ds.setText(row, 2, QStringLiteral("1234,5"));
    }
}

TEST(DatasetModel, ShowsTheDatasetText)
{
    MemoryDataset ds;
    DatasetModel model;
    // Attaching a dataset that is not open gives an empty model with no columns.
    model.setDataset(&ds);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);

    // The spy starts after setDataset, so any resets it counts come from the open and the appends
    // in fill.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    fill(ds, 3);
    EXPECT_GT(resets.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("CENA"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("2"));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("položka 3"));
    // The displayed float text is compared with ds.text rather than a literal, so the check holds
    // however the dataset formats it.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), ds.text(0, 2));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toString(), QStringLiteral("1234,5"));
    // Without setEditable(true), no cell is editable.
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));

    // Closing the dataset must empty the model, columns as well as rows.
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

// A value of megabytes shows only its beginning in the cell (the view lays out the whole text on
// every paint); the dataset, and so the listings and the memo viewer, keep all of it, and so
// does an edit.
TEST(DatasetModel, LongValueShowsItsBeginning)
{
    FieldDef memo;
    memo.name = QStringLiteral("POZNAMKA");
    memo.type = FieldType::ftMemo;
    MemoryDataset ds;
    ds.open({memo});
    // The phrase is 14 characters long, so 52428800 / 14 = 3744914 copies give 52428796
    // characters.
    const QString huge = QStringLiteral("Žluťoučký kůň ").repeated(50 * 1024 * 1024 / 14);
    const struct
    {
        const char *name;
        QString value;
        QString shown;
    } cases[] = {
        {"50 MB", huge, huge.left(DatasetModel::kMaxShownChars) + QChar(0x2026)},
        {"just the limit", huge.left(DatasetModel::kMaxShownChars), huge.left(DatasetModel::kMaxShownChars)},
        {"one more", huge.left(DatasetModel::kMaxShownChars + 1),
         huge.left(DatasetModel::kMaxShownChars) + QChar(0x2026)},
        {"short", QStringLiteral("krátký"), QStringLiteral("krátký")},
    };
    for (const auto &c : cases)
        ds.setText(ds.append(), 0, c.value);
    DatasetModel model;
    model.setDataset(&ds);
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const auto &c = cases[row];
        // EXPECT_TRUE on == stops gtest from printing multi-megabyte strings when a check fails.
        EXPECT_TRUE(model.data(model.index(row, 0)).toString() == c.shown) << c.name;
        EXPECT_TRUE(model.data(model.index(row, 0), Qt::EditRole).toString() == c.value) << c.name;
        EXPECT_TRUE(ds.text(row, 0) == c.value) << c.name;
    }
}

TEST(DatasetModel, EditsGoToTheDatasetAndRefusalsAreReported)
{
    MemoryDataset ds;
    fill(ds, 2);
    DatasetModel model;
    model.setDataset(&ds);
    // A model that is not editable refuses setData and returns false.
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("9")));
    model.setEditable(true);
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    // The spy is attached after the model becomes editable, so the count below comes only from the
    // refused edit.
    QSignalSpy failures(&model, &DatasetModel::editFailed);
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("9")));
    EXPECT_EQ(ds.text(0, 0), QStringLiteral("9"));
    // The integer field rejects non-numeric text. setData returns false and emits editFailed once,
    // with a non-empty message as its first argument.
    EXPECT_FALSE(model.setData(model.index(1, 0), QStringLiteral("není číslo")));
    ASSERT_EQ(failures.count(), 1);
    EXPECT_FALSE(failures.at(0).at(0).toString().isEmpty());
}

TEST(DatasetGrid, ColumnWidths)
{
    MemoryDataset ds;
    fill(ds, 2);
    DatasetGrid grid;
    grid.setDataset(&ds);
    // SirkaPoliVychozi gives every column 60 px.
    grid.SirkaPoliVychozi();
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(grid.columnWidth(col), 60) << col;

    QFont font = grid.font();
    font.setPointSize(font.pointSize() + 3);
    grid.setFont(font); // the grid is its own window here
    grid.SirkaPoliPodleZahlavi();
    // The grid has no parent, so window() is the grid itself and the metrics use its enlarged
    // font.
    const QFontMetrics metrics(grid.window()->font());
    // A header-based width is the header text's advance plus 10 px.
    EXPECT_EQ(grid.columnWidth(0), metrics.horizontalAdvance(QStringLiteral("ID")) + 10);
    EXPECT_EQ(grid.columnWidth(1),
              metrics.horizontalAdvance(QStringLiteral("NAZEV_VELMI_DLOUHEHO_SLOUPCE")) + 10);
    EXPECT_GT(grid.columnWidth(1), 60);
    EXPECT_LT(grid.columnWidth(0), 60);

    // Calling SirkaPoliVychozi again brings the widened column back to 60 px.
    grid.SirkaPoliVychozi();
    EXPECT_EQ(grid.columnWidth(1), 60);
}

TEST(DatasetGrid, MeasuresWithTheWindowsFontNotTheGrids)
{
    MemoryDataset ds;
    fill(ds, 1);
    QWidget window;
    QFont big = window.font();
    big.setPointSize(big.pointSize() + 6);
    window.setFont(big);
    // The window owns the grid and deletes it. The grid's 6-point font must not affect the
    // measurement.
    auto *grid = new DatasetGrid(&window);
    QFont small = big;
    small.setPointSize(6);
    grid->setFont(small);
    grid->setDataset(&ds);
    grid->SirkaPoliPodleZahlavi();
    EXPECT_EQ(grid->columnWidth(2), QFontMetrics(big).horizontalAdvance(QStringLiteral("CENA")) + 10);
}

TEST(DatasetGrid, CurrentRowFollowsTheDatasetBothWays)
{
    MemoryDataset ds;
    fill(ds, 5);
    DatasetGrid grid;
    grid.setDataset(&ds);
    grid.resize(400, 200);
    grid.show();
    EXPECT_EQ(grid.currentIndex().row(), 4); // append left the dataset on its last record

    ds.first();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    ds.next();
    ds.next();
    EXPECT_EQ(grid.currentIndex().row(), 2);

    // Choosing a cell in the grid moves the dataset to that row and records the cell's column as
    // the selected one.
    grid.setCurrentIndex(grid.model()->index(3, 1));
    EXPECT_EQ(ds.currentRow(), 3);
    EXPECT_EQ(grid.selectedColumn(), 1);

    grid.setFocus();
    // Up moves the dataset from row 3 to row 2. The two Down presses take it to row 4, and recNo
    // counts from 1, so it reads 5.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(ds.currentRow(), 2);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(ds.recNo(), 5);

    // The column the user chose stays when the dataset moves.
    ds.first();
    EXPECT_EQ(grid.selectedColumn(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // A data change resets the model; the grid stays on the dataset's record.
    ds.last();
    // The edit is in row 1 while the current record is row 4. After the reset, both the grid and
    // the dataset must still be on row 4.
    ds.setText(1, 1, QStringLiteral("změna"));
    EXPECT_EQ(grid.currentIndex().row(), 4);
    EXPECT_EQ(ds.currentRow(), 4);
}

TEST(DatasetGrid, NoColumnBeforeAResult)
{
    DatasetGrid grid;
    EXPECT_EQ(grid.selectedColumn(), -1);
    // Both width calls must be callable before any dataset is attached.
    grid.SirkaPoliVychozi();
    grid.SirkaPoliPodleZahlavi();
    MemoryDataset ds;
    ds.open(threeFields());
    grid.setDataset(&ds);
    EXPECT_EQ(grid.selectedColumn(), -1);
    // Opening a dataset with no rows still selects no column, and the vertical header keeps a
    // fixed row height.
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}
} // namespace
