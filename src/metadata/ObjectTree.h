#pragma once

#include "metadata/DatabaseMetadata.h"

#include <QString>
#include <QVector>

// The object browser's tree as plain data: one group per kind of object, always all seven, in
// the order tables, views, procedures, triggers, domains, generators, exceptions; objects by name.
struct ObjectTreeColumn
{
    QString name;
    QString typeText;     // the true type (sqlTypeText), also for a column based on a domain
    QString domain;       // the user domain, or empty
    bool notNull = false; // NOT NULL of the column or of its domain
    bool computed = false;

    // "NAME TYPE", then " (DOMAIN)", " NOT NULL" and " COMPUTED" as they apply.
    QString label() const;
    // The same without the name.
    QString typeLabel() const;
};

struct ObjectTreeItem
{
    QString name;
    QVector<ObjectTreeColumn> columns; // tables and views
};

struct ObjectTreeGroup
{
    MetadataObjectKind kind = MetadataObjectKind::Table;
    QString title; // "Tabulky", "Pohledy", ...
    QVector<ObjectTreeItem> items;
};

QVector<ObjectTreeGroup> objectTree(const DatabaseMetadata &meta);

// The group title of a kind, as the tree shows it.
QString objectKindTitle(MetadataObjectKind kind);
