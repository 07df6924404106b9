#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "database/Dataset.h"

class RowSorter;

// Table model over a dataset: cells are read from the dataset on demand, nothing is copied. The
// view may show the rows sorted by a column (RowSorter, the locale's collation for text): the
// dataset and its current record stay in the fetch order; view rows map to dataset rows.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // A longer value shows this many characters and an ellipsis in its cell.
    static constexpr int kMaxShownChars = 4000;

    explicit DatasetModel(QObject *parent = nullptr);
    ~DatasetModel() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    // Editing decided outside the dataset (the result grid): which columns take typed values, the
    // header's note on each, and where a typed value goes (throws Error when it is refused).
    struct EditHooks
    {
        std::function<bool(int column)> columnEditable;
        // Changed by typing into the cell (a blob changes in its viewer); unset: as columnEditable.
        std::function<bool(int column)> typedInCell;
        std::function<QString(int column)> columnNote;
        std::function<void(int row, int column, const QString &text)> setText;
    };
    void setEditHooks(EditHooks hooks);
    // The dataset row with changes not yet written (-1: none): marked in its header and colour.
    void setMarkedRow(int datasetRow);
    int markedRow() const { return m_markedRow; }
    // The header's columns were judged again (a new result, its editing known).
    void refreshHeader();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Sorts the rows the view shows by one column; column -1 brings back the fetch order. Rows that
    // arrive later take their places; a new result shows its fetch order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    // The dataset row shown in a view row, and the view row of a dataset row.
    int datasetRow(int viewRow) const
    {
        return size_t(viewRow) < m_order.size() ? m_order[size_t(viewRow)] : viewRow;
    }
    int viewRow(int datasetRow) const
    {
        return size_t(datasetRow) < m_position.size() ? m_position[size_t(datasetRow)] : datasetRow;
    }
    // The dataset rows in the view's order; empty while it shows the fetch order.
    const std::vector<int> &rowOrder() const { return m_order; }

signals:
    // The view row of the dataset's current record (-1 when there is none).
    void currentRowChanged(int row);
    // The sort changed, also when a new result brought back the fetch order (column -1).
    void sortChanged(int column, Qt::SortOrder order);
    // A value typed into a cell was refused by the dataset.
    void editFailed(const QString &message);

private:
    void datasetChanged();
    void datasetMoved();
    void datasetGrew(int first, int last);
    void datasetRowChanged(int row);
    // Applies a new order within a layout change, moving the view's persistent indexes along.
    void reorder(const std::function<void()> &change);
    void updatePositions();

    QPointer<Dataset> m_dataset;
    bool m_editable = false;
    EditHooks m_hooks;
    int m_markedRow = -1;
    bool m_storing = false;
    int m_indicatorRow = -1;
    int m_rows = 0; // the rows the view has been told of
    std::unique_ptr<RowSorter> m_sorter;
    QString m_sortedField;       // the sorted column's name, so a new result drops the sort
    std::vector<int> m_order;    // view row -> dataset row, empty in the fetch order
    std::vector<int> m_position; // dataset row -> view row
};
