#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

struct DatabaseMetadata;

// The names the editor offers to complete, taken from a reading of the connected database's
// catalogue: names without trailing blanks, exactly as stored.
struct CompletionCatalog
{
    QStringList tables;               // the user's tables and views
    QStringList systemTables;         // RDB$, MON$ and SEC$ relations
    QStringList procedures;           // not in packages
    QStringList selectableProcedures; // those of procedures that SELECT … FROM can read
    QStringList functions;            // the user's stored and external functions, not in packages
    // The columns of every relation, and the outputs of every procedure, in their order.
    QHash<QString, QStringList> columns;

    bool isEmpty() const { return tables.isEmpty() && systemTables.isEmpty() && procedures.isEmpty(); }

    static CompletionCatalog fromMetadata(const DatabaseMetadata &metadata);
};
