#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

class Dataset;
class RegionalSettings;
class Vystup;
class ZapisovacExportu;

// The JSON writer; the settings give the text of values and the time separator.
std::unique_ptr<ZapisovacExportu> ZapisovacJSON(Vystup &vystup, const RegionalSettings &rs);
// One JSON array of record objects, on one line.
void UlozitJSON(Dataset &dataset, const QString &file);
// The file's bytes, byte-order mark included.
QByteArray VytvoritJSON(Dataset &dataset);
// A JSON string with its quotation marks: ", \ and the control characters escaped, "/" kept.
void PridatRetezecJSON(std::string &out, std::string_view text);
QString RetezecJSON(const QString &text);
// Exponent form with 17 significant digits: 1.2500000000000000E+001.
void PridatCisloJSON(std::string &out, double value);
QString CisloJSON(double value);
