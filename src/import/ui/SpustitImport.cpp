/*
 * Runs the import window through prompts.execDialog. With no tables it only shows a message;
 * otherwise it closes the main query before the window opens.
 */
#include "import/ui/SpustitImport.h"

#include "database/Query.h"
#include "import/ui/Timport.h"
#include "ui/Prompts.h"
#include "ui/Zpravy.h"

void SpustitImport(Connection &spojeni, Query &hlavniDotaz, const QStringList &tabulky, Prompts &prompts,
                   QWidget *parent)
{
    if (tabulky.isEmpty()) {
        ZobrazitZpravu(prompts, QStringLiteral("Databáze neobsahuje žádnou tabulku pro import dat."), parent);
        return;
    }
    hlavniDotaz.close();
    Timport okno(spojeni, hlavniDotaz, tabulky, prompts, parent);
    prompts.execDialog(okno);
}
