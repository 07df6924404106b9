#pragma once

#include "database/FieldType.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

class Dataset;
class RegionalSettings;
class Vystup;
class ZapisovacExportu;

// The SQL writer inserting into the named table.
std::unique_ptr<ZapisovacExportu> ZapisovacSQL(Vystup &vystup, const RegionalSettings &rs,
                                               const QString &tabulka);
// An SQL script inserting every record into a table named after the file, in one transaction.
void UlozitSQL(Dataset &dataset, const QString &file);
// The script's bytes (no byte-order mark); the table name comes from the file name.
QByteArray VytvoritSQL(Dataset &dataset, const QString &file);
// The file name without folder and last extension, spaces, "." and "," turned into "_".
QString NazevTabulkySQL(const QString &file);
// The literal of one field from its field text.
QString HodnotaSQL(const QString &text, FieldType type, bool isNull = false);
void PridatHodnotuSQL(std::string &out, std::string_view text, FieldType type, bool isNull);
