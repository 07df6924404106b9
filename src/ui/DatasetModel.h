#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "database/Dataset.h"

// Table model over a dataset: cells are read from the dataset on demand, nothing is copied.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // A longer value shows this many characters and an ellipsis in its cell.
    static constexpr int kMaxShownChars = 4000;

    explicit DatasetModel(QObject *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The dataset's current record moved (-1 when there is none).
    void currentRowChanged(int row);
    // A value typed into a cell was refused by the dataset.
    void editFailed(const QString &message);

private:
    void datasetChanged();
    void datasetMoved();
    void datasetGrew(int first, int last);

    QPointer<Dataset> m_dataset;
    bool m_editable = false;
    bool m_storing = false;
    int m_indicatorRow = -1;
    int m_rows = 0; // the rows the view has been told of
};
