#pragma once

#include "database/FieldDef.h"

#include <QString>
#include <QVector>
#include <string>
#include <string_view>

// Names and literals of the SQL scripts, as an engine reads them back exactly.
namespace SqlText {

// A column name as it is when it is a plain upper-case identifier (what an unquoted name means
// to the engine), otherwise in quotation marks with inner ones doubled: "Cena s DPH", "a".
std::string columnName(const QString &name);
// A table name made from a file name: as it is when it is a plain identifier in any case (the
// engine takes it in upper case), otherwise quoted like a column name.
std::string tableName(const QString &name);
// Words an engine keeps for itself and never takes as an unquoted name (given in upper case).
bool isReservedWord(const QString &upper);

// "INSERT INTO table (c1, c2, …)": the head of a statement that inserts a record of the fields.
std::string insertHead(const std::string &sqlTable, const QVector<FieldDef> &fields);
// '…' with apostrophes doubled.
void appendString(std::string &out, std::string_view text);
// The same written at p, which has room for two bytes per byte and two more; returns the end.
char *putString(char *p, std::string_view text);
// x'…': two upper-case hexadecimal digits per byte.
void appendBinary(std::string &out, std::string_view bytes);

} // namespace SqlText
