#pragma once

#include <QStringList>

class Connection;
class Prompts;
class Query;
class QWidget;

// Akce_ImportExecute: opens the import window for the database's tables. The caller resets its
// record counter afterwards; the main query is left closed.
void SpustitImport(Connection &spojeni, Query &hlavniDotaz, const QStringList &tabulky, Prompts &prompts,
                   QWidget *parent);
