/*
 * Drives an ExportWriter over a dataset. It calls begin(), then write() either over the whole
 * table or over chunks copied in a given order, then finish(), and finally moves to the last
 * record. The file and memory variants build the sink, get the writer from the factory and run
 * that same sequence. The file variant commits only after the sequence returns.
 */
#include "export/ExportWriter.h"

#include <algorithm>

#include "database/ControlsSuspension.h"
#include "database/Dataset.h"
#include "export/FileSink.h"
#include "export/MemorySink.h"

// m_block gets the member copy m_rs, not rs. This works because m_rs is declared before m_block
// and so is built first.
ExportWriter::ExportWriter(Sink &sink, const RegionalSettings &rs, BlockWriter::Dates dates)
    : m_rs(rs), m_block(sink, m_rs, dates)
{
}

ExportWriter::~ExportWriter() = default;

void writeDataset(Dataset &dataset, ExportWriter &writer, const std::vector<int> &order)
{
    // The suspension lasts for the whole function, including the move to the last record.
    ControlsSuspension suspension(dataset);
    writer.begin(dataset.fieldDefs());
    if (order.empty()) {
        writer.write(dataset.table(), 0, dataset.recordCount());
    } else {
        // Copied in order a chunk at a time, so the writers keep walking consecutive rows.
        ColumnTable chunk(dataset.fieldDefs());
        for (size_t i = 0; i < order.size();) {
            chunk.clearRows();
            // Each round copies at most kChunkRows rows, and i advances in the inner loop. An
            // order 2.5 chunks long gives three write() calls, the last one partial.
            const size_t end = std::min(order.size(), i + size_t(ColumnTable::kChunkRows));
            for (; i < end; ++i)
                chunk.appendRowOf(dataset.table(), order[i]);
            writer.write(chunk, 0, chunk.rowCount());
        }
    }
    writer.finish();
    dataset.last();
}

void writeDatasetToFile(Dataset &dataset, const QString &file, const WriterFactory &makeWriter,
                        const std::vector<int> &order)
{
    FileSink sink(file);
    // The writer is a temporary that is destroyed at the end of this statement, before commit. If
    // writeDataset throws, commit is never reached.
    writeDataset(dataset, *makeWriter(sink), order);
    sink.commit();
}

QByteArray writeDatasetToMemory(Dataset &dataset, const WriterFactory &makeWriter,
                                const std::vector<int> &order)
{
    MemorySink sink;
    writeDataset(dataset, *makeWriter(sink), order);
    return std::move(sink.data);
}
