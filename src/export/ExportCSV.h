#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

class Dataset;
class RegionalSettings;
class Vystup;
class ZapisovacExportu;

// The delimited-text writer.
std::unique_ptr<ZapisovacExportu> ZapisovacCSV(Vystup &vystup, const RegionalSettings &rs, bool hlavicka,
                                               QChar oddelovac);
// Delimited text: an optional header line of field names, then one line per record, CR LF after each.
void UlozitCSV(Dataset &dataset, const QString &file, bool hlavicka, QChar oddelovac);
// The file's bytes, byte-order mark included.
QByteArray VytvoritCSV(Dataset &dataset, bool hlavicka, QChar oddelovac);
// A value holding the delimiter, a quotation mark, CR or LF goes in quotation marks (inner ones
// doubled); any other value is written as it is.
void PridatHodnotuCSV(std::string &out, std::string_view text, const std::string &oddelovac);
QString HodnotaCSV(const QString &text, QChar oddelovac);
