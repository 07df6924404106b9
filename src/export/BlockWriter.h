#pragma once

#include "database/ColumnTable.h"
#include "database/RegionalSettings.h"
#include "export/Sink.h"
#include "export/WriterSupport.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The text writers' one block of bytes and their direct path for values: a value is written at
// pos() after room(n) made space for n bytes, and setPos() moves the end past it, with no string
// append and no check of capacity per byte; full blocks go to the sink. Numbers, booleans, dates
// and times are written straight from their stored form, with no allocation per value.
class BlockWriter
{
public:
    // How dates and times are written: their field text (the regional patterns) or the ISO forms of
    // appendIsoFieldText.
    enum class Dates { Regional, Iso };

    // The settings must outlive the writer (the export writer's own copy).
    BlockWriter(Sink &sink, const RegionalSettings &rs, Dates dates);
    BlockWriter(const BlockWriter &) = delete;
    BlockWriter &operator=(const BlockWriter &) = delete;

    // Space for n more bytes at the returned position: when they do not fit, what is written goes
    // to the sink first, and the block grows for a value larger than itself.
    char *room(size_t n)
    {
        if (size_t(m_end - m_pos) < n)
            makeRoom(n);
        return m_pos;
    }
    char *pos() const { return m_pos; }
    void setPos(char *p) { m_pos = p; }
    void put(std::string_view text)
    {
        char *p = room(text.size());
        std::memcpy(p, text.data(), text.size());
        m_pos = p + text.size();
    }
    void put(char ch)
    {
        *room(1) = ch;
        ++m_pos;
    }
    // After a record: a full block goes to the sink.
    void endRecord()
    {
        if (size_t(m_pos - m_data.get()) >= Sink::kBlockSize)
            handAll();
    }
    // Hands the rest to the sink.
    void finish() { handAll(); }
    // Bytes written so far, those handed over included.
    long long written() const { return m_handed + (m_pos - m_data.get()); }

    // The kind of each column, decided at the first table (every later one has the same columns).
    const std::vector<WriterSupport::ValueKind> &kinds(const ColumnTable &table)
    {
        if (m_kinds.empty())
            m_kinds = WriterSupport::valueKinds(table, m_rs, m_dates == Dates::Regional);
        return m_kinds;
    }
    // Text, bytes and the types without a direct path: written through putText.
    static bool isVariable(WriterSupport::ValueKind kind)
    {
        return kind == WriterSupport::ValueKind::Text || kind == WriterSupport::ValueKind::Binary ||
               kind == WriterSupport::ValueKind::General;
    }
    // Room enough for one value of a direct kind.
    size_t valueRoom() const { return m_valueRoom; }
    // The field text of a value of a direct kind, not null, written at p; returns the end. Numbers
    // with the settings' decimal separator, booleans True and False, dates and times as set.
    char *putValue(char *p, WriterSupport::ValueKind kind, const ColumnTable::Column &column, int row,
                   const FieldDef &def) const;
    // The text of a value of a variable kind, not null: text as stored, bytes in hexadecimal, the rest
    // as its field text (regional or with the ISO dates). Valid until the next call.
    std::string_view variableText(const ColumnTable &table, int row, int col, WriterSupport::ValueKind kind);
    const std::string &timeSeparator() const { return m_timeSeparator; }

private:
    void makeRoom(size_t n);
    void handAll();

    Sink &m_sink;
    const RegionalSettings &m_rs;
    const Dates m_dates;
    const std::string m_point;
    const std::string m_timeSeparator;
    const size_t m_valueRoom;
    std::vector<WriterSupport::ValueKind> m_kinds;
    std::unique_ptr<char[]> m_data;
    char *m_pos;
    char *m_end;
    long long m_handed = 0;
    std::string m_scratch;
};
