#include "export/ExportWriter.h"

#include "database/ControlsSuspension.h"
#include "database/Dataset.h"
#include "export/FileSink.h"
#include "export/MemorySink.h"

ExportWriter::ExportWriter(Sink &sink, const RegionalSettings &rs) : m_rs(rs), m_sink(sink)
{
    m_out.reserve(Sink::kBlockSize + Sink::kBlockSize / 4);
}

ExportWriter::~ExportWriter() = default;

void ExportWriter::flush()
{
    if (m_out.empty())
        return;
    m_sink.write(m_out.data(), m_out.size());
    m_out.clear();
}

void writeDataset(Dataset &dataset, ExportWriter &writer)
{
    ControlsSuspension suspension(dataset);
    writer.begin(dataset.fieldDefs());
    writer.write(dataset.table(), 0, dataset.recordCount());
    writer.finish();
    dataset.last();
}

void writeDatasetToFile(Dataset &dataset, const QString &file, const WriterFactory &makeWriter)
{
    FileSink sink(file);
    writeDataset(dataset, *makeWriter(sink));
    sink.commit();
}

QByteArray writeDatasetToMemory(Dataset &dataset, const WriterFactory &makeWriter)
{
    MemorySink sink;
    writeDataset(dataset, *makeWriter(sink));
    return std::move(sink.data);
}
