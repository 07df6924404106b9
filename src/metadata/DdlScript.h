#pragma once

#include "metadata/DatabaseMetadata.h"

#include <QString>

// The script that recreates the metadata in an empty database, for isql-fb -i (or any runner that
// knows SET TERM). It starts with SET SQL DIALECT and a comment naming the database and how to
// create the empty one (same page size and default character set); it never creates or connects
// a database itself. Character types always name their character set, so the target's default
// does not change them. Order: collations, domains, generators (current value as a comment),
// exceptions, external functions (UDF), tables with primary and unique keys, foreign keys, checks,
// indexes; package headers and empty bodies of the routines called before their definition; views
// (after the views they select from); procedures and functions (after those they call); package
// bodies; then what names views or routines (domain and table checks, computed columns, expression
// indexes); triggers; roles and grants; comments. Lines end with "\n".
QString databaseDdl(const DatabaseMetadata &meta);

// The DDL of one object as the browser shows it, complete in itself: a table with its keys,
// checks, indexes and grants; a view, procedure or trigger with its source (PSQL between SET TERM);
// a domain with its check; a generator with its current value as a comment; an exception. Comments
// (descriptions) of the object follow. Empty when the metadata has no such object.
QString objectDdl(const DatabaseMetadata &meta, MetadataObjectKind kind, const QString &name);
