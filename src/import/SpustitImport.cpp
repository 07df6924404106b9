/*
 * Opens the import window over the database's tables, or only shows a message when there are none;
 * the main query is closed first.
 */
#include "SpustitImport.h"

#include "Prompts.h"
#include "Query.h"
#include "Timport.h"
#include "Zpravy.h"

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
