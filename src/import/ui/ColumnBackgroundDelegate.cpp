/*
 * Delegate that keeps the style's own cell drawing but puts every cell it paints on one fixed
 * background.
 */
#include "import/ui/ColumnBackgroundDelegate.h"

ColumnBackgroundDelegate::ColumnBackgroundDelegate(const QColor &colour, QObject *parent)
    : QStyledItemDelegate(parent), m_colour(colour)
{
}

void ColumnBackgroundDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // This is set after the base call, which would otherwise take the background from the model.
    option->backgroundBrush = m_colour;
}
