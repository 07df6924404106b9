#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

// Options of the formats that have any; the defaults are what the window and the batch tool use.
struct ExportOptions
{
    bool header = true;                        // csv, html: a line of field names
    QChar delimiter = QLatin1Char('|');        // csv
    QString title = QStringLiteral("tabulka"); // html
    QDateTime stamp;                           // html; invalid: the time the page is finished
    // sql, firebird-sql: the table to insert into, its exact name; empty: the Firebird script takes
    // the table the columns come from, else both take the file's name
    QString table;
};
