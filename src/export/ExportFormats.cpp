/*
 * Holds the fixed table of export formats and saves a dataset through the row chosen from it. Rows
 * with a createWriter (xml, json, sql, csv, html, firebird-sql) stream the records to a writer
 * through writeDatasetToFile. The ds and dsz rows instead hand the dataset to a whole-file save
 * function, and give createWholeWriter for records that arrive chunk by chunk. The remaining
 * functions read the same table to build the save dialog's filter string, fix a file's extension
 * and look a row up by its batch tool name.
 */
#include "export/ExportFormats.h"

#include "database/Dataset.h"
#include "database/MemoryDataset.h"
#include "database/SqlNames.h"
#include "export/ExportDataset.h"
#include "export/ExportSQL.h"
#include "export/ExportWriter.h"
#include "export/SqlText.h"
#include "export/TextWriters.h"

using Options = ExportOptions;

const std::vector<ExportFormat> &exportFormats()
{
    // A function-local static is built once, on the first call, and lives to the end of the
    // program, so findExportFormat can hand out pointers into it.
    static const std::vector<ExportFormat> formats = {
        {"xml", "Dokument XML", ".xml",
         [](Sink &sink, const QString &, const RegionalSettings &rs, const Options &) {
             return createXmlWriter(sink, rs);
         },
         nullptr},
        {"json", "Format JSON", ".json",
         [](Sink &sink, const QString &, const RegionalSettings &rs, const Options &) {
             return createJsonWriter(sink, rs);
         },
         nullptr},
        {"sql", "Výpis SQL", ".sql",
         [](Sink &sink, const QString &file, const RegionalSettings &rs, const Options &o) {
             // An explicit table option goes through SqlText::tableName; without one,
             // scriptTableName derives the name from the output file name.
             return createSqlWriter(sink, rs,
                                    o.table.isEmpty() ? scriptTableName(file) : SqlText::tableName(o.table));
         },
         nullptr},
        {"csv", "Database CSV", ".csv",
         [](Sink &sink, const QString &, const RegionalSettings &rs, const Options &o) {
             return createCsvWriter(sink, rs, o.header, o.delimiter);
         },
         nullptr},
        {"html", "Dokument HTML", ".html",
         [](Sink &sink, const QString &, const RegionalSettings &rs, const Options &o) {
             return createHtmlWriter(sink, rs, o.title, o.header, o.stamp);
         },
         nullptr},
        {"ds", "Formát Dataset Lazarus", ".ds", nullptr, UlozitDataset,
         [](Sink &sink) { return createPacketWriter(sink, false); }},
        {"dsz", "Formát Dataset Compress", ".dsz", nullptr, UlozitDatasetKomprimovany,
         [](Sink &sink) { return createPacketWriter(sink, true); }},
        {"firebird-sql", "Skript SQL pro Firebird", ".sql",
         [](Sink &sink, const QString &file, const RegionalSettings &rs, const Options &o) {
             // The two paths differ in how the name is formed (SqlNames::sqlName for a given
             // table, scriptTableName for the file name) and in the last argument passed to
             // createFirebirdSqlWriter.
             if (!o.table.isEmpty())
                 return createFirebirdSqlWriter(sink, rs, SqlNames::sqlName(o.table).toStdString(), false);
             return createFirebirdSqlWriter(sink, rs, scriptTableName(file), true);
         },
         nullptr},
    };
    return formats;
}

namespace {
// The records of a dataset in another order, for the formats written whole.
class ReorderedCopy : public MemoryDataset
{
public:
    // Copies the source's settings and field definitions, then each listed row in list order. An
    // index listed twice is copied twice, and an unlisted one is left out.
    ReorderedCopy(const Dataset &source, const std::vector<int> &order)
    {
        setSettings(source.settings());
        open(source.fieldDefs());
        ColumnTable rows(source.fieldDefs());
        for (const int row : order)
            rows.appendRowOf(source.table(), row);
        // All rows are added in one call, after the ColumnTable is filled.
        appendRows(std::move(rows));
    }
};
} // namespace

void ExportFormat::save(Dataset &dataset, const QString &file, const ExportOptions &options,
                        const std::vector<int> &order) const
{
    // The whole-file savers write a dataset as it stands, so a requested order is applied by
    // saving a reordered copy instead.
    if (!streams()) {
        if (order.empty()) {
            saveWhole(dataset, file);
        } else {
            ReorderedCopy copy(dataset, order);
            saveWhole(copy, file);
        }
        return;
    }
    // The streaming path passes the order on to writeDatasetToFile. The writer factory receives
    // the file name so that the SQL rows can derive a table name.
    writeDatasetToFile(
        dataset, file, [&](Sink &sink) { return createWriter(sink, file, dataset.settings(), options); },
        order);
}

QString ExportFormat::filter() const
{
    const QString ext = QString::fromLatin1(extension);
    // For example, the row ("csv", "Database CSV", ".csv") gives "Database CSV (*.csv)|*.csv".
    return QString::fromUtf8(description) + QStringLiteral(" (*") + ext + QStringLiteral(")|*") + ext;
}

QString ExportFormat::withExtension(const QString &file) const
{
    const QString x = QString::fromLatin1(extension);
    // Either separator counts, so the path works with both slash styles; the value is -1 when
    // neither occurs.
    const qsizetype folder = qMax(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the last component (".profile") does not begin an extension.
    if (dot <= folder + 1)
        return file + x;
    QString current = file.mid(dot);
    // Only ASCII letters are lowered; the table's extensions are all lower case.
    for (QChar &c : current) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    // For example, "report.CSV" is kept as it is, "report.txt" becomes "report.csv", and
    // "dir.v/report" becomes "dir.v/report.csv".
    if (current != x)
        return file.left(dot) + x;
    return file;
}

const ExportFormat *findExportFormat(const QString &cliName)
{
    for (const ExportFormat &f : exportFormats()) {
        // The first row whose name matches in any case is returned.
        if (cliName.compare(QLatin1String(f.cliName), Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

QStringList exportFormatNames()
{
    QStringList names;
    for (const ExportFormat &f : exportFormats())
        names << QString::fromLatin1(f.cliName);
    return names;
}

QString exportFilter()
{
    QStringList parts;
    for (const ExportFormat &f : exportFormats())
        parts << f.filter();
    // Each row's filter already holds one "|", so the result alternates description and pattern:
    // "A (*.a)|*.a|B (*.b)|*.b".
    return parts.join(QLatin1Char('|'));
}
