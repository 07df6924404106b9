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
};

// Left to right, top to bottom.
const char *const kFocusOrder[] = {
    "TreeObjekty",
    "Tl_PripojitDatabazi",
    "Tl_OdpojitDatabazi",
    "CB_Tabulky",
    "Tl_VzorySQL",
    "Tl_SpustitSQL",
    "Tl_Zastavit",
    "PageControlSQL",
    "SynEdit1",
    "SynEdit2",
    "SynEdit3",
    "SynEdit4",
    "PageControlTAB",
    "Tl_NaZacatek",
    "Tl_Vzad",
    "Tl_Vpred",
    "Tl_NaKonec",
    "Tl_SirkaPoliMin",
    "Tl_SirkaPoliPodleZahlavi",
    "Tl_Export",
    "Tl_Tisk",
    "Tl_Vypis",
    "DBGrid1",
    "SynEdit_log",
    "SynEdit_tab",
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
    // The counter keeps its numbers readable beside its name.
    if (auto *counter = window->findChild<QLabel *>(QStringLiteral("La_Pocitadlo")))
        AccessibleLabel::install(counter);
    QWidget *previous = nullptr;
    for (const char *object : kFocusOrder) {
        QWidget *w = window->findChild<QWidget *>(QString::fromLatin1(object));
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}
