#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

class Dataset;

// One JSON array of record objects, on one line.
void UlozitJSON(Dataset &dataset, const QString &file);
// The file's bytes, byte-order mark included.
QByteArray VytvoritJSON(Dataset &dataset);
// A JSON string with its quotation marks: ", \ and the control characters escaped, "/" kept.
void appendJsonString(std::string &out, std::string_view text);
QString jsonString(const QString &text);
// Exponent form with 17 significant digits: 1.2500000000000000E+001.
void appendJsonNumber(std::string &out, double value);
QString jsonNumber(double value);
// A scaled decimal in the same layout from its own digits, so no digit is lost on the way
// through a double: 86292.94 is 8.6292940000000000E+004; a value of more than 17 significant
// digits gets them all (1.23456789012345678E+015).
void appendJsonDecimal(std::string &out, std::int64_t unscaled, int scale);
// The same written at p, which has room for 48 bytes; they return the end.
char *putJsonNumber(char *p, double value);
char *putJsonDecimal(char *p, std::int64_t unscaled, int scale);
