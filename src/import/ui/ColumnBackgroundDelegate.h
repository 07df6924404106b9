#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Paints the cells of one grid column on a fixed background colour.
class ColumnBackgroundDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ColumnBackgroundDelegate(const QColor &colour, QObject *parent = nullptr);

    QColor colour() const { return m_colour; }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QColor m_colour;
};
