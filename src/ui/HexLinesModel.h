#pragma once

#include <QAbstractListModel>
#include <QByteArray>

// The lines of a value's hexadecimal dump as a list, each formatted only when a view asks for it,
// so a value of a hundred megabytes opens at once.
class HexLinesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit HexLinesModel(QObject *parent = nullptr);

    void setBytes(const QByteArray &bytes);
    const QByteArray &bytes() const { return m_bytes; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Lines formatted since the bytes were set (what the views asked for).
    qint64 formattedLines() const { return m_formatted; }

private:
    QByteArray m_bytes;
    mutable qint64 m_formatted = 0;
};
