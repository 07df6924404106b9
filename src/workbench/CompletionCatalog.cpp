#include "workbench/CompletionCatalog.h"

#include "database/Connection.h"
#include "database/Query.h"
#include "database/Transaction.h"

namespace {

// Runs a query of two or three text columns and hands over each record.
template <typename F> void eachRecord(Connection &connection, const QString &sql, F &&take)
{
    Query q(connection);
    q.setSql(sql);
    q.open();
    for (int row = 0; row < q.recordCount(); ++row)
        take(q, row);
    q.close();
}

} // namespace

CompletionCatalog CompletionCatalog::read(Connection &connection)
{
    const bool wasActive = connection.transaction().isActive();
    CompletionCatalog c;
    try {
        // One pass over the columns of every relation: a few thousand records on a large database.
        QString current;
        eachRecord(connection,
                   QStringLiteral("select trim(r.rdb$relation_name), coalesce(r.rdb$system_flag, 0), "
                                  "trim(f.rdb$field_name) "
                                  "from rdb$relations r left join rdb$relation_fields f "
                                  "on f.rdb$relation_name = r.rdb$relation_name "
                                  "order by r.rdb$relation_name, f.rdb$field_position"),
                   [&](const Query &q, int row) {
                       const QString name = q.text(row, 0);
                       if (name != current) {
                           current = name;
                           (q.text(row, 1) == QLatin1String("0") ? c.tables : c.systemTables) << name;
                       }
                       if (!q.isNull(row, 2))
                           c.columns[name] << q.text(row, 2);
                   });
        eachRecord(connection,
                   QStringLiteral("select trim(p.rdb$procedure_name), trim(pp.rdb$parameter_name) "
                                  "from rdb$procedures p left join rdb$procedure_parameters pp "
                                  "on pp.rdb$procedure_name = p.rdb$procedure_name and pp.rdb$package_name "
                                  "is not distinct from p.rdb$package_name and pp.rdb$parameter_type = 1 "
                                  "where p.rdb$package_name is null and coalesce(p.rdb$system_flag, 0) = 0 "
                                  "order by p.rdb$procedure_name, pp.rdb$parameter_number"),
                   [&](const Query &q, int row) {
                       const QString name = q.text(row, 0);
                       if (c.procedures.isEmpty() || c.procedures.last() != name)
                           c.procedures << name;
                       if (!q.isNull(row, 1))
                           c.columns[name] << q.text(row, 1);
                   });
        eachRecord(connection,
                   QStringLiteral("select trim(rdb$function_name) from rdb$functions "
                                  "where rdb$package_name is null and coalesce(rdb$system_flag, 0) = 0 "
                                  "order by 1"),
                   [&](const Query &q, int row) { c.functions << q.text(row, 0); });
        if (!wasActive)
            connection.transaction().commit();
    } catch (...) {
        if (!wasActive)
            connection.transaction().rollbackQuietly();
        throw;
    }
    return c;
}
