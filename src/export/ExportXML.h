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

// The XML writer; the settings give the text of values and the time separator.
std::unique_ptr<ZapisovacExportu> ZapisovacXML(Vystup &vystup, const RegionalSettings &rs);
// The XML record file: <data>, one <zaznam> per record, one element per field.
void UlozitXML(Dataset &dataset, const QString &file);
// The file's bytes, byte-order mark included.
QByteArray VytvoritXML(Dataset &dataset);
// One field element: the value trimmed and escaped, the empty form for an empty value.
QString PrvekXML(const QString &nazev, const QString &hodnota);
void PridatTextXML(std::string &out, std::string_view text);
