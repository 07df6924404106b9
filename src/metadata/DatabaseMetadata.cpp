/*
 * Looks up metadata objects by exact name in the lists of DatabaseMetadata. Each typed accessor
 * forwards to one linear-search template and returns a pointer into its list, or null when no
 * entry matches.
 */
#include "metadata/DatabaseMetadata.h"

namespace {
// Returns the first item whose name equals name (QString comparison, so case counts). The pointer
// points into list, so it must not be kept past any change to that vector.
template <typename T> const T *findByName(const QVector<T> &list, const QString &name)
{
    for (const T &item : list) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}
} // namespace

const RelationDef *DatabaseMetadata::relation(const QString &name) const
{
    return findByName(relations, name);
}

const ProcedureDef *DatabaseMetadata::procedure(const QString &name) const
{
    return findByName(procedures, name);
}

const FunctionDef *DatabaseMetadata::function(const QString &name) const
{
    return findByName(functions, name);
}

const DomainDef *DatabaseMetadata::domain(const QString &name) const
{
    return findByName(domains, name);
}

const TriggerDef *DatabaseMetadata::trigger(const QString &name) const
{
    return findByName(triggers, name);
}

const GeneratorDef *DatabaseMetadata::generator(const QString &name) const
{
    return findByName(generators, name);
}

const ExceptionDef *DatabaseMetadata::exception(const QString &name) const
{
    return findByName(exceptions, name);
}
