#include "export/ExportCSV.h"

#include "database/Dataset.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"

using namespace WriterSupport;

namespace {

class CsvWriter : public ExportWriter
{
public:
    CsvWriter(Sink &sink, const RegionalSettings &rs, bool header, QChar delimiter)
        : ExportWriter(sink, rs), m_header(header), m_sep(utf8(QString(delimiter))),
          m_quoteBytes(m_sep.size() == 1 ? "\"\r\n" + m_sep : std::string("\"\r\n"))
    {
    }

    void begin(const QVector<FieldDef> &fields) override
    {
        m_out += kBom;
        if (!m_header)
            return;
        for (int c = 0; c < fields.size(); ++c) {
            if (c > 0)
                m_out += m_sep;
            appendCsvValue(m_out, utf8(fields[c].name), m_sep);
        }
        m_out += "\r\n";
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        const int cols = table.columnCount();
        const bool longDelimiter = m_sep.size() > 1;
        for (int r = from; r < to; ++r) {
            ++m_record;
            for (int c = 0; c < cols; ++c) {
                if (c > 0)
                    m_out += m_sep;
                const size_t p = m_out.size();
                if (!table.column(c).isNull(r)) {
                    appendExportText(m_out, table, r, c, m_rs);
                    if (holdsText(table, c))
                        checkText(std::string_view(m_out).substr(p), false, m_record, table.def(c).name,
                                  QString());
                }
                if (m_quoteBytes.find(m_out, p) != std::string::npos ||
                    (longDelimiter && m_out.find(m_sep, p) != std::string::npos)) {
                    rewriteFrom(p, [this](std::string &out, std::string_view text) {
                        appendCsvValue(out, text, m_sep);
                    });
                }
            }
            m_out += "\r\n";
            flushIfFull();
        }
    }

    void finish() override { flush(); }

private:
    long long m_record = 0;
    const bool m_header;
    const std::string m_sep;
    // What puts a value in quotation marks; a longer delimiter is looked for apart.
    const ByteSet m_quoteBytes;
};

} // namespace

std::unique_ptr<ExportWriter> createCsvWriter(Sink &sink, const RegionalSettings &rs, bool header,
                                              QChar delimiter)
{
    return std::make_unique<CsvWriter>(sink, rs, header, delimiter);
}

void appendCsvValue(std::string &out, std::string_view text, const std::string &delimiter)
{
    const bool quoted = text.find_first_of("\"\r\n") != std::string_view::npos ||
                        (!delimiter.empty() && text.find(delimiter) != std::string_view::npos);
    if (!quoted) {
        out.append(text.data(), text.size());
        return;
    }
    out += '"';
    for (const char ch : text) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

QString csvValue(const QString &text, QChar delimiter)
{
    std::string out;
    appendCsvValue(out, utf8(text), utf8(QString(delimiter)));
    return QString::fromStdString(out);
}

QByteArray VytvoritCSV(Dataset &dataset, bool header, QChar delimiter)
{
    return writeDatasetToMemory(
        dataset, [&](Sink &sink) { return createCsvWriter(sink, dataset.settings(), header, delimiter); });
}

void UlozitCSV(Dataset &dataset, const QString &file, bool header, QChar delimiter)
{
    writeDatasetToFile(dataset, file, [&](Sink &sink) {
        return createCsvWriter(sink, dataset.settings(), header, delimiter);
    });
}
