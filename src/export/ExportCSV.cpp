/*
 * Writes delimited text through an ExportWriter that fills the shared block directly. begin puts
 * the byte-order mark and an optional line of names. write walks every row and column: putValue
 * places numbers and dates, and other values are copied in as text. finishValue then quotes a
 * value in place when it holds a quotation mark, CR, LF or the delimiter. appendCsvValue applies
 * the same quoting to strings and serves the header and csvValue; the file and memory entry points
 * only choose the sink.
 */
#include "export/ExportCSV.h"

#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace WriterSupport;

namespace {

class CsvWriter : public ExportWriter
{
public:
    CsvWriter(Sink &sink, const RegionalSettings &rs, bool header, QChar delimiter)
        : ExportWriter(sink, rs, BlockWriter::Dates::Regional), m_header(header),
          m_sep(utf8(QString(delimiter))),
          m_quoteBytes(m_sep.size() == 1 ? "\"\r\n" + m_sep : std::string("\"\r\n"))
    {
    }

    void begin(const QVector<FieldDef> &fields) override
    {
        m_block.put(kBom);
        if (!m_header)
            return;
        std::string line;
        for (int c = 0; c < fields.size(); ++c) {
            if (c > 0)
                line += m_sep;
            appendCsvValue(line, utf8(fields[c].name), m_sep);
        }
        line += "\r\n";
        m_block.put(line);
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        const std::vector<ValueKind> &kinds = m_block.kinds(table);
        const int cols = table.columnCount();
        // Room for a value written whole, before a check that might quote it (twice, and two marks).
        const size_t fixedRoom = 2 * m_block.valueRoom() + 2;
        for (int r = from; r < to; ++r) {
            // m_record counts records across calls of write, starting at 1, and is the record
            // number given to checkText.
            ++m_record;
            for (int c = 0; c < cols; ++c) {
                const ColumnTable::Column &column = table.column(c);
                if (c > 0)
                    m_block.put(m_sep);
                // A null writes nothing between its separators, so it reads back as an empty
                // field.
                if (column.isNull(r))
                    continue;
                const ValueKind kind = kinds[size_t(c)];
                if (BlockWriter::isVariable(kind)) {
                    const std::string_view text = m_block.variableText(table, r, c, kind);
                    if (kind == ValueKind::Text && !column.knownUtf8())
                        checkText(text, false, m_record, table.def(c).name, QString());
                    // Twice the length plus two covers the worst case of quoting, where every byte
                    // is a doubled quotation mark plus the two outer marks. For example, the 3
                    // bytes a"b get 8 bytes of room and become the 6 bytes "a""b".
                    char *const start = m_block.room(2 * text.size() + 2);
                    std::memcpy(start, text.data(), text.size());
                    finishValue(start, start + text.size());
                    continue;
                }
                char *const start = m_block.room(fixedRoom);
                finishValue(start, m_block.putValue(start, kind, column, r, table.def(c)));
            }
            m_block.put(std::string_view("\r\n", 2));
            m_block.endRecord();
        }
    }

    void finish() override { m_block.finish(); }

private:
    // Ends the value written at [start, end): in quotation marks when it holds one, CR, LF or the
    // delimiter.
    void finishValue(char *start, char *end)
    {
        bool quote = m_quoteBytes.any(start, end);
        if (!quote && m_sep.size() > 1)
            quote = std::string_view(start, size_t(end - start)).find(m_sep) != std::string_view::npos;
        if (quote) {
            // The quoted form is built in m_quoted from the original bytes before it is copied
            // back, so the copy overwrites nothing still to be read.
            m_quoted.clear();
            appendCsvValue(m_quoted, std::string_view(start, size_t(end - start)), m_sep);
            // The room made for the value holds it quoted too.
            std::memcpy(start, m_quoted.data(), m_quoted.size());
            end = start + m_quoted.size();
        }
        m_block.setPos(end);
    }

    long long m_record = 0;
    const bool m_header;
    const std::string m_sep;
    // What puts a value in quotation marks; a longer delimiter is looked for apart.
    const ByteSet m_quoteBytes;
    std::string m_quoted;
};

} // namespace

std::unique_ptr<ExportWriter> createCsvWriter(Sink &sink, const RegionalSettings &rs, bool header,
                                              QChar delimiter)
{
    return std::make_unique<CsvWriter>(sink, rs, header, delimiter);
}

void appendCsvValue(std::string &out, std::string_view text, const std::string &delimiter)
{
    // This uses the same rule as finishValue, except that an empty delimiter is not searched for,
    // since every string would contain it.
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
    // The delimiter is passed as UTF-8 bytes, so a non-ASCII delimiter is matched as its
    // multi-byte sequence, and fromStdString reads the result back as UTF-8.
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
