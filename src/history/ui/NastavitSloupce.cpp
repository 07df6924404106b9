/*
 * Sets up a QTreeWidget as a flat, read-only table whose captions and widths come from "|" lists.
 * SirkaKlientu gives the room the last column may fill.
 */
#include "history/ui/NastavitSloupce.h"

#include "history/RozdelitText.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

int SirkaKlientu(const QTreeWidget *listView)
{
    int sirka = listView->width() - 2 * listView->frameWidth();
    if (listView->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        sirka -= listView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, listView);
    return sirka;
}

void NastavitSloupce(QTreeWidget *listView, const QString &captions, const QString &widths)
{
    listView->setRootIsDecorated(false);
    listView->setItemsExpandable(false);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->header()->setSectionsClickable(false);
    listView->header()->setSectionsMovable(false);
    listView->header()->setStretchLastSection(false);

    QStringList kusy;
    RozdelitText(captions, kusy);
    listView->setColumnCount(kusy.size());
    listView->setHeaderLabels(kusy);

    RozdelitText(widths, kusy);
    int soucet = 0;
    // Widths beyond the number of captions are ignored, and columns without a width keep the one
    // they had.
    for (int i = 0; i < kusy.size() && i < listView->columnCount(); ++i) {
        const int sirka = TextNaCislo(kusy.at(i));
        if (i + 1 < kusy.size()) {
            listView->setColumnWidth(i, sirka);
            soucet += sirka;
        } else {
            // Example: widths "35|0" in a 300-pixel client area give column 0 a width of 35 and
            // column 1 a width of 300 - 35 - 20 = 245.
            listView->setColumnWidth(i, sirka == 0 ? SirkaKlientu(listView) - soucet - 20 : sirka);
        }
    }
}
