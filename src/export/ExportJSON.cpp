#include "export/ExportJSON.h"

#include "database/Dataset.h"
#include "database/DigitText.h"
#include "database/FieldText.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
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
        : ExportWriter(sink, rs), m_timeSeparator(utf8(QString(rs.timeSeparator()))),
          m_buffer(Sink::kBlockSize)
    {
        // A time separator that JSON would escape goes the general way.
        m_plainTimes = kEscaped.find(m_timeSeparator, 0) == std::string::npos;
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
        if (m_kinds.empty()) {
            m_kinds = valueKinds(table, m_rs, false);
            for (ValueKind &k : m_kinds) {
                if (!m_plainTimes && (k == ValueKind::Time || k == ValueKind::DateTime))
                    k = ValueKind::General;
            }
        }
        const int cols = table.columnCount();
        const auto hand = [this](const char *data, size_t size) { handOver(data, size); };
        const size_t fixedRoom = directRoom(m_rs) + 2;
        for (int r = from; r < to; ++r) {
            char *p = m_buffer.room(4, hand);
            m_buffer.setPos(m_rows++ == 0 ? put(p, "{ ", 2) : put(p, ", { ", 4));
            for (int c = 0; c < cols; ++c) {
                const std::string &name = m_names[size_t(c)];
                const ColumnTable::Column &column = table.column(c);
                const ValueKind kind = m_kinds[size_t(c)];
                p = put(m_buffer.room(name.size() + fixedRoom, hand), name.data(), name.size());
                if (column.isNull(r)) {
                    m_buffer.setPos(put(p, "null", 4));
                    continue;
                }
                switch (kind) {
                case ValueKind::Int:
                    p = FieldText::putInt(p, column.intAt(r));
                    break;
                case ValueKind::Bool:
                    p = column.intAt(r) ? put(p, "true", 4) : put(p, "false", 5);
                    break;
                case ValueKind::Double:
                case ValueKind::Single:
                    p = putJsonNumber(p, FieldText::numberAt(column, r, table.def(c)));
                    break;
                case ValueKind::Decimal:
                    p = putJsonDecimal(p, column.intAt(r), table.def(c).scale);
                    break;
                case ValueKind::Date:
                    *p++ = '"';
                    p = putIsoDate(p, std::int32_t(column.intAt(r)));
                    *p++ = '"';
                    break;
                case ValueKind::Time:
                    *p++ = '"';
                    p = putIsoTime(p, std::int32_t(column.intAt(r)), m_timeSeparator);
                    *p++ = '"';
                    break;
                case ValueKind::DateTime:
                    *p++ = '"';
                    p = putIsoDateTime(p, column.intAt(r), m_timeSeparator);
                    *p++ = '"';
                    break;
                case ValueKind::Text:
                case ValueKind::Binary:
                case ValueKind::General:
                    m_buffer.setPos(p);
                    writeString(table, r, c, kind, hand);
                    continue;
                }
                m_buffer.setPos(p);
            }
            m_buffer.setPos(put(m_buffer.room(2, hand), " }", 2));
            if (m_buffer.full())
                m_buffer.handAll(hand);
        }
    }

    void finish() override
    {
        m_buffer.handAll([this](const char *data, size_t size) { handOver(data, size); });
        m_out += ']';
        flush();
    }

private:
    static char *put(char *p, const char *text, size_t size)
    {
        std::memcpy(p, text, size);
        return p + size;
    }

    // A JSON string: text checked and escaped, bytes in hexadecimal, the rest as its ISO field text.
    template <typename Hand>
    void writeString(const ColumnTable &table, int r, int c, ValueKind kind, Hand hand)
    {
        const ColumnTable::Column &column = table.column(c);
        std::string_view text;
        if (kind == ValueKind::Text) {
            text = column.bytesAt(r);
            checkText(text, false, m_rows, table.def(c).name, QString(), column.knownUtf8());
        } else {
            m_scratch.clear();
            appendIsoFieldText(m_scratch, table, r, c, m_rs, m_timeSeparator);
            text = m_scratch;
        }
        // Six bytes at most for one (\u001B), and the quotation marks.
        char *p = m_buffer.room(6 * text.size() + 2, hand);
        *p++ = '"';
        bool plain = true;
        for (const char ch : text) {
            if (kEscaped[ch]) {
                plain = false;
                break;
            }
        }
        if (plain) {
            p = put(p, text.data(), text.size());
        } else {
            m_escaped.clear();
            appendEscaped(m_escaped, text);
            p = put(p, m_escaped.data(), m_escaped.size());
        }
        *p++ = '"';
        m_buffer.setPos(p);
    }

    const std::string m_timeSeparator;
    bool m_plainTimes = true;
    std::vector<std::string> m_names; // separator, quoted name and colon of each field
    std::vector<ValueKind> m_kinds;
    long long m_rows = 0;
    PutBuffer m_buffer;
    std::string m_scratch;
    std::string m_escaped;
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

char *putJsonNumber(char *p, double value)
{
    if (!std::isfinite(value)) {
        // JSON has no such numbers.
        std::memcpy(p, "null", 4);
        return p + 4;
    }
    // to_chars, unlike printf, ignores the C locale's decimal point.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 16);
    const char *e = buf;
    while (*e != 'e')
        ++e;
    std::memcpy(p, buf, size_t(e - buf));
    p += e - buf;
    *p++ = 'E';
    *p++ = e[1];
    const size_t digits = size_t(r.ptr - (e + 2));
    for (size_t k = digits; k < 3; ++k)
        *p++ = '0';
    std::memcpy(p, e + 2, digits);
    return p + digits;
}

void appendJsonNumber(std::string &out, double value)
{
    char buf[48];
    out.append(buf, size_t(putJsonNumber(buf, value) - buf));
}

char *putJsonDecimal(char *p, std::int64_t unscaled, int scale)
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
        *p++ = '-';
    *p++ = digits[0];
    *p++ = '.';
    std::memcpy(p, digits + 1, size_t(significant - 1));
    p += significant - 1;
    // Sixteen digits after the point as for every number, more only where the value has them.
    for (int k = significant - 1; k < 16; ++k)
        *p++ = '0';
    const int exponent = magnitude == 0 ? 0 : count - 1 - scale;
    *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    return putPadded(p, exponent < 0 ? -exponent : exponent, 3);
}

void appendJsonDecimal(std::string &out, std::int64_t unscaled, int scale)
{
    char buf[48];
    out.append(buf, size_t(putJsonDecimal(buf, unscaled, scale) - buf));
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
