/*
 * Runs the organizer dialog on the history and, only when it returns Ok, copies its rows back into
 * seznam.
 */
#include "UsporadaniHistorie.h"

#include "Historie.h"
#include "Prompts.h"
#include "Tusporadat_historii.h"

bool SpustitUsporadaniHistorie(Prompts &prompts, QWidget *parent, QStringList &seznam)
{
    Tusporadat_historii dialog(seznam, prompts, parent);
    if (prompts.execDialog(dialog) != Prompts::Ok)
        return false;
    PrevzitHistoriiZeSeznamu(dialog.radky(), seznam, kPosledniIndexHistorie);
    return true;
}
