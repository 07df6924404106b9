#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

class Dataset;

// The XML record file: <data>, one <zaznam> per record, one element per field.
void UlozitXML(Dataset &dataset, const QString &file);
// The file's bytes, byte-order mark included.
QByteArray VytvoritXML(Dataset &dataset);
// One field element: the value trimmed and escaped, the empty form for an empty value.
QString PrvekXML(const QString &name, const QString &value);
// &, <, >, the quotation mark and CR (&#13;, which a reader keeps) as references.
void appendXmlText(std::string &out, std::string_view text);
