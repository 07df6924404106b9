#pragma once

#include "database/FieldType.h"

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

class Dataset;

// An SQL script inserting every record into a table named after the file, in one transaction.
void UlozitSQL(Dataset &dataset, const QString &file);
// The script's bytes (no byte-order mark); the table name comes from the file name.
QByteArray VytvoritSQL(Dataset &dataset, const QString &file);
// The file name without folder and last extension, spaces, "." and "," turned into "_".
QString sqlTableName(const QString &file);
// The literal of one field from its field text.
QString HodnotaSQL(const QString &text, FieldType type, bool isNull = false);
void appendSqlValue(std::string &out, std::string_view text, FieldType type, bool isNull);
