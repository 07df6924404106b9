#pragma once

#include <QString>
#include <QStringList>

class QMenu;

// Brings the actions "Menu_Hist1".."Menu_Hist<high+1>" of the menu up to date with the history.
void ObnovitMenuHistorie(QMenu *HMenu_Historie, const QStringList &seznam, int high);

// Position of the first action whose object name equals name exactly, or -1.
int NajitPolozkuMenu(QMenu *parent, const QString &name);
