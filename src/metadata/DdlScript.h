#pragma once

#include "metadata/DatabaseMetadata.h"

#include <QString>

// The script that recreates the metadata in an empty database, for isql-fb -i (or any runner that
// knows SET TERM). It starts with SET SQL DIALECT and a comment naming the database and how to
// create the empty one (same page size and default character set); it never creates or connects
// a database itself. Order: domains, generators (current value as a comment), exceptions, tables
// with primary and unique keys, foreign keys, checks, indexes, headers of the procedures called
// before their definition, views, procedures, the checks, computed columns and domain checks that
// name views or procedures, triggers, roles and grants, comments. Lines end with "\n".
QString databaseDdl(const DatabaseMetadata &meta);

// The DDL of one object as the browser shows it, complete in itself: a table with its keys,
// checks, indexes and grants; a view, procedure or trigger with its source (PSQL between SET TERM);
// a domain with its check; a generator with its current value as a comment; an exception. Comments
// (descriptions) of the object follow. Empty when the metadata has no such object.
QString objectDdl(const DatabaseMetadata &meta, MetadataObjectKind kind, const QString &name);
