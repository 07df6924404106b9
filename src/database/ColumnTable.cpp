#include "ColumnTable.h"

#include <cstring>

namespace {
int widthOf(StorageKind kind)
{
    switch (kind) {
    case StorageKind::Int16:
        return 2;
    case StorageKind::Int32:
        return 4;
    case StorageKind::Int64:
        return 8;
    case StorageKind::Double:
        return 8;
    case StorageKind::Bytes:
        return 0;
    }
    return 0;
}
} // namespace

ColumnTable::Column::Column(StorageKind kind) : m_kind(kind), m_width(widthOf(kind)) {}

ColumnTable::Column::Chunk &ColumnTable::Column::chunkForAppend()
{
    const size_t index = size_t(m_rows >> kChunkBits);
    if (index == m_chunks.size())
        return newChunk();
    return *m_chunks[index];
}

ColumnTable::Column::Chunk &ColumnTable::Column::newChunk()
{
    size_t expected = 0;
    if (!m_chunks.empty()) {
        std::string &done = m_chunks.back()->data;
        // A full chunk is trimmed only when much of it is spare: trimming copies it.
        if (done.capacity() - done.size() > done.size() / 4)
            done.shrink_to_fit();
        // Rows of one result are alike: the next chunk takes about as much, so it never regrows.
        expected = done.size() + done.size() / 16;
    }
    auto c = std::make_unique<Chunk>();
    c->nulls.assign(kChunkRows / 64, 0);
    if (m_kind == StorageKind::Bytes) {
        c->ends.reserve(kChunkRows);
        c->data.reserve(expected);
    } else {
        c->fixed.allocate(size_t(kChunkRows) * size_t(m_width));
    }
    m_chunks.push_back(std::move(c));
    return *m_chunks.back();
}

void ColumnTable::Column::markNull(Chunk &c, int r, bool null)
{
    const std::uint64_t bit = std::uint64_t(1) << (r & 63);
    if (null)
        c.nulls[size_t(r >> 6)] |= bit;
    else
        c.nulls[size_t(r >> 6)] &= ~bit;
}

std::int64_t ColumnTable::Column::intAt(int row) const
{
    const Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
    const int r = row & (kChunkRows - 1);
    switch (m_kind) {
    case StorageKind::Int16:
        return reinterpret_cast<const std::int16_t *>(c.fixed.data())[r];
    case StorageKind::Int32:
        return reinterpret_cast<const std::int32_t *>(c.fixed.data())[r];
    case StorageKind::Int64:
        return reinterpret_cast<const std::int64_t *>(c.fixed.data())[r];
    case StorageKind::Double:
        return std::int64_t(reinterpret_cast<const double *>(c.fixed.data())[r]);
    case StorageKind::Bytes:
        return 0;
    }
    return 0;
}

void ColumnTable::Column::appendNull()
{
    Chunk &c = chunkForAppend();
    const int r = m_rows & (kChunkRows - 1);
    markNull(c, r, true);
    if (m_kind == StorageKind::Bytes)
        c.ends.push_back(std::uint32_t(c.data.size()));
    else
        std::memset(c.fixed.data() + size_t(r) * size_t(m_width), 0, size_t(m_width));
    ++m_rows;
}

// A new row's null bit is already clear, so appends only write the value.
void ColumnTable::Column::appendInt(std::int64_t v)
{
    Chunk &c = chunkForAppend();
    const size_t r = size_t(m_rows & (kChunkRows - 1));
    char *p = c.fixed.data();
    switch (m_kind) {
    case StorageKind::Int16:
        reinterpret_cast<std::int16_t *>(p)[r] = std::int16_t(v);
        break;
    case StorageKind::Int32:
        reinterpret_cast<std::int32_t *>(p)[r] = std::int32_t(v);
        break;
    case StorageKind::Int64:
        reinterpret_cast<std::int64_t *>(p)[r] = v;
        break;
    case StorageKind::Double:
        reinterpret_cast<double *>(p)[r] = double(v);
        break;
    case StorageKind::Bytes:
        c.ends.push_back(std::uint32_t(c.data.size()));
        break;
    }
    ++m_rows;
}

void ColumnTable::Column::appendDouble(double v)
{
    if (m_kind != StorageKind::Double) {
        appendInt(std::int64_t(v));
        return;
    }
    Chunk &c = chunkForAppend();
    reinterpret_cast<double *>(c.fixed.data())[m_rows & (kChunkRows - 1)] = v;
    ++m_rows;
}

void ColumnTable::Column::appendBytes(const char *data, size_t size)
{
    Chunk &c = chunkForAppend();
    c.data.append(data, size);
    c.ends.push_back(std::uint32_t(c.data.size()));
    ++m_rows;
}

void ColumnTable::Column::setNull(int row)
{
    Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
    if (m_kind == StorageKind::Bytes)
        setBytes(row, nullptr, 0);
    else
        setInt(row, 0);
    markNull(c, row & (kChunkRows - 1), true);
}

void ColumnTable::Column::setInt(int row, std::int64_t v)
{
    Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
    const int r = row & (kChunkRows - 1);
    markNull(c, r, false);
    char *p = c.fixed.data();
    switch (m_kind) {
    case StorageKind::Int16:
        reinterpret_cast<std::int16_t *>(p)[r] = std::int16_t(v);
        break;
    case StorageKind::Int32:
        reinterpret_cast<std::int32_t *>(p)[r] = std::int32_t(v);
        break;
    case StorageKind::Int64:
        reinterpret_cast<std::int64_t *>(p)[r] = v;
        break;
    case StorageKind::Double:
        reinterpret_cast<double *>(p)[r] = double(v);
        break;
    case StorageKind::Bytes:
        break;
    }
}

void ColumnTable::Column::setDouble(int row, double v)
{
    Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
    const int r = row & (kChunkRows - 1);
    markNull(c, r, false);
    if (m_kind == StorageKind::Double)
        reinterpret_cast<double *>(c.fixed.data())[r] = v;
    else
        setInt(row, std::int64_t(v));
}

void ColumnTable::Column::setBytes(int row, const char *data, size_t size)
{
    Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
    const int r = row & (kChunkRows - 1);
    markNull(c, r, false);
    const std::uint32_t begin = r == 0 ? 0 : c.ends[size_t(r - 1)];
    const std::uint32_t end = c.ends[size_t(r)];
    c.data.replace(begin, end - begin, data ? data : "", size);
    const std::int64_t delta = std::int64_t(size) - std::int64_t(end - begin);
    for (size_t k = size_t(r); k < c.ends.size(); ++k)
        c.ends[k] = std::uint32_t(std::int64_t(c.ends[k]) + delta);
}

size_t ColumnTable::Column::memoryUsed() const
{
    size_t total = 0;
    for (const auto &c : m_chunks)
        total += c->nulls.capacity() * 8 + c->fixed.capacity() + c->data.capacity() + c->ends.capacity() * 4;
    return total;
}

void ColumnTable::Column::finish()
{
    if (!m_chunks.empty()) {
        m_chunks.back()->data.shrink_to_fit();
        m_chunks.back()->ends.shrink_to_fit();
    }
}

void ColumnTable::reset(const QVector<FieldDef> &defs)
{
    m_defs = defs;
    m_columns.clear();
    m_columns.reserve(size_t(defs.size()));
    for (const FieldDef &d : defs)
        m_columns.emplace_back(storageKind(d.type));
    m_rows = 0;
}

void ColumnTable::clearRows()
{
    reset(QVector<FieldDef>(m_defs));
}

void ColumnTable::appendNullRow()
{
    for (Column &c : m_columns)
        c.appendNull();
    ++m_rows;
}

void ColumnTable::finish()
{
    for (Column &c : m_columns)
        c.finish();
}

size_t ColumnTable::memoryUsed() const
{
    size_t total = 0;
    for (const Column &c : m_columns)
        total += c.memoryUsed();
    return total;
}
