#include "export/ExportJSON.h"

#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

using namespace WriterSupport;

namespace {

void appendEscaped(std::string &out, std::string_view text);

// The control characters, the quotation mark and the backslash.
const ByteSet
    kEscaped(std::string_view("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                              "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\"\\",
                              34));

class JsonWriter : public ExportWriter
{
public:
    JsonWriter(Sink &sink, const RegionalSettings &rs)
        : ExportWriter(sink, rs), m_timeSeparator(utf8(QString(rs.timeSeparator())))
    {
    }

    void begin(const QVector<FieldDef> &fields) override
    {
        for (int c = 0; c < fields.size(); ++c) {
            std::string n = c > 0 ? ", " : "";
            appendJsonString(n, utf8(fields[c].name));
            m_names.push_back(n + " : ");
        }
        m_out += kBom;
        m_out += '[';
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        const int cols = table.columnCount();
        for (int r = from; r < to; ++r) {
            m_out += m_rows++ == 0 ? "{ " : ", { ";
            for (int c = 0; c < cols; ++c) {
                m_out += m_names[size_t(c)];
                const ColumnTable::Column &column = table.column(c);
                if (column.isNull(r)) {
                    m_out += "null";
                    continue;
                }
                const FieldType type = table.def(c).type;
                if (isIntegerType(type)) {
                    FieldText::appendInt(m_out, column.intAt(r));
                } else if (type == FieldType::ftBoolean) {
                    m_out += column.intAt(r) ? "true" : "false";
                } else if (isFloatType(type)) {
                    appendJsonNumber(m_out, FieldText::numberAt(column, r, table.def(c)));
                } else if (isDecimalType(type)) {
                    appendJsonDecimal(m_out, column.intAt(r), table.def(c).scale);
                } else {
                    m_out += '"';
                    const size_t p = m_out.size();
                    appendIsoFieldText(m_out, table, r, c, m_rs, m_timeSeparator);
                    if (holdsText(table, c))
                        checkText(std::string_view(m_out).substr(p), false, m_rows, table.def(c).name,
                                  QString());
                    const size_t i = kEscaped.find(m_out, p);
                    if (i != std::string::npos)
                        rewriteFrom(i, appendEscaped);
                    m_out += '"';
                }
            }
            m_out += " }";
            flushIfFull();
        }
    }

    void finish() override
    {
        m_out += ']';
        flush();
    }

private:
    const std::string m_timeSeparator;
    std::vector<std::string> m_names; // separator, quoted name and colon of each field
    long long m_rows = 0;
};

} // namespace

std::unique_ptr<ExportWriter> createJsonWriter(Sink &sink, const RegionalSettings &rs)
{
    return std::make_unique<JsonWriter>(sink, rs);
}

namespace {

void appendEscaped(std::string &out, std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
            break;
        }
    }
    out.append(text.data() + start, text.size() - start);
}

} // namespace

void appendJsonString(std::string &out, std::string_view text)
{
    out += '"';
    appendEscaped(out, text);
    out += '"';
}

QString jsonString(const QString &text)
{
    std::string out;
    appendJsonString(out, utf8(text));
    return QString::fromStdString(out);
}

void appendJsonNumber(std::string &out, double value)
{
    if (!std::isfinite(value)) {
        // JSON has no such numbers.
        out += "null";
        return;
    }
    // to_chars, unlike printf, ignores the C locale's decimal point.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 16);
    const std::string_view s(buf, size_t(r.ptr - buf));
    const size_t e = s.find('e');
    out.append(s.data(), e);
    out += 'E';
    out += s[e + 1];
    const std::string_view exponent = s.substr(e + 2);
    out.append(exponent.size() < 3 ? 3 - exponent.size() : 0, '0');
    out.append(exponent.data(), exponent.size());
}

void appendJsonDecimal(std::string &out, std::int64_t unscaled, int scale)
{
    const bool negative = unscaled < 0;
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(unscaled) : std::uint64_t(unscaled);
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
    const int count = int(r.ptr - digits);
    int significant = count;
    while (significant > 1 && digits[significant - 1] == '0')
        --significant;
    if (negative)
        out += '-';
    out += digits[0];
    out += '.';
    out.append(digits + 1, size_t(significant - 1));
    // Sixteen digits after the point as for every number, more only where the value has them.
    out.append(size_t(std::max(0, 16 - (significant - 1))), '0');
    const int exponent = magnitude == 0 ? 0 : count - 1 - scale;
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    char buf[8];
    const auto e = std::to_chars(buf, buf + sizeof buf, exponent < 0 ? -exponent : exponent);
    out.append(size_t(std::max(0, 3 - int(e.ptr - buf))), '0');
    out.append(buf, size_t(e.ptr - buf));
}

QString jsonNumber(double value)
{
    std::string out;
    appendJsonNumber(out, value);
    return QString::fromStdString(out);
}

QByteArray VytvoritJSON(Dataset &dataset)
{
    return writeDatasetToMemory(dataset,
                                [&](Sink &sink) { return createJsonWriter(sink, dataset.settings()); });
}

void UlozitJSON(Dataset &dataset, const QString &file)
{
    writeDatasetToFile(dataset, file, [&](Sink &sink) { return createJsonWriter(sink, dataset.settings()); });
}
