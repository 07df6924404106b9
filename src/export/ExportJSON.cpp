/*
 * Streams a dataset as a JSON array with one object per record, the field names as keys, through a
 * BlockWriter. begin prepares each field's quoted key once; the first write call fixes each
 * column's value kind, and later calls reuse those kinds. Integers and booleans are written bare,
 * floating and decimal numbers in one scientific form, dates and times as quoted ISO text, and
 * anything else as an escaped string. The free functions expose the same escaping and number
 * formatting, and produce the whole document in memory or in a file.
 */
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

// Text with its escapes written at p, which has room for six bytes per byte; returns the end.
char *putEscaped(char *p, std::string_view text);

// The control characters, the quotation mark and the backslash.
const ByteSet
    kEscaped(std::string_view("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                              "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\"\\",
                              34));

class JsonWriter : public ExportWriter
{
public:
    // Times and date-times are written in place only when the time separator is not a byte that
    // kEscaped lists.
    JsonWriter(Sink &sink, const RegionalSettings &rs) : ExportWriter(sink, rs, BlockWriter::Dates::Iso)
    {
        // A time separator that JSON would escape goes the general way.
        m_plainTimes = kEscaped.find(m_block.timeSeparator(), 0) == std::string::npos;
    }

    void begin(const QVector<FieldDef> &fields) override
    {
        for (int c = 0; c < fields.size(); ++c) {
            // Each key is stored with its leading ", " (none for the first field) and its trailing
            // " : ", so fields a and b give "\"a\" : " and ", \"b\" : ".
            std::string n = c > 0 ? ", " : "";
            appendJsonString(n, utf8(fields[c].name));
            m_names.push_back(n + " : ");
        }
        // An empty dataset therefore gives the byte-order mark followed by "[]".
        m_block.put(kBom);
        m_block.put('[');
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        // Kinds are taken from the first chunk only, so every later chunk must have the same
        // columns.
        if (m_kinds.empty()) {
            m_kinds = m_block.kinds(table);
            for (ValueKind &k : m_kinds) {
                // Demoted kinds go through writeString, where the separator is escaped along with
                // the rest of the text.
                if (!m_plainTimes && (k == ValueKind::Time || k == ValueKind::DateTime))
                    k = ValueKind::General;
            }
        }
        const int cols = table.columnCount();
        // Two extra bytes for the quotation marks around date and time values.
        const size_t fixedRoom = m_block.valueRoom() + 2;
        for (int r = from; r < to; ++r) {
            // m_rows is incremented here, before the fields, so it is already the 1-based record
            // number when writeString passes it to checkText.
            m_block.put(m_rows++ == 0 ? std::string_view("{ ", 2) : std::string_view(", { ", 4));
            for (int c = 0; c < cols; ++c) {
                const std::string &name = m_names[size_t(c)];
                const ColumnTable::Column &column = table.column(c);
                const ValueKind kind = m_kinds[size_t(c)];
                // The key is written into room that also holds the largest fixed value, and the
                // position is set after the value.
                char *p = put(m_block.room(name.size() + fixedRoom), name.data(), name.size());
                if (column.isNull(r)) {
                    m_block.setPos(put(p, "null", 4));
                    continue;
                }
                switch (kind) {
                case ValueKind::Int:
                    p = FieldText::putInt(p, column.intAt(r));
                    break;
                case ValueKind::Bool:
                    // Any non-zero value is true.
                    p = column.intAt(r) ? put(p, "true", 4) : put(p, "false", 5);
                    break;
                case ValueKind::Double:
                case ValueKind::Single:
                    p = putJsonNumber(p, FieldText::numberAt(column, r, table.def(c)));
                    break;
                case ValueKind::Decimal:
                    // A decimal column holds an unscaled integer; the field's scale says how many
                    // of its digits lie after the point.
                    p = putJsonDecimal(p, column.intAt(r), table.def(c).scale);
                    break;
                case ValueKind::Date:
                    *p++ = '"';
                    p = putIsoDate(p, std::int32_t(column.intAt(r)));
                    *p++ = '"';
                    break;
                case ValueKind::Time:
                    *p++ = '"';
                    p = putIsoTime(p, std::int32_t(column.intAt(r)), m_block.timeSeparator());
                    *p++ = '"';
                    break;
                case ValueKind::DateTime:
                    *p++ = '"';
                    p = putIsoDateTime(p, column.intAt(r), m_block.timeSeparator());
                    *p++ = '"';
                    break;
                case ValueKind::Text:
                case ValueKind::Binary:
                case ValueKind::General:
                    // The key is claimed first, because writeString reserves its own room.
                    m_block.setPos(p);
                    writeString(table, r, c, kind);
                    continue;
                }
                m_block.setPos(p);
            }
            m_block.put(std::string_view(" }", 2));
            m_block.endRecord();
        }
    }

    void finish() override
    {
        // The array is closed only here, so output from an unfinished writer is not complete JSON.
        m_block.put(']');
        m_block.finish();
    }

private:
    static char *put(char *p, const char *text, size_t size)
    {
        std::memcpy(p, text, size);
        return p + size;
    }

    // A JSON string: text checked and escaped, bytes in hexadecimal, the rest as its ISO field text.
    void writeString(const ColumnTable &table, int r, int c, ValueKind kind)
    {
        const ColumnTable::Column &column = table.column(c);
        const std::string_view text = m_block.variableText(table, r, c, kind);
        // Only text columns are checked; binary and general values are written without that check.
        if (kind == ValueKind::Text)
            checkText(text, false, m_rows, table.def(c).name, QString(), column.knownUtf8());
        // Six bytes at most for one (\u001B), and the quotation marks.
        char *p = m_block.room(6 * text.size() + 2);
        *p++ = '"';
        // Text without escaped bytes is copied unchanged.
        p = kEscaped.any(text.data(), text.data() + text.size()) ? putEscaped(p, text)
                                                                 : put(p, text.data(), text.size());
        *p++ = '"';
        m_block.setPos(p);
    }

    bool m_plainTimes = true;
    std::vector<std::string> m_names; // separator, quoted name and colon of each field
    std::vector<ValueKind> m_kinds;
    long long m_rows = 0;
};

} // namespace

std::unique_ptr<ExportWriter> createJsonWriter(Sink &sink, const RegionalSettings &rs)
{
    return std::make_unique<JsonWriter>(sink, rs);
}

namespace {

char *putEscaped(char *p, std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const unsigned char u = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up, and so every UTF-8 multi-byte sequence, pass through unchanged.
        if (u >= 0x20 && u != '"' && u != '\\') {
            *p++ = ch;
            continue;
        }
        *p++ = '\\';
        switch (u) {
        case '"':
            *p++ = '"';
            break;
        case '\\':
            *p++ = '\\';
            break;
        case '\b':
            *p++ = 'b';
            break;
        case '\t':
            *p++ = 't';
            break;
        case '\n':
            *p++ = 'n';
            break;
        case '\f':
            *p++ = 'f';
            break;
        case '\r':
            *p++ = 'r';
            break;
        default:
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = kHex[u >> 4];
            *p++ = kHex[u & 15];
            break;
        }
    }
    return p;
}

} // namespace

void appendJsonString(std::string &out, std::string_view text)
{
    const size_t at = out.size();
    // Grows the string for the worst case, six bytes per byte plus two quotation marks, then
    // shrinks it to the bytes actually written.
    out.resize(at + 6 * text.size() + 2);
    char *p = out.data() + at;
    *p++ = '"';
    p = putEscaped(p, text);
    *p++ = '"';
    out.resize(size_t(p - out.data()));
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
    // With 16 digits after the point, 1234.5 gives "1.2345000000000000e+03", which is rewritten
    // below as "1.2345000000000000E+003".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 16);
    const char *e = buf;
    // A finite value in scientific format always contains an 'e', so this scan stops inside the
    // buffer.
    while (*e != 'e')
        ++e;
    std::memcpy(p, buf, size_t(e - buf));
    p += e - buf;
    *p++ = 'E';
    *p++ = e[1];
    // The exponent is padded to at least three digits, so "+03" becomes "+003" while "+100" is
    // kept.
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
    // The magnitude is computed in unsigned arithmetic, so the most negative int64 value does not
    // overflow.
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(unscaled) : std::uint64_t(unscaled);
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
    const int count = int(r.ptr - digits);
    // Trailing zeros are dropped, but one digit always remains, so zero gives "0".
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
    // For example, unscaled -12300 with scale 2 has five digits, so the exponent is 5-1-2 = 2 and
    // the result is "-1.23" followed by fourteen zeros and "E+002"; zero gives exponent 0 and
    // "E+000".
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
    // The whole document is collected in memory and returned as bytes, byte-order mark included.
    return writeDatasetToMemory(dataset,
                                [&](Sink &sink) { return createJsonWriter(sink, dataset.settings()); });
}

void UlozitJSON(Dataset &dataset, const QString &file)
{
    // Writes the same document through writeDatasetToFile.
    writeDatasetToFile(dataset, file, [&](Sink &sink) { return createJsonWriter(sink, dataset.settings()); });
}
