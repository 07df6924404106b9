/*
 * Builds the clipboard text for selected grid cells. It copies them into a new ColumnTable that
 * holds only those columns, then runs an export writer over that table into a MemorySink. The
 * three public functions differ only in the writer their factory lambda creates.
 */
#include "export/CellCopy.h"

#include "database/Dataset.h"
#include "export/ExportFormats.h"
#include "export/ExportOptions.h"
#include "export/ExportWriter.h"
#include "export/MemorySink.h"
#include "export/TextWriters.h"

namespace {

QString writeCells(const Dataset &dataset, const std::vector<int> &rows, const QVector<int> &columns,
                   const WriterFactory &makeWriter)
{
    QVector<FieldDef> defs;
    for (const int c : columns)
        defs << dataset.field(c);
    // Column i of the copy is dataset column columns[i], and its rows follow the order given, so
    // the writer emits records in grid order.
    ColumnTable cells(defs);
    for (const int row : rows) {
        for (int i = 0; i < columns.size(); ++i)
            cells.column(i).appendValueOf(dataset.table().column(columns[i]), row);
        cells.commitRow();
    }
    MemorySink sink;
    {
        const std::unique_ptr<ExportWriter> writer = makeWriter(sink);
        writer->begin(defs);
        writer->write(cells, 0, cells.rowCount());
        writer->finish();
    }
    QString text = QString::fromUtf8(sink.data);
    // A leading U+FEFF, which is what the CSV writer's byte-order mark decodes to, is removed so
    // the text starts with the first value.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

QString tabSeparatedCells(const Dataset &dataset, const std::vector<int> &rows, const QVector<int> &columns)
{
    return writeCells(dataset, rows, columns, [&](Sink &sink) {
        return createCsvWriter(sink, dataset.settings(), true, QLatin1Char('\t'));
    });
}

QString csvCells(const Dataset &dataset, const std::vector<int> &rows, const QVector<int> &columns)
{
    // Default-constructed options supply the CSV export's own header and delimiter settings.
    const ExportOptions options;
    return writeCells(dataset, rows, columns, [&](Sink &sink) {
        return createCsvWriter(sink, dataset.settings(), options.header, options.delimiter);
    });
}

QString insertCells(const Dataset &dataset, const std::vector<int> &rows, const QVector<int> &columns)
{
    // Into the table the columns come from; "tabulka" when they come from several or none.
    return writeCells(dataset, rows, columns, [&](Sink &sink) {
        // The last argument asks the writer to insert into the source table when the columns all
        // come from one table.
        return createFirebirdSqlWriter(sink, dataset.settings(), "tabulka", true);
    });
}
