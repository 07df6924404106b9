#pragma once

#include <QString>
#include <QStringList>

namespace MetadataFixture {
// Statements (one each, no SET TERM) that build a database with every kind of object the DDL
// script covers: domains with NOT NULL, CHECK and collation, generators with values, an exception,
// tables with computed (also deferred), array, identity and domain-based columns, keys with own
// indexes and rules, checks (one naming a view), plain, descending, expression and inactive
// indexes, a view on a view and one on a procedure, mutually calling procedures, external and
// stored functions, packages, data, database and DDL triggers, a role, grants and comments.
QStringList richSchema();

// The compressed SQL script of the employee example of Debian's firebird3.0-examples, empty when the
// package is not installed.
QString employeeScript();
} // namespace MetadataFixture
