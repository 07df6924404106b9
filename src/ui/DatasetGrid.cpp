/*
 * A table view over its own DatasetModel that keeps the grid's current cell and the dataset's
 * current row in step both ways. followDataset moves the cell when the dataset moves, and
 * currentCellChanged moves the dataset when the user moves the cell. m_following stops each from
 * echoing the other. m_column remembers the last column, so a move driven by the dataset stays in
 * it. The model maps view rows to dataset rows through datasetRow, and recordLeft and selectedRows
 * report those dataset rows.
 */
#include "ui/DatasetGrid.h"

#include <QAbstractButton>

#include "database/Dataset.h"
#include "ui/DatasetModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <QSignalBlocker>

DatasetGrid::DatasetGrid(QWidget *parent) : QTableView(parent), m_model(new DatasetModel(this))
{
    // Before the selection model hears of it: a large selection would be carried through a sort
    // row by row, so a sort keeps only the current cell.
    connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        // The check covers a layout change while the view has no selection model.
        if (selectionModel())
            selectionModel()->clearSelection();
    });
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // The corner button between the headers shows no caption; screen readers still list it.
    for (QAbstractButton *corner : findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        corner->setAccessibleName(QStringLiteral("Roh mřížky"));
    // Uniform rows keep a million-record result scrolling without measuring anything.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setMinimumWidth(12);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(60);
    // With sorting on, clicks go ascending, descending and back to the fetch order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setSortIndicatorClearable(true);

    connect(m_model, &DatasetModel::currentRowChanged, this, &DatasetGrid::followDataset);
    connect(m_model, &DatasetModel::sortChanged, this, [this](int column, Qt::SortOrder order) {
        // Blocked so that showing the model's own sort emits no sortIndicatorChanged. The viewport
        // update repaints the indicator.
        const QSignalBlocker quiet(horizontalHeader());
        horizontalHeader()->setSortIndicator(column, order);
        horizontalHeader()->viewport()->update();
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &DatasetGrid::currentCellChanged);
}

void DatasetGrid::setDataset(Dataset *dataset)
{
    m_model->setDataset(dataset);
}

Dataset *DatasetGrid::dataset() const
{
    return m_model->dataset();
}

void DatasetGrid::followDataset(int row)
{
    // The dataset move that currentCellChanged makes is not followed back.
    if (m_following)
        return;
    const int columns = m_model->columnCount();
    if (row < 0 || row >= m_model->rowCount() || columns == 0)
        return;
    // Keeps the last column used, clamped: m_column 7 in a 5-column result gives column 4.
    const QModelIndex target = m_model->index(row, qBound(0, m_column, columns - 1));
    if (currentIndex() == target)
        return;
    // The guard makes currentCellChanged skip moveTo for the currentChanged that setCurrentIndex
    // triggers.
    m_following = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
    m_following = false;
}

void DatasetGrid::currentCellChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (!current.isValid())
        return;
    // The column is recorded even while following, so the next dataset move keeps it.
    m_column = current.column();
    // Placed before the guard, so it fires for row changes made by either side. It carries the
    // previous row's dataset row.
    if (previous.isValid() && previous.row() != current.row())
        emit recordLeft(m_model->datasetRow(previous.row()));
    if (m_following)
        return;
    Dataset *ds = m_model->dataset();
    const int row = m_model->datasetRow(current.row());
    // The guard keeps followDataset from acting on the currentRowChanged that this moveTo may
    // raise.
    if (ds && row != ds->currentRow()) {
        m_following = true;
        ds->moveTo(row);
        m_following = false;
    }
}

void DatasetGrid::SirkaPoliVychozi()
{
    for (int col = 0; col < m_model->columnCount(); ++col)
        setColumnWidth(col, 60);
}

void DatasetGrid::SirkaPoliPodleZahlavi()
{
    const QFontMetrics metrics = window()->fontMetrics();
    for (int col = 0; col < m_model->columnCount(); ++col) {
        const QString caption = m_model->headerData(col, Qt::Horizontal).toString();
        // Each column gets its caption's width in the window's font plus 10 pixels.
        setColumnWidth(col, metrics.horizontalAdvance(caption) + 10);
    }
}

int DatasetGrid::selectedColumn() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

QVector<int> DatasetGrid::selectedRows() const
{
    // By ranges: a selection of whole columns over a million records lists no cells.
    QVector<int> rows;
    QSet<int> seen;
    const QItemSelection selection = selectionModel() ? selectionModel()->selection() : QItemSelection();
    for (const QItemSelectionRange &range : selection) {
        // Walks ranges clipped to the model's rows. seen drops rows from overlapping ranges: view
        // rows 2–4 and 3–5 give 2, 3, 4, 5 once each, as dataset rows in order of first
        // appearance.
        for (int r = qMax(0, range.top()); r <= range.bottom() && r < m_model->rowCount(); ++r) {
            const int row = m_model->datasetRow(r);
            if (!seen.contains(row)) {
                seen.insert(row);
                rows << row;
            }
        }
    }
    // With no selection the current row alone is used. With neither, the list is empty.
    if (rows.isEmpty() && currentIndex().isValid())
        rows << m_model->datasetRow(currentIndex().row());
    return rows;
}

void DatasetGrid::keyPressEvent(QKeyEvent *event)
{
    // Applies only while no cell is being edited, a row is marked and no modifier key is held;
    // every other case goes to QTableView.
    if (state() != QAbstractItemView::EditingState && m_model->markedRow() >= 0 &&
        event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Escape) {
            emit revertRequested();
            event->accept();
            return;
        }
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Enter saves only from the last column; elsewhere it falls through to QTableView.
        if (enter && currentIndex().isValid() && currentIndex().column() == m_model->columnCount() - 1) {
            emit saveRequested();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}
