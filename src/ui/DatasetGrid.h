#pragma once

#include <QTableView>

class Dataset;
class DatasetModel;

// The result grid: shows a dataset and follows its current record both ways. With sorting enabled
// (QTableView::setSortingEnabled) a click on a column header sorts the rows it shows, a second
// click sorts them descending and a third brings back the fetch order; the dataset keeps its order.
class DatasetGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DatasetGrid(QWidget *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const;
    DatasetModel *datasetModel() const { return m_model; }

    // Every column 60 pixels wide.
    void SirkaPoliVychozi();
    // Every column as wide as its header text in the window's font, plus 10 pixels.
    void SirkaPoliPodleZahlavi();
    // Index of the current column, -1 when none.
    int selectedColumn() const;
    // The dataset rows of the selected cells, each once (the current one when nothing is selected).
    QVector<int> selectedRows() const;

signals:
    // The current cell moved from one record to another (dataset rows).
    void recordLeft(int datasetRow);
    // With a record marked as changed and no cell being edited: Esc takes its changes back, Enter
    // on the last column writes it.
    void revertRequested();
    void saveRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void followDataset(int row);
    void currentCellChanged(const QModelIndex &current, const QModelIndex &previous);

    DatasetModel *m_model;
    int m_column = 0;
    bool m_following = false;
};
