/*
 * Handles the block writer's buffer and the text of single values. Bytes build up in one heap
 * block between m_data and m_end. handAll passes what has been written to the sink and rewinds,
 * and makeRoom does the same before swapping in a larger block when one request still does not
 * fit. putValue writes a direct kind at the caller's position and leaves m_pos alone, while
 * variableText gives the other kinds as text for the caller to copy in.
 */
#include "export/BlockWriter.h"

#include "database/FieldText.h"

using namespace WriterSupport;

// The block is a quarter larger than Sink::kBlockSize because endRecord hands it over only once a
// record ends past kBlockSize, so a record may run into the extra quarter first.
BlockWriter::BlockWriter(Sink &sink, const RegionalSettings &rs, Dates dates)
    : m_sink(sink), m_rs(rs), m_dates(dates), m_point(rs.decimalUtf8()),
      m_timeSeparator(utf8(QString(rs.timeSeparator()))), m_valueRoom(directRoom(rs)),
      m_data(new char[Sink::kBlockSize + Sink::kBlockSize / 4]), m_pos(m_data.get()),
      m_end(m_pos + Sink::kBlockSize + Sink::kBlockSize / 4)
{
}

void BlockWriter::handAll()
{
    const size_t size = size_t(m_pos - m_data.get());
    if (size > 0)
        m_sink.write(m_data.get(), size);
    // Counting the handed bytes keeps written() continuous across the rewind below.
    m_handed += (long long)size;
    m_pos = m_data.get();
}

void BlockWriter::makeRoom(size_t n)
{
    handAll();
    // After the flush the whole block is free, so a request that still does not fit is larger than
    // the block. The new block is therefore always bigger than the old one, and the old bytes were
    // already handed over.
    if (size_t(m_end - m_pos) >= n)
        return;
    // A value larger than the block gets a block of its own size.
    m_data.reset(new char[n]);
    m_pos = m_data.get();
    m_end = m_pos + n;
}

char *BlockWriter::putValue(char *p, ValueKind kind, const ColumnTable::Column &column, int row,
                            const FieldDef &def) const
{
    const bool regional = m_dates == Dates::Regional;
    switch (kind) {
    case ValueKind::Int:
        return FieldText::putInt(p, column.intAt(row));
    case ValueKind::Decimal:
        return FieldText::putDecimal(p, column.intAt(row), def.scale, m_point);
    case ValueKind::Double:
        return FieldText::putFloat(p, column.doubleAt(row), m_point);
    case ValueKind::Single:
        return FieldText::putSingle(p, column.doubleAt(row), m_point);
    case ValueKind::Bool:
        if (column.intAt(row)) {
            std::memcpy(p, "True", 4);
            return p + 4;
        }
        std::memcpy(p, "False", 5);
        return p + 5;
    case ValueKind::Date:
        return regional ? putRegionalDate(p, std::int32_t(column.intAt(row)), m_rs)
                        : putIsoDate(p, std::int32_t(column.intAt(row)));
    case ValueKind::Time:
        return regional ? putRegionalTime(p, std::int32_t(column.intAt(row)), m_rs)
                        : putIsoTime(p, std::int32_t(column.intAt(row)), m_timeSeparator);
    case ValueKind::DateTime:
        return regional ? putRegionalDateTime(p, column.intAt(row), m_rs)
                        : putIsoDateTime(p, column.intAt(row), m_timeSeparator);
    case ValueKind::Text:
    case ValueKind::Binary:
    case ValueKind::General:
        // Variable kinds write nothing here and return p unchanged; their text comes from
        // variableText.
        break;
    }
    return p;
}

std::string_view BlockWriter::variableText(const ColumnTable &table, int row, int col, ValueKind kind)
{
    // Stored text comes back as a view of the column's own bytes with no copy; the other kinds are
    // built in m_scratch, which the next call clears.
    if (kind == ValueKind::Text)
        return table.column(col).bytesAt(row);
    m_scratch.clear();
    if (m_dates == Dates::Regional)
        appendExportText(m_scratch, table, row, col, m_rs);
    else
        appendIsoFieldText(m_scratch, table, row, col, m_rs, m_timeSeparator);
    return m_scratch;
}
