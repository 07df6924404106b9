#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>
#include <memory>

class ExportWriter;
class RegionalSettings;
class Sink;

// The writers of the text formats, one beside each format's routines; the table of formats makes
// them. The settings give the text of values and the time separator; each writer keeps its own
// copy of what it is given, the sink must outlive it.
std::unique_ptr<ExportWriter> createXmlWriter(Sink &sink, const RegionalSettings &rs);
std::unique_ptr<ExportWriter> createJsonWriter(Sink &sink, const RegionalSettings &rs);
// Inserts into the table named by sqlTable, written as SQL text (quoted where it needs it).
std::unique_ptr<ExportWriter> createSqlWriter(Sink &sink, const RegionalSettings &rs,
                                              const std::string &sqlTable);
// A script for isql: one INSERT INTO table per record, COMMIT at the end, every value exact
// (refused, naming the record, where Firebird has no literal for it or the statement would be
// longer than the engine takes). With intoSourceTable, when every column comes straight from one
// table, the records go into that table by the columns' own names; otherwise into sqlTable (SQL
// text) by the result's names.
std::unique_ptr<ExportWriter> createFirebirdSqlWriter(Sink &sink, const RegionalSettings &rs,
                                                      const std::string &sqlTable, bool intoSourceTable);
std::unique_ptr<ExportWriter> createCsvWriter(Sink &sink, const RegionalSettings &rs, bool header,
                                              QChar delimiter);
// An invalid stamp means the time the page is finished.
std::unique_ptr<ExportWriter> createHtmlWriter(Sink &sink, const RegionalSettings &rs, const QString &title,
                                               bool header, const QDateTime &stamp);
