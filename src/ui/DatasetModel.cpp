/*
 * Presents a dataset to Qt views as a table whose cells are read from the dataset only when asked.
 * The dataset's signals drive full resets, row inserts, single-row refreshes and moves of the
 * indicator, and m_rows holds how many rows the view has been told of, so that new rows can arrive
 * as an insert. While a RowSorter is set, m_order and m_position translate between view rows and
 * dataset rows, and every lookup goes through datasetRow and viewRow. Typed values go either to
 * the setText hook or straight into the dataset.
 */
#include "ui/DatasetModel.h"

#include "database/BinaryValue.h"
#include "database/DatabaseError.h"
#include "database/RowSorter.h"

#include <QBrush>
#include <QColor>

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

DatasetModel::~DatasetModel() = default;

void DatasetModel::setDataset(Dataset *dataset)
{
    beginResetModel();
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    // This is read before the reset so that sortChanged(-1) is emitted only when a sort was really
    // dropped.
    const bool sorted = m_sorter != nullptr;
    m_sorter.reset();
    m_order.clear();
    m_position.clear();
    m_rows = m_dataset ? m_dataset->recordCount() : 0;
    m_indicatorRow = m_dataset ? m_dataset->currentRow() : -1;
    if (m_dataset) {
        connect(m_dataset, &Dataset::dataChanged, this, &DatasetModel::datasetChanged);
        connect(m_dataset, &Dataset::currentChanged, this, &DatasetModel::datasetMoved);
        connect(m_dataset, &Dataset::rowsAppended, this, &DatasetModel::datasetGrew);
        connect(m_dataset, &Dataset::rowChanged, this, &DatasetModel::datasetRowChanged);
        // The QPointer already reads null once the dataset is deleted. This reset tells the view,
        // and clearing the sort maps stops translations into rows that are gone.
        connect(m_dataset, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_rows = 0;
            m_sorter.reset();
            m_order.clear();
            m_position.clear();
            endResetModel();
        });
    }
    endResetModel();
    if (sorted)
        emit sortChanged(-1, Qt::AscendingOrder);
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
    // A dataset that is not active shows no columns, even while rows are still counted.
    if (parent.isValid() || !m_dataset || !m_dataset->isActive())
        return 0;
    return m_dataset->fieldCount();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset)
        return QVariant();
    // Every role reads the dataset row behind the view row, so a sorted view shows the right
    // record.
    const int row = datasetRow(index.row());
    const int col = index.column();
    if (role == Qt::BackgroundRole)
        return row == m_markedRow && row >= 0 ? QVariant(QBrush(QColor(255, 243, 191))) : QVariant();
    if (role == Qt::ToolTipRole) {
        // A binary value says what it is; its cell keeps the text every listing shows.
        if (!isBinaryType(m_dataset->field(col).type) || m_dataset->isNull(row, col))
            return QVariant();
        const std::string_view bytes = m_dataset->table().column(col).bytesAt(row);
        return BinaryValue::describe(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (role == Qt::DisplayRole) {
        // The view lays out the whole text on every paint: a value of megabytes would freeze the
        // window. The cell shows its beginning; editing, the listings and the viewer get all of it.
        const ColumnTable::Column &c = m_dataset->table().column(col);
        if (c.kind() == StorageKind::Bytes && !c.isNull(row) &&
            c.bytesAt(row).size() > size_t(kMaxShownChars)) {
            const std::string_view bytes = c.bytesAt(row);
            // At most 12000 bytes are decoded, enough for 4000 characters of up to three bytes
            // each. The text is cut to 4000 characters and an ellipsis only when the decoded start
            // is longer than that. Otherwise the full text below is returned.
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
    if (!m_dataset)
        return QVariant();
    // The header hooks apply only to existing horizontal sections, and only when a columnNote hook
    // is set.
    if (orientation == Qt::Horizontal && m_hooks.columnNote && section >= 0 && section < columnCount()) {
        if (role == Qt::ToolTipRole)
            return m_hooks.columnNote(section);
        // A column that cannot be changed is greyed in an otherwise editable result.
        if (role == Qt::ForegroundRole && m_hooks.columnEditable && !m_hooks.columnEditable(section)) {
            // Grey is used only when some other column is editable. A result with no editable
            // column keeps all its headers in normal colour.
            for (int c = 0; c < columnCount(); ++c)
                if (m_hooks.columnEditable(c))
                    return QBrush(QColor(128, 128, 128));
        }
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? m_dataset->field(section).name : QVariant();
    // The row indicator marks the current record, as the platform grid does; a record with
    // changes not yet written shows a pencil.
    if (m_markedRow >= 0 && section == viewRow(m_markedRow))
        return QStringLiteral("\u270E");
    return section == m_indicatorRow ? QStringLiteral("\u25B8") : QString();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A set typedInCell decides, otherwise columnEditable does. m_editable alone makes every cell
    // editable.
    const auto &typed = m_hooks.typedInCell ? m_hooks.typedInCell : m_hooks.columnEditable;
    if (index.isValid() && (m_editable || (typed && typed(index.column()))))
        f |= Qt::ItemIsEditable;
    return f;
}

void DatasetModel::setEditHooks(EditHooks hooks)
{
    m_hooks = std::move(hooks);
    // The hooks decide notes and greying, so the horizontal header is repainted.
    refreshHeader();
}

void DatasetModel::refreshHeader()
{
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void DatasetModel::setMarkedRow(int datasetRow)
{
    if (datasetRow == m_markedRow)
        return;
    const int old = m_markedRow;
    m_markedRow = datasetRow;
    // Both the old and the new row repaint their header and background. Rows the view doesn't know
    // of, including -1, are skipped.
    for (int row : {old, datasetRow}) {
        if (row < 0 || row >= m_rows)
            continue;
        const int view = viewRow(row);
        emit headerDataChanged(Qt::Vertical, view, view);
        // qMax keeps the range valid when there are no columns.
        emit dataChanged(index(view, 0), index(view, qMax(0, columnCount() - 1)), {Qt::BackgroundRole});
    }
}

void DatasetModel::datasetRowChanged(int row)
{
    // A row beyond m_rows isn't in the view yet, and datasetGrew announces it.
    if (row < 0 || row >= m_rows)
        return;
    const int view = viewRow(row);
    emit dataChanged(index(view, 0), index(view, qMax(0, columnCount() - 1)));
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_dataset)
        return false;
    // When the model itself isn't editable, the hook takes the value and true is returned at once.
    // The hook's Error becomes editFailed.
    if (!m_editable && m_hooks.setText) {
        // The value goes its own way (and comes back through rowChanged).
        try {
            m_hooks.setText(datasetRow(index.row()), index.column(), value.toString());
        } catch (const Error &e) {
            emit editFailed(e.message());
            return false;
        }
        return true;
    }
    if (!m_editable)
        return false;
    // If the dataset reports this store through dataChanged, datasetChanged ignores it, so one
    // edited cell doesn't reset the whole view.
    m_storing = true;
    try {
        m_dataset->setText(datasetRow(index.row()), index.column(), value.toString());
    } catch (const Error &e) {
        // The flag is cleared on both paths, or later changes of the dataset would be ignored.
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
    // The same result keeps its sort (the controls are told of a change after every export); a
    // closed, new or smaller one shows its fetch order.
    bool dropped = false;
    if (m_sorter) {
        const int column = m_sorter->column();
        // The sort is kept only if the same index still holds a field of the same name and there
        // are no fewer rows than were sorted. A refetch giving 10 rows after 12 were sorted drops
        // it.
        const bool same = m_dataset && m_dataset->isActive() && column < m_dataset->fieldCount() &&
                          m_dataset->field(column).name == m_sortedField && m_rows >= int(m_order.size());
        if (same) {
            // Added rows are merged into the order before the maps are rebuilt.
            m_sorter->addRows(m_dataset->table());
            updatePositions();
        } else {
            m_sorter.reset();
            updatePositions();
            dropped = true;
        }
    }
    // The indicator is computed after the maps are rebuilt, so it is a view row of the new order.
    m_indicatorRow = m_dataset ? viewRow(m_dataset->currentRow()) : -1;
    endResetModel();
    if (dropped)
        emit sortChanged(-1, Qt::AscendingOrder);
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
    // Sorted, the new rows (shown last for a moment) move to their places.
    if (m_sorter) {
        // During the insert, the new rows lie past m_order, so datasetRow maps them to themselves
        // and they show last until reorder places them.
        reorder([this] { m_sorter->addRows(m_dataset->table()); });
        return;
    }
    // Unsorted, a dataset that gets its first current record with these rows also gets its
    // indicator.
    if (m_indicatorRow < 0 && m_dataset && m_dataset->currentRow() >= 0)
        datasetMoved();
}

int DatasetModel::sortColumn() const
{
    return m_sorter ? m_sorter->column() : -1;
}

Qt::SortOrder DatasetModel::sortOrder() const
{
    return m_sorter ? m_sorter->order() : Qt::AscendingOrder;
}

void DatasetModel::sort(int column, Qt::SortOrder order)
{
    // An invalid column, such as -1, clears the sort. With nothing sorted there is nothing to do.
    const bool valid = m_dataset && m_dataset->isActive() && column >= 0 && column < columnCount();
    if (!valid && !m_sorter)
        return;
    // The same column and order cause no layout change and no signal.
    if (valid && m_sorter && m_sorter->column() == column && m_sorter->order() == order)
        return;
    reorder([&] {
        if (valid) {
            m_sorter = std::make_unique<RowSorter>(m_dataset->table(), column, order);
            // The name lets datasetChanged tell whether a new result still has this column.
            m_sortedField = m_dataset->field(column).name;
        } else {
            m_sorter.reset();
        }
    });
    emit sortChanged(sortColumn(), sortOrder());
}

void DatasetModel::reorder(const std::function<void()> &change)
{
    // Persistent indexes (current cell, selection) are noted as dataset rows before the change and
    // mapped to their new view rows after it. That keeps the view on the same records.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rows;
    rows.reserve(size_t(before.size()));
    for (const QModelIndex &i : before)
        rows.push_back(datasetRow(i.row()));
    change();
    updatePositions();
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k)
        after << index(viewRow(rows[size_t(k)]), before[k].column());
    changePersistentIndexList(before, after);
    m_indicatorRow = m_dataset ? viewRow(m_dataset->currentRow()) : -1;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The indicator is announced after layoutChanged, once the view knows the new order.
    emit currentRowChanged(m_indicatorRow);
}

void DatasetModel::updatePositions()
{
    // With both maps empty, datasetRow and viewRow return their argument unchanged.
    if (!m_sorter) {
        m_order.clear();
        m_position.clear();
        return;
    }
    m_order = m_sorter->rows();
    m_position.assign(m_order.size(), 0);
    // m_position is the inverse of m_order: an order of {2,0,1} gives positions {1,2,0}.
    for (size_t i = 0; i < m_order.size(); ++i)
        m_position[size_t(m_order[i])] = int(i);
}

void DatasetModel::datasetMoved()
{
    // A current row of -1 casts to a huge size_t, so viewRow returns it unchanged as -1.
    const int row = m_dataset ? viewRow(m_dataset->currentRow()) : -1;
    // Only the two indicator cells change; a range over all rows would cost a pass per move.
    const int old = m_indicatorRow;
    m_indicatorRow = row;
    // The old indicator may lie beyond the rows after the dataset shrank, so it is checked before
    // the header repaint.
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
    emit currentRowChanged(row);
}
