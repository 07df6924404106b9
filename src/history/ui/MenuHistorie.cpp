/*
 * Keeps the history menu in step with the list. NajitPolozkuMenu finds each "Menu_Hist<i>" action
 * by object name, and ObnovitMenuHistorie relabels that action or hides it.
 */
#include "history/ui/MenuHistorie.h"

#include "history/Historie.h"

#include <QAction>
#include <QMenu>

int NajitPolozkuMenu(QMenu *parent, const QString &name)
{
    const QList<QAction *> polozky = parent->actions();
    for (int i = 0; i < polozky.size(); ++i) {
        if (polozky.at(i)->objectName() == name)
            return i;
    }
    return -1;
}

void ObnovitMenuHistorie(QMenu *HMenu_Historie, const QStringList &seznam, int high)
{
    // n counts only visible entries, so with slots 1 and 3 filled the menu shows "1. " and "2. ".
    int n = 1;
    for (int i = 0; i <= high; ++i) {
        const int pozice = NajitPolozkuMenu(HMenu_Historie, QStringLiteral("Menu_Hist%1").arg(i + 1));
        // A slot whose action is not in the menu is skipped and leaves n unchanged.
        if (pozice < 0)
            continue;
        QAction *polozka = HMenu_Historie->actions().at(pozice);
        const QString zaznam = i < seznam.size() ? seznam.at(i) : kVolnaPolozka;
        if (zaznam == kVolnaPolozka) {
            polozka->setText(kVolnaPolozka);
            polozka->setVisible(false);
        } else {
            // A path may contain "&"; it must show as written, not as an access key.
            QString cesta = zaznam;
            cesta.replace(QLatin1Char('&'), QLatin1String("&&"));
            polozka->setText(QString::number(n) + QLatin1String(". ") + cesta);
            polozka->setVisible(true);
            ++n;
        }
    }
}
