#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <string>
#include <string_view>

class Dataset;

// Delimited text: an optional header line of field names, then one line per record, CR LF after each.
void UlozitCSV(Dataset &dataset, const QString &file, bool header, QChar delimiter);
// The file's bytes, byte-order mark included.
QByteArray VytvoritCSV(Dataset &dataset, bool header, QChar delimiter);
// A value holding the delimiter, a quotation mark, CR or LF goes in quotation marks (inner ones
// doubled); any other value is written as it is.
void appendCsvValue(std::string &out, std::string_view text, const std::string &delimiter);
QString csvValue(const QString &text, QChar delimiter);
