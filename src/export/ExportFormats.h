#pragma once

#include "export/ExportOptions.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Dataset;
class ExportWriter;
class RegionalSettings;
class Sink;

// One export format. The save dialog, the batch tool and the tests all read the table of formats,
// so a new format is one row here and one writer.
struct ExportFormat
{
    const char *cliName;     // the value of the batch tool's --format
    const char *description; // UTF-8, the save dialog's name of the file type
    const char *extension;   // with its dot
    // Text formats: the writer that takes the records chunk by chunk as they are fetched; the file
    // name gives the SQL table name. Null for formats that are written whole.
    std::unique_ptr<ExportWriter> (*createWriter)(Sink &sink, const QString &file, const RegionalSettings &rs,
                                                  const ExportOptions &options);
    // Formats written whole (dataset files); null where the writer does it.
    void (*saveWhole)(Dataset &dataset, const QString &file);
    // The same formats for records that arrive chunk by chunk as they are fetched (the batch tool):
    // a writer that holds them and writes the file whole after the last one.
    std::unique_ptr<ExportWriter> (*createWholeWriter)(Sink &sink) = nullptr;

    bool streams() const { return createWriter != nullptr; }
    // All records into the file, which is replaced only when complete; given an order (dataset
    // rows, as a sorted grid shows them), in that order. Text formats leave the last record current.
    void save(Dataset &dataset, const QString &file, const ExportOptions &options = {},
              const std::vector<int> &order = {}) const;
    // "Description (*.ext)|*.ext"
    QString filter() const;
    // The file name with this extension: appended, or put in place of a different one; one that
    // differs only in case is kept.
    QString withExtension(const QString &file) const;
};

// In the order of the save dialog: its file-type index is the position + 1.
const std::vector<ExportFormat> &exportFormats();
// The row of a batch tool name, in any case; null when there is none.
const ExportFormat *findExportFormat(const QString &cliName);
// The batch tool names in the table's order.
QStringList exportFormatNames();
// The save dialog's filter: every row's filter joined by "|".
QString exportFilter();
