#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class Connection;

// The names the editor offers to complete, read from the catalogue of the connected database:
// names without trailing blanks, exactly as stored.
struct CompletionCatalog
{
    QStringList tables;       // the user's tables and views
    QStringList systemTables; // RDB$, MON$ and SEC$ relations
    QStringList procedures;   // not in packages
    QStringList functions;    // the user's stored and external functions, not in packages
    // The columns of every relation, and the outputs of every procedure, in their order.
    QHash<QString, QStringList> columns;

    bool isEmpty() const { return tables.isEmpty() && systemTables.isEmpty() && procedures.isEmpty(); }

    // Reads on the calling thread with the connection's transaction: committed afterwards when it
    // was not active before. Throws DatabaseError.
    static CompletionCatalog read(Connection &connection);
};
