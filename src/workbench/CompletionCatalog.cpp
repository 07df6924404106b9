/*
 * Flattens the database metadata into the name lists the completer uses: tables, system tables,
 * procedures (selectable ones also listed apart) and functions, with one column list per name.
 * Relations, system relations and procedures share one columns map keyed by name. Relations and
 * procedures append to an existing entry of the same name, while a system relation replaces it.
 */
#include "workbench/CompletionCatalog.h"

#include "metadata/DatabaseMetadata.h"

CompletionCatalog CompletionCatalog::fromMetadata(const DatabaseMetadata &metadata)
{
    CompletionCatalog c;
    for (const RelationDef &r : metadata.relations) {
        c.tables << r.name;
        // operator[] creates the entry, so a table without columns still has an empty list under
        // its name.
        QStringList &columns = c.columns[r.name];
        for (const ColumnDef &col : r.columns)
            columns << col.name;
    }
    for (const SystemRelationDef &r : metadata.systemRelations) {
        c.systemTables << r.name;
        c.columns[r.name] = r.columns;
    }
    for (const ProcedureDef &p : metadata.procedures) {
        c.procedures << p.name;
        if (p.selectable)
            c.selectableProcedures << p.name;
        // A procedure's output parameters serve as its columns.
        QStringList &outputs = c.columns[p.name];
        for (const ParameterDef &out : p.outputs)
            outputs << out.name;
    }
    for (const FunctionDef &f : metadata.functions)
        c.functions << f.name;
    return c;
}
