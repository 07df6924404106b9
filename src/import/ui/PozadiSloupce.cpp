/*
 * Delegate that draws cells the way the style does, always over the fixed colour m_barva.
 */
#include "import/ui/PozadiSloupce.h"

PozadiSloupce::PozadiSloupce(const QColor &barva, QObject *parent)
    : QStyledItemDelegate(parent), m_barva(barva)
{
}

void PozadiSloupce::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Assigned after the base call, so it overrides any background the model gives.
    option->backgroundBrush = m_barva;
}
