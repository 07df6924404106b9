/*
 * Lists a byte array as the lines of a hex dump, one row per line, formatting a line only when a
 * view asks for it.
 */
#include "ui/HexLinesModel.h"

#include "database/BinaryValue.h"

HexLinesModel::HexLinesModel(QObject *parent) : QAbstractListModel(parent) {}

void HexLinesModel::setBytes(const QByteArray &bytes)
{
    beginResetModel();
    m_bytes = bytes;
    m_formatted = 0;
    endResetModel();
}

int HexLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(BinaryValue::hexLineCount(m_bytes.size()));
}

QVariant HexLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QVariant();
    // Counts every request since setBytes reset it, and is mutable because data is const.
    ++m_formatted;
    return BinaryValue::hexLine(m_bytes, index.row());
}
