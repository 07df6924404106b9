#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Paints the cells of one grid column on a fixed background colour.
class PozadiSloupce : public QStyledItemDelegate
{
    Q_OBJECT

public:
    PozadiSloupce(const QColor &barva, QObject *parent = nullptr);

    QColor barva() const { return m_barva; }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QColor m_barva;
};
