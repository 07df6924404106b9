#pragma once

#include <QString>

class QTreeWidget;

// Report-style read-only columns from "|"-separated captions and widths; a last width of 0
// fills the client width less the other columns and 20.
void NastavitSloupce(QTreeWidget *listView, const QString &captions, const QString &widths);

// Width available to the columns: inside the frame and beside an always-shown vertical scroll bar.
int SirkaKlientu(const QTreeWidget *listView);
