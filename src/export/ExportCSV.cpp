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
        : ExportWriter(sink, rs), m_header(header), m_sep(utf8(QString(delimiter))),
          m_quoteBytes(m_sep.size() == 1 ? "\"\r\n" + m_sep : std::string("\"\r\n")),
          m_buffer(Sink::kBlockSize)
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
        if (m_kinds.empty())
            m_kinds = valueKinds(table, m_rs, true);
        const int cols = table.columnCount();
        const auto hand = [this](const char *data, size_t size) { handOver(data, size); };
        // Room for a value written whole, before a check that might quote it (twice, and two marks).
        const size_t fixedRoom = 2 * directRoom(m_rs) + 2;
        for (int r = from; r < to; ++r) {
            ++m_record;
            for (int c = 0; c < cols; ++c) {
                const ColumnTable::Column &column = table.column(c);
                char *p = m_buffer.room(m_sep.size() + 2, hand);
                if (c > 0) {
                    std::memcpy(p, m_sep.data(), m_sep.size());
                    p += m_sep.size();
                }
                m_buffer.setPos(p);
                if (column.isNull(r))
                    continue;
                const ValueKind kind = m_kinds[size_t(c)];
                if (kind == ValueKind::Text || kind == ValueKind::Binary || kind == ValueKind::General) {
                    writeVariable(table, r, c, kind, hand);
                    continue;
                }
                char *const start = m_buffer.room(fixedRoom, hand);
                char *end = start;
                switch (kind) {
                case ValueKind::Int:
                    end = FieldText::putInt(start, column.intAt(r));
                    break;
                case ValueKind::Decimal:
                    end = FieldText::putDecimal(start, column.intAt(r), table.def(c).scale, m_point);
                    break;
                case ValueKind::Double:
                    end = FieldText::putFloat(start, column.doubleAt(r), m_point);
                    break;
                case ValueKind::Single:
                    end = FieldText::putSingle(start, column.doubleAt(r), m_point);
                    break;
                case ValueKind::Bool:
                    end = column.intAt(r) ? put(start, "True", 4) : put(start, "False", 5);
                    break;
                case ValueKind::Date:
                    end = putRegionalDate(start, std::int32_t(column.intAt(r)), m_rs);
                    break;
                case ValueKind::Time:
                    end = putRegionalTime(start, std::int32_t(column.intAt(r)), m_rs);
                    break;
                case ValueKind::DateTime:
                    end = putRegionalDateTime(start, column.intAt(r), m_rs);
                    break;
                default:
                    break;
                }
                finishValue(start, end);
            }
            char *p = m_buffer.room(2, hand);
            *p++ = '\r';
            *p++ = '\n';
            m_buffer.setPos(p);
            if (m_buffer.full())
                m_buffer.handAll(hand);
        }
    }

    void finish() override
    {
        m_buffer.handAll([this](const char *data, size_t size) { handOver(data, size); });
        flush();
    }

private:
    static char *put(char *p, const char *text, size_t size)
    {
        std::memcpy(p, text, size);
        return p + size;
    }

    // Text, bytes in hexadecimal and the types without a direct path, of any length.
    template <typename Hand>
    void writeVariable(const ColumnTable &table, int r, int c, ValueKind kind, Hand hand)
    {
        const ColumnTable::Column &column = table.column(c);
        std::string_view text;
        if (kind == ValueKind::Text) {
            text = column.bytesAt(r);
            if (!column.knownUtf8())
                checkText(text, false, m_record, table.def(c).name, QString());
        } else {
            m_scratch.clear();
            appendExportText(m_scratch, table, r, c, m_rs);
            text = m_scratch;
        }
        char *const start = m_buffer.room(2 * text.size() + 2, hand);
        finishValue(start, put(start, text.data(), text.size()));
    }

    // Ends the value written at [start, end): in quotation marks when it holds one, CR, LF or the
    // delimiter.
    void finishValue(char *start, char *end)
    {
        bool quote = false;
        for (const char *q = start; q < end && !quote; ++q)
            quote = m_quoteBytes[*q];
        if (!quote && m_sep.size() > 1)
            quote = std::string_view(start, size_t(end - start)).find(m_sep) != std::string_view::npos;
        if (quote) {
            m_quoted.clear();
            appendCsvValue(m_quoted, std::string_view(start, size_t(end - start)), m_sep);
            // The room made for the value holds it quoted too.
            end = put(start, m_quoted.data(), m_quoted.size());
        }
        m_buffer.setPos(end);
    }

    long long m_record = 0;
    const bool m_header;
    const std::string m_sep;
    const std::string m_point = m_rs.decimalUtf8();
    // What puts a value in quotation marks; a longer delimiter is looked for apart.
    const ByteSet m_quoteBytes;
    std::vector<ValueKind> m_kinds;
    PutBuffer m_buffer;
    std::string m_scratch;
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
