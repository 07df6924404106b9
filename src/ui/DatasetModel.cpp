#include "ui/DatasetModel.h"

#include "database/DatabaseError.h"

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(Dataset *dataset)
{
    beginResetModel();
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_rows = m_dataset ? m_dataset->recordCount() : 0;
    m_indicatorRow = m_dataset ? m_dataset->currentRow() : -1;
    if (m_dataset) {
        connect(m_dataset, &Dataset::dataChanged, this, &DatasetModel::datasetChanged);
        connect(m_dataset, &Dataset::currentChanged, this, &DatasetModel::datasetMoved);
        connect(m_dataset, &Dataset::rowsAppended, this, &DatasetModel::datasetGrew);
        connect(m_dataset, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_rows = 0;
            endResetModel();
        });
    }
    endResetModel();
    emit currentRowChanged(m_dataset ? m_dataset->currentRow() : -1);
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataset)
        return 0;
    return m_rows;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataset || !m_dataset->isActive())
        return 0;
    return m_dataset->fieldCount();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() || !m_dataset)
        return QVariant();
    const int row = index.row();
    const int col = index.column();
    if (role == Qt::DisplayRole) {
        // The view lays out the whole text on every paint: a value of megabytes would freeze the
        // window. The cell shows its beginning; editing, the listings and the viewer get all of it.
        const ColumnTable::Column &c = m_dataset->table().column(col);
        if (c.kind() == StorageKind::Bytes && !c.isNull(row) &&
            c.bytesAt(row).size() > size_t(kMaxShownChars)) {
            const std::string_view bytes = c.bytesAt(row);
            const QString start =
                QString::fromUtf8(bytes.data(), qsizetype(qMin(bytes.size(), size_t(kMaxShownChars) * 3)));
            if (start.size() > kMaxShownChars)
                return QString(start.left(kMaxShownChars) + QChar(0x2026));
        }
    }
    return m_dataset->text(row, col);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_dataset)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? m_dataset->field(section).name : QVariant();
    // The row indicator marks the current record, as the platform grid does.
    return section == m_indicatorRow ? QStringLiteral("\u25B8") : QString();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || !m_dataset)
        return false;
    m_storing = true;
    try {
        m_dataset->setText(index.row(), index.column(), value.toString());
    } catch (const Error &e) {
        m_storing = false;
        emit editFailed(e.message());
        return false;
    }
    m_storing = false;
    // One cell changed: the view keeps its current cell instead of being reset.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void DatasetModel::datasetChanged()
{
    if (m_storing)
        return;
    beginResetModel();
    m_rows = m_dataset ? m_dataset->recordCount() : 0;
    m_indicatorRow = m_dataset ? m_dataset->currentRow() : -1;
    endResetModel();
    emit currentRowChanged(m_indicatorRow);
}

void DatasetModel::datasetGrew(int first, int last)
{
    // The view learns of the new rows only; what it shows and where it stands stay.
    if (first != m_rows) {
        datasetChanged();
        return;
    }
    beginInsertRows(QModelIndex(), first, last);
    m_rows = last + 1;
    endInsertRows();
    if (m_indicatorRow < 0 && m_dataset && m_dataset->currentRow() >= 0)
        datasetMoved();
}

void DatasetModel::datasetMoved()
{
    const int row = m_dataset ? m_dataset->currentRow() : -1;
    // Only the two indicator cells change; a range over all rows would cost a pass per move.
    const int old = m_indicatorRow;
    m_indicatorRow = row;
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
    emit currentRowChanged(row);
}
