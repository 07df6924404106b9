#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <string>
#include <string_view>

class Dataset;
class RegionalSettings;

// A self-contained HTML page with one table of the records, printable from a browser.
// The stamp is the time of writing; tests pass their own.
void UlozitHTML(Dataset &dataset, const QString &file, const QString &title, bool header,
                const QDateTime &stamp = QDateTime::currentDateTime());
// The file's bytes, byte-order mark included.
QByteArray VytvoritHTML(Dataset &dataset, const QString &title, bool header,
                        const QDateTime &stamp = QDateTime::currentDateTime());
// &, <, >, " and ' as entities.
void appendHtmlText(std::string &out, std::string_view text);
QString htmlText(const QString &text);
// "d. m. yyyy hh:mm:ss", the time joined by the regional time separator.
QString htmlStamp(const QDateTime &stamp, const RegionalSettings &rs);
