#include "app/AccessibleNames.h"

#include <QLabel>
#include <QWidget>

#include "ui/AccessibleLabel.h"

namespace {

struct Description
{
    const char *object;
    const char *name;
    const char *description;
};

const Description kDescriptions[] = {
    {"SynEdit1", "Editor SQL 1", "Příkazy SQL na záložce SQL 1; F9 spustí vybraný text, jinak celý obsah."},
    {"SynEdit2", "Editor SQL 2", "Příkazy SQL na záložce SQL 2; F9 spustí vybraný text, jinak celý obsah."},
    {"SynEdit3", "Editor SQL 3", "Příkazy SQL na záložce SQL 3; F9 spustí vybraný text, jinak celý obsah."},
    {"SynEdit4", "Editor SQL 4", "Příkazy SQL na záložce SQL 4; F9 spustí vybraný text, jinak celý obsah."},
    {"SynEdit_log", "Log", "Záznam připojení a spuštěných příkazů s časem, plánem a počty záznamů."},
    {"SynEdit_tab", "Tabulky", "Tabulky databáze a struktura jejich sloupců."},
    {"DBGrid1", "Výsledek dotazu",
     "Záznamy výsledku dotazu. Klepnutí na záhlaví sloupce řadí načtené záznamy, Ctrl+C zkopíruje vybrané "
     "buňky, místní nabídka je zkopíruje jako CSV nebo INSERT."},
    {"Tl_NaZacatek", "První záznam", "Přejít na první záznam výsledku."},
    {"Tl_Vzad", "Předchozí záznam", "Přejít na předchozí záznam výsledku."},
    {"Tl_Vpred", "Další záznam", "Přejít na další záznam výsledku."},
    {"Tl_NaKonec", "Poslední záznam", "Přejít na poslední záznam výsledku."},
    {"La_Pocitadlo", "Počítadlo záznamů", "Pořadí aktuálního záznamu a počet načtených záznamů."},
    {"La_Soubor", "Připojená databáze", "Soubor nebo adresa databáze, ke které je okno připojeno."},
};

// The form creates its controls in the order of its layout, so the focus follows it; a control
// made later is put in its place. (Moving compound widgets such as the tab pages around would
// split Qt's focus chain.) The object browser's dock, made last, stands between the last control
// and the first, where a dock on the left belongs in the ring.
const char *const kPlaced[][2] = {
    {"Tl_SpustitSQL", "Tl_Zastavit"},
};

} // namespace

void describeMainWindow(QWidget *window)
{
    for (const Description &d : kDescriptions) {
        if (auto *w = window->findChild<QWidget *>(QString::fromLatin1(d.object))) {
            w->setAccessibleName(QString::fromUtf8(d.name));
            w->setAccessibleDescription(QString::fromUtf8(d.description));
        }
    }
    // The counter and the status text keep what they show readable beside their names.
    for (const char *label : {"La_Pocitadlo", "La_Soubor"}) {
        if (auto *shown = window->findChild<QLabel *>(QString::fromLatin1(label)))
            AccessibleLabel::install(shown);
    }
    for (const auto &pair : kPlaced) {
        QWidget *before = window->findChild<QWidget *>(QString::fromLatin1(pair[0]));
        QWidget *after = window->findChild<QWidget *>(QString::fromLatin1(pair[1]));
        if (before && after)
            QWidget::setTabOrder(before, after);
    }
}
