/*
 * Builds the grouped object list for the tree from DatabaseMetadata. objectTree walks a fixed
 * sequence of seven kinds and gives each group its title from objectKindTitle. Tables and views
 * get their columns through relationItem, the other kinds only their names through namesOf. Each
 * group is then sorted by name. ObjectTreeColumn renders a column's label from the fields that
 * relationItem fills.
 */
#include "metadata/ObjectTree.h"

#include <algorithm>

#include "metadata/MetadataText.h"

QString ObjectTreeColumn::label() const
{
    return name + QLatin1Char(' ') + typeLabel();
}

// Domain, NOT NULL and COMPUTED are appended in that order, each only when present, for example
// "INTEGER (D_ID) NOT NULL".
QString ObjectTreeColumn::typeLabel() const
{
    QString s = typeText;
    if (!domain.isEmpty())
        s += QStringLiteral(" (") + domain + QLatin1Char(')');
    if (notNull)
        s += QStringLiteral(" NOT NULL");
    if (computed)
        s += QStringLiteral(" COMPUTED");
    return s;
}

QString objectKindTitle(MetadataObjectKind kind)
{
    switch (kind) {
    case MetadataObjectKind::Table:
        return QStringLiteral("Tabulky");
    case MetadataObjectKind::View:
        return QStringLiteral("Pohledy");
    case MetadataObjectKind::Procedure:
        return QStringLiteral("Procedury");
    case MetadataObjectKind::Trigger:
        return QStringLiteral("Triggery");
    case MetadataObjectKind::Domain:
        return QStringLiteral("Domény");
    case MetadataObjectKind::Generator:
        return QStringLiteral("Generátory");
    case MetadataObjectKind::Exception:
        return QStringLiteral("Výjimky");
    }
    // Reached only for a value outside the listed enumerators, giving an empty title.
    return {};
}

namespace {
ObjectTreeItem relationItem(const RelationDef &r)
{
    ObjectTreeItem item{r.name, {}};
    for (const ColumnDef &c : r.columns)
        item.columns.append({c.name, sqlTypeText(c.type), c.domain, !c.isNullable(), c.isComputed()});
    return item;
}

// Works for any list whose elements have a name; the items get no columns.
template <typename T> QVector<ObjectTreeItem> namesOf(const QVector<T> &list)
{
    QVector<ObjectTreeItem> items;
    for (const T &x : list)
        items.append({x.name, {}});
    return items;
}
} // namespace

QVector<ObjectTreeGroup> objectTree(const DatabaseMetadata &meta)
{
    // The order of this array sets the order of the groups, and every kind gets a group even when
    // it has no items.
    const MetadataObjectKind kinds[] = {MetadataObjectKind::Table,     MetadataObjectKind::View,
                                        MetadataObjectKind::Procedure, MetadataObjectKind::Trigger,
                                        MetadataObjectKind::Domain,    MetadataObjectKind::Generator,
                                        MetadataObjectKind::Exception};
    QVector<ObjectTreeGroup> groups;
    for (const MetadataObjectKind kind : kinds) {
        ObjectTreeGroup g;
        g.kind = kind;
        g.title = objectKindTitle(kind);
        switch (kind) {
        case MetadataObjectKind::Table:
        case MetadataObjectKind::View:
            for (const RelationDef &r : meta.relations) {
                // Tables and views come from the same relations list: a relation goes to the view
                // group when isView is true and to the table group otherwise.
                if (r.isView() == (kind == MetadataObjectKind::View))
                    g.items.append(relationItem(r));
            }
            break;
        case MetadataObjectKind::Procedure:
            g.items = namesOf(meta.procedures);
            break;
        case MetadataObjectKind::Trigger:
            g.items = namesOf(meta.triggers);
            break;
        case MetadataObjectKind::Domain:
            g.items = namesOf(meta.domains);
            break;
        case MetadataObjectKind::Generator:
            g.items = namesOf(meta.generators);
            break;
        case MetadataObjectKind::Exception:
            g.items = namesOf(meta.exceptions);
            break;
        }
        // QString's operator< compares UTF-16 code units, so the order is case-sensitive and not
        // locale-aware; "Z" sorts before "a".
        std::sort(g.items.begin(), g.items.end(),
                  [](const ObjectTreeItem &a, const ObjectTreeItem &b) { return a.name < b.name; });
        groups.append(g);
    }
    return groups;
}
