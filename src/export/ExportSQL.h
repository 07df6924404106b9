#pragma once

#include "database/FieldType.h"

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

class Dataset;

// An SQL script inserting every record into a table named after the file, in one transaction,
// for any engine: one INSERT with a row of values per record (none for an empty result).
// Literals read the same in every locale: numbers with a point, dates and times as ISO text,
// bytes as x'…'; names that are not plain upper-case identifiers are quoted.
void UlozitSQL(Dataset &dataset, const QString &file);
// The script's bytes (no byte-order mark); the table name comes from the file name.
QByteArray VytvoritSQL(Dataset &dataset, const QString &file);
// The file name without folder and last extension, spaces, "." and "," turned into "_"; a name
// that starts with its only dot keeps it (".sql" gives "_sql"), and no name gives "tabulka".
QString sqlTableName(const QString &file);
// That name as the scripts write it: bare when it is a plain identifier, else quoted.
std::string scriptTableName(const QString &file);
// The literal of one field from its field text (numbers with the regional comma made a point).
QString HodnotaSQL(const QString &text, FieldType type, bool isNull = false);
void appendSqlValue(std::string &out, std::string_view text, FieldType type, bool isNull);
