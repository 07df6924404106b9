#pragma once

#include "database/ColumnTable.h"
#include "database/FieldDef.h"
#include "database/RegionalSettings.h"
#include "export/BlockWriter.h"
#include "export/Sink.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Dataset;

// One text export written piece by piece, so records can arrive in chunks as they are fetched.
// Formats into its block writer, which hands the sink blocks of about Sink::kBlockSize.
class ExportWriter
{
public:
    // The settings give the text of values; the writer keeps its own copy, the sink must outlive it.
    // Dates: how the block writer writes dates and times.
    ExportWriter(Sink &sink, const RegionalSettings &rs, BlockWriter::Dates dates);
    virtual ~ExportWriter();
    ExportWriter(const ExportWriter &) = delete;
    ExportWriter &operator=(const ExportWriter &) = delete;

    // Everything before the first record.
    virtual void begin(const QVector<FieldDef> &fields) = 0;
    // Records [from, to) of this table, after all records given before; the table may be a new
    // chunk each call, with the columns given to begin().
    virtual void write(const ColumnTable &table, int from, int to) = 0;
    // Everything after the last record; hands the rest of the block to the sink.
    virtual void finish() = 0;

protected:
    const RegionalSettings m_rs;
    BlockWriter m_block;
};

// Makes the writer of one export for the sink it is given.
using WriterFactory = std::function<std::unique_ptr<ExportWriter>(Sink &)>;

// All records of the dataset through the writer, with the controls kept still; leaves the last
// record current. Given an order (dataset rows, as a sorted grid shows them), the records go in
// that order.
void writeDataset(Dataset &dataset, ExportWriter &writer, const std::vector<int> &order = {});
// The same into a file that is replaced only when complete.
void writeDatasetToFile(Dataset &dataset, const QString &file, const WriterFactory &makeWriter,
                        const std::vector<int> &order = {});
// The same into memory: the bytes the file would hold.
QByteArray writeDatasetToMemory(Dataset &dataset, const WriterFactory &makeWriter,
                                const std::vector<int> &order = {});
