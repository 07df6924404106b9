#pragma once

#include "metadata/DatabaseMetadata.h"

#include <QString>

// The name as SQL needs it: bare when it is a regular upper-case identifier and no reserved word,
// else in quotation marks with inner ones doubled ("Smíšená", "ORDER").
QString sqlName(const QString &name);

// A string literal: 'text', inner apostrophes doubled.
QString sqlString(const QString &text);

// The true type of a column, domain or parameter as it is declared: "NUMERIC(18,2)",
// "VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI", "BLOB SUB_TYPE TEXT SEGMENT SIZE 80
// CHARACTER SET WIN1250", "INTEGER [1:5]". Without withCollation the COLLATE clause is left off
// (declarations put it after DEFAULT and NOT NULL).
QString sqlTypeText(const SqlType &type, bool withCollation = true);
