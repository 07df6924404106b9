#include "database/MemoryDataset.h"
#include "support/TestSupport.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetModel.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace {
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
    model.setDataset(&ds);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    fill(ds, 3);
    EXPECT_GT(resets.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("CENA"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("2"));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("položka 3"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), ds.text(0, 2));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toString(), QStringLiteral("1234,5"));
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));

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
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("9")));
    model.setEditable(true);
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    QSignalSpy failures(&model, &DatasetModel::editFailed);
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("9")));
    EXPECT_EQ(ds.text(0, 0), QStringLiteral("9"));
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
    grid.SirkaPoliVychozi();
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(grid.columnWidth(col), 60) << col;

    QFont font = grid.font();
    font.setPointSize(font.pointSize() + 3);
    grid.setFont(font); // the grid is its own window here
    grid.SirkaPoliPodleZahlavi();
    const QFontMetrics metrics(grid.window()->font());
    EXPECT_EQ(grid.columnWidth(0), metrics.horizontalAdvance(QStringLiteral("ID")) + 10);
    EXPECT_EQ(grid.columnWidth(1),
              metrics.horizontalAdvance(QStringLiteral("NAZEV_VELMI_DLOUHEHO_SLOUPCE")) + 10);
    EXPECT_GT(grid.columnWidth(1), 60);
    EXPECT_LT(grid.columnWidth(0), 60);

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

    grid.setCurrentIndex(grid.model()->index(3, 1));
    EXPECT_EQ(ds.currentRow(), 3);
    EXPECT_EQ(grid.selectedColumn(), 1);

    grid.setFocus();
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
    ds.setText(1, 1, QStringLiteral("změna"));
    EXPECT_EQ(grid.currentIndex().row(), 4);
    EXPECT_EQ(ds.currentRow(), 4);
}

TEST(DatasetGrid, NoColumnBeforeAResult)
{
    DatasetGrid grid;
    EXPECT_EQ(grid.selectedColumn(), -1);
    grid.SirkaPoliVychozi();
    grid.SirkaPoliPodleZahlavi();
    MemoryDataset ds;
    ds.open(threeFields());
    grid.setDataset(&ds);
    EXPECT_EQ(grid.selectedColumn(), -1);
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

// A dataset that receives rows as a fetch hands them over.
class GrowingDataset : public MemoryDataset
{
public:
    void appendChunk(const QList<Value> &ids)
    {
        ColumnTable rows(fieldDefs());
        for (const Value &v : ids) {
            if (v.isNull())
                rows.column(0).appendNull();
            else
                rows.column(0).appendInt(v.i);
            rows.commitRow();
        }
        appendRows(std::move(rows));
    }
};

QVector<FieldDef> idAndName()
{
    FieldDef id;
    id.name = QStringLiteral("ID");
    id.type = FieldType::ftInteger;
    FieldDef name;
    name.name = QStringLiteral("NAZEV");
    name.type = FieldType::ftString;
    name.size = 40;
    return {id, name};
}

// ID 1, 2, ... beside each name; an empty name is null.
void fillNames(MemoryDataset &ds, const QStringList &names)
{
    ds.open(idAndName());
    for (int i = 0; i < names.size(); ++i) {
        const int row = ds.append();
        ds.setValue(row, 0, Value::fromInt(i + 1));
        ds.setValue(row, 1, names[i].isEmpty() ? Value::null() : Value::fromText(names[i]));
    }
}

QStringList shown(const QAbstractItemModel &model, int column)
{
    QStringList list;
    for (int r = 0; r < model.rowCount(); ++r)
        list << model.data(model.index(r, column)).toString();
    return list;
}

// Czech collation for the texts of a test, the previous default locale afterwards.
class CzechLocale
{
public:
    CzechLocale() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }
    ~CzechLocale() { QLocale::setDefault(m_before); }

private:
    QLocale m_before;
};

void clickHeader(DatasetGrid &grid, int section)
{
    QHeaderView *header = grid.horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

TEST(DatasetGrid, HeaderClicksSortAscendingDescendingThenFetchOrder)
{
    const CzechLocale czech;
    MemoryDataset ds;
    fillNames(ds, {"hrách", "Cukr", "", "čaj", "chléb", "Cukr"});
    DatasetGrid grid;
    grid.setDataset(&ds);
    grid.setSortingEnabled(true);
    grid.resize(400, 300);
    grid.show();
    const QAbstractItemModel &model = *grid.model();
    QHeaderView *header = grid.horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), -1);

    clickHeader(grid, 1);
    EXPECT_EQ(shown(model, 1), (QStringList{"", "Cukr", "Cukr", "čaj", "hrách", "chléb"}));
    EXPECT_EQ(shown(model, 0), (QStringList{"3", "2", "6", "4", "1", "5"}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    clickHeader(grid, 1);
    EXPECT_EQ(shown(model, 0), (QStringList{"5", "1", "4", "2", "6", "3"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    clickHeader(grid, 1);
    EXPECT_EQ(shown(model, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    EXPECT_TRUE(grid.datasetModel()->rowOrder().empty());

    // Another column starts ascending again.
    clickHeader(grid, 1);
    clickHeader(grid, 0);
    EXPECT_EQ(shown(model, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(grid.datasetModel()->sortColumn(), 0);
    EXPECT_EQ(grid.datasetModel()->sortOrder(), Qt::AscendingOrder);
}

TEST(DatasetGrid, SortedViewLeavesTheDatasetAndItsCurrentRecordInFetchOrder)
{
    MemoryDataset ds;
    ds.open(idAndName());
    for (const int id : {30, 10, 20}) {
        const int row = ds.append();
        ds.setValue(row, 0, Value::fromInt(id));
    }
    DatasetGrid grid;
    grid.setDataset(&ds);
    grid.setSortingEnabled(true);
    grid.resize(400, 300);
    grid.show();
    const DatasetModel &model = *grid.datasetModel();
    grid.sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(shown(model, 0), (QStringList{"30", "20", "10"}));
    EXPECT_EQ(model.rowOrder(), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(ds.text(1, 0), QStringLiteral("10"));

    // Navigation walks the fetch order; the grid finds the record where the sort put it.
    ds.first();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    ds.next();
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("\u25B8"));
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), QString());

    // A row chosen in the grid makes its record current.
    grid.setCurrentIndex(model.index(1, 0));
    EXPECT_EQ(ds.currentRow(), 2);
    EXPECT_EQ(ds.recNo(), 3);

    // Controls told of a change after an export keep the sort; edits go to the shown record.
    ds.disableControls();
    ds.enableControls();
    EXPECT_EQ(model.sortColumn(), 0);
    EXPECT_EQ(shown(model, 0), (QStringList{"30", "20", "10"}));
    DatasetModel &editable = *grid.datasetModel();
    editable.setEditable(true);
    EXPECT_TRUE(editable.setData(editable.index(2, 1), QStringLiteral("deset")));
    EXPECT_EQ(ds.text(1, 1), QStringLiteral("deset"));
}

TEST(DatasetGrid, RowsArrivingWhileSortedTakeTheirPlaces)
{
    GrowingDataset ds;
    FieldDef id;
    id.name = QStringLiteral("ID");
    id.type = FieldType::ftInteger;
    ds.open({id});
    ds.appendChunk({Value::fromInt(5), Value::fromInt(1), Value::null()});
    DatasetGrid grid;
    grid.setDataset(&ds);
    grid.resize(400, 300);
    grid.show();
    grid.sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(shown(*grid.model(), 0), (QStringList{"", "1", "5"}));
    ds.appendChunk({Value::fromInt(4), Value::fromInt(0), Value::fromInt(5)});
    EXPECT_EQ(shown(*grid.model(), 0), (QStringList{"", "0", "1", "4", "5", "5"}));
    EXPECT_EQ(grid.datasetModel()->rowOrder(), (std::vector<int>{2, 4, 1, 3, 0, 5}));
    EXPECT_EQ(ds.text(3, 0), QStringLiteral("4"));
}

TEST(DatasetGrid, ANewResultShowsItsFetchOrder)
{
    MemoryDataset ds;
    fillNames(ds, {"b", "a"});
    DatasetGrid grid;
    grid.setDataset(&ds);
    grid.setSortingEnabled(true);
    grid.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(shown(*grid.model(), 0), (QStringList{"2", "1"}));

    ds.close();
    EXPECT_EQ(grid.datasetModel()->sortColumn(), -1);
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), -1);
    fillNames(ds, {"d", "c", "e"});
    EXPECT_EQ(shown(*grid.model(), 1), (QStringList{"d", "c", "e"}));

    // Sorting is the window's choice: a grid without it ignores header clicks.
    DatasetGrid plain;
    plain.setDataset(&ds);
    plain.resize(400, 300);
    plain.show();
    clickHeader(plain, 1);
    EXPECT_EQ(shown(*plain.model(), 1), (QStringList{"d", "c", "e"}));
}
} // namespace
