#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <vector>

class Dataset;
class DatasetGrid;
class Prompts;
class QAction;

// Sorting and copying added to a result grid. A click on a column header sorts the loaded records
// (DatasetModel::sort), a second click descending, a third brings back the fetch order; the
// context menu does the same for the current column, also from the keyboard. Ctrl+C
// copies the selected cells as tab-separated text with a line of column names; the context menu
// copies them also as CSV and as INSERT statements (CellCopy). Every selected row is copied with
// every selected column, rows in the grid's order.
class GridActions : public QObject
{
    Q_OBJECT

public:
    GridActions(DatasetGrid *grid, Prompts &prompts);

    QAction *copyAction() const { return m_copy; }
    QAction *copyCsvAction() const { return m_copyCsv; }
    QAction *copyInsertAction() const { return m_copyInsert; }
    QAction *sortAscendingAction() const { return m_sortAscending; }
    QAction *sortDescendingAction() const { return m_sortDescending; }
    QAction *fetchOrderAction() const { return m_fetchOrder; }

    // The dataset rows, in the grid's order, and the columns of the selected cells; the current
    // cell when nothing is selected.
    std::vector<int> selectedRows() const;
    QVector<int> selectedColumns() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using CellText = QString (*)(const Dataset &, const std::vector<int> &, const QVector<int> &);
    void copy(CellText cells);
    void sortCurrentColumn(Qt::SortOrder order);
    void updateActions();

    DatasetGrid *m_grid;
    Prompts &m_prompts;
    QAction *m_copy;
    QAction *m_copyCsv;
    QAction *m_copyInsert;
    QAction *m_sortAscending;
    QAction *m_sortDescending;
    QAction *m_fetchOrder;
};
