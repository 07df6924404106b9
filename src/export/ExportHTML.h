#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

class Dataset;
class RegionalSettings;
class Vystup;
class ZapisovacExportu;

// The HTML writer; an invalid stamp means the time the page is finished.
std::unique_ptr<ZapisovacExportu> ZapisovacHTML(Vystup &vystup, const RegionalSettings &rs,
                                                const QString &titul, bool hlavicka,
                                                const QDateTime &cas = QDateTime());
// A self-contained HTML page with one table of the records, printable from a browser.
// The stamp is the time of writing; tests pass their own.
void UlozitHTML(Dataset &dataset, const QString &file, const QString &titul, bool hlavicka,
                const QDateTime &cas = QDateTime::currentDateTime());
// The file's bytes, byte-order mark included.
QByteArray VytvoritHTML(Dataset &dataset, const QString &titul, bool hlavicka,
                        const QDateTime &cas = QDateTime::currentDateTime());
// &, <, >, " and ' as entities.
void PridatTextHTML(std::string &out, std::string_view text);
QString TextHTML(const QString &text);
// "d. m. yyyy hh:mm:ss", the time joined by the regional time separator.
QString RazitkoHTML(const QDateTime &cas, const RegionalSettings &rs);
