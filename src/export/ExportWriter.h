#pragma once

#include "database/ColumnTable.h"
#include "database/FieldDef.h"
#include "database/RegionalSettings.h"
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
// Formats into its own buffer and hands it to the sink in blocks of about Sink::kBlockSize.
class ExportWriter
{
public:
    // The settings give the text of values; the writer keeps its own copy, the sink must outlive it.
    ExportWriter(Sink &sink, const RegionalSettings &rs);
    virtual ~ExportWriter();
    ExportWriter(const ExportWriter &) = delete;
    ExportWriter &operator=(const ExportWriter &) = delete;

    // Everything before the first record.
    virtual void begin(const QVector<FieldDef> &fields) = 0;
    // Records [from, to) of this table, after all records given before; the table may be a new
    // chunk each call, with the columns given to begin().
    virtual void write(const ColumnTable &table, int from, int to) = 0;
    // Everything after the last record; hands the rest of the buffer to the sink.
    virtual void finish() = 0;

protected:
    // Hands the buffer over once it has grown past a block; inline, as it runs for every record.
    void flushIfFull()
    {
        if (m_out.size() >= Sink::kBlockSize)
            flush();
    }
    void flush();
    // Hands bytes to the sink after everything in the buffer: for a writer that fills a buffer of its
    // own (see PutBuffer).
    void handOver(const char *data, size_t size);
    // Writes the end of the buffer from `at` again through append(out, text), for the rare value
    // that needs escapes.
    template <typename Append> void rewriteFrom(size_t at, Append append)
    {
        m_scratch.assign(m_out, at, std::string::npos);
        m_out.resize(at);
        append(m_out, m_scratch);
    }

    const RegionalSettings m_rs;
    std::string m_out;

private:
    Sink &m_sink;
    std::string m_scratch;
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
