/*
 * Runs the organizer dialog modally through Prompts and, only when it returns Ok, passes the
 * dialog's rows to PrevzitHistoriiZeSeznamu to update seznam.
 */
#include "history/ui/UsporadaniHistorie.h"

#include "history/Historie.h"
#include "history/ui/Tusporadat_historii.h"
#include "ui/Prompts.h"

bool SpustitUsporadaniHistorie(Prompts &prompts, QWidget *parent, QStringList &seznam)
{
    Tusporadat_historii dialog(seznam, prompts, parent);
    if (prompts.execDialog(dialog) != Prompts::Ok)
        return false;
    PrevzitHistoriiZeSeznamu(dialog.radky(), seznam, kPosledniIndexHistorie);
    return true;
}
