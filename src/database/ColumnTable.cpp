#include "database/ColumnTable.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

constexpr size_t kSmallBlock = size_t(256) << 10;
constexpr size_t kLargeBlock = size_t(4) << 20;
constexpr size_t kHugePage = size_t(2) << 20;
} // namespace

ChunkArena::~ChunkArena()
{
    for (const Block &b : m_blocks) {
#if defined(__linux__)
        if (b.mapped) {
            munmap(b.base, b.size);
            continue;
        }
#endif
        ::operator delete(b.base);
    }
}

char *ChunkArena::allocate(size_t size)
{
    size = (size + 15) & ~size_t(15);
    if (size > m_left) {
        // A small result stays small; once it grows, blocks are large and huge-page aligned.
        const size_t want = std::max(size, m_blocks.empty() ? kSmallBlock : kLargeBlock);
        Block b{nullptr, want, false};
        char *start = nullptr;
#if defined(__linux__)
        if (want >= kLargeBlock) {
            const size_t mapped = want + kHugePage;
            void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            b = {static_cast<char *>(p), mapped, true};
            start = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) &
                                             ~std::uintptr_t(kHugePage - 1));
            madvise(start, want, MADV_HUGEPAGE);
        }
#endif
        if (!start) {
            b.base = static_cast<char *>(::operator new(want));
            start = b.base;
        }
        m_blocks.push_back(b);
        m_reserved += want;
        m_next = start;
        m_left = want;
    }
    char *p = m_next;
    m_next += size;
    m_left -= size;
    return p;
}

ColumnTable::Column::Column(StorageKind kind, ChunkArena *arena)
    : m_kind(kind), m_width(widthOf(kind)), m_arena(arena)
{
}

ColumnTable::Column::Chunk &ColumnTable::Column::startChunk()
{
    const size_t index = size_t(m_rows >> kChunkBits);
    if (index == m_chunks.size())
        return newChunk();
    m_tail = m_chunks[index].get();
    return *m_tail;
}

ColumnTable::Column::Chunk &ColumnTable::Column::newChunk()
{
    auto c = std::make_unique<Chunk>();
    c->nulls = reinterpret_cast<std::uint64_t *>(m_arena->allocate(kChunkRows / 8));
    std::memset(c->nulls, 0, kChunkRows / 8);
    if (m_kind == StorageKind::Bytes) {
        c->ends = reinterpret_cast<std::uint32_t *>(m_arena->allocate(sizeof(std::uint32_t) * kChunkRows));
        // Rows of one result are alike: the next chunk takes about as much as the last one did.
        size_t expected = 256;
        if (!m_chunks.empty())
            expected = std::max<size_t>(expected, m_chunks.back()->size + m_chunks.back()->size / 16);
        c->data = m_arena->allocate(expected);
        c->capacity = std::uint32_t(expected);
    } else {
        c->fixed = m_arena->allocate(size_t(kChunkRows) * size_t(m_width));
    }
    m_chunks.push_back(std::move(c));
    m_tail = m_chunks.back().get();
    return *m_tail;
}

void ColumnTable::Column::growData(Chunk &c, size_t needed)
{
    // The old run stays in the arena until the table goes: growth is rare after the first chunk.
    size_t capacity = std::max<size_t>(size_t(c.capacity) * 2, needed);
    capacity = std::min<size_t>(std::max(capacity, needed), size_t(UINT32_MAX));
    if (needed > capacity)
        throw std::length_error("chunk of text too large");
    char *data = m_arena->allocate(capacity);
    std::memcpy(data, c.data, c.size);
    c.data = data;
    c.capacity = std::uint32_t(capacity);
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
        return reinterpret_cast<const std::int16_t *>(c.fixed)[r];
    case StorageKind::Int32:
        return reinterpret_cast<const std::int32_t *>(c.fixed)[r];
    case StorageKind::Int64:
        return reinterpret_cast<const std::int64_t *>(c.fixed)[r];
    case StorageKind::Double:
        return std::int64_t(reinterpret_cast<const double *>(c.fixed)[r]);
    case StorageKind::Bytes:
        return 0;
    }
    return 0;
}

void ColumnTable::Column::writeFixed(Chunk &c, size_t r, std::int64_t v)
{
    char *p = c.fixed;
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

void ColumnTable::Column::appendNull()
{
    Chunk &c = tail();
    const int r = m_rows & (kChunkRows - 1);
    markNull(c, r, true);
    if (m_kind == StorageKind::Bytes)
        c.ends[r] = c.size;
    else
        std::memset(c.fixed + size_t(r) * size_t(m_width), 0, size_t(m_width));
    ++m_rows;
}

void ColumnTable::Column::adoptRows(Column &&other)
{
    for (auto &c : other.m_chunks)
        m_chunks.push_back(std::move(c));
    m_rows += other.m_rows;
    m_tail = m_chunks.empty() ? nullptr : m_chunks.back().get();
    other.m_chunks.clear();
    other.m_tail = nullptr;
    other.m_rows = 0;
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
    if (m_kind != StorageKind::Bytes)
        writeFixed(c, size_t(r), v);
}

void ColumnTable::Column::setDouble(int row, double v)
{
    Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
    const int r = row & (kChunkRows - 1);
    markNull(c, r, false);
    if (m_kind == StorageKind::Double)
        reinterpret_cast<double *>(c.fixed)[r] = v;
    else
        setInt(row, std::int64_t(v));
}

void ColumnTable::Column::setBytes(int row, const char *data, size_t size)
{
    Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
    const int r = row & (kChunkRows - 1);
    markNull(c, r, false);
    const std::uint32_t begin = r == 0 ? 0 : c.ends[r - 1];
    const std::uint32_t end = c.ends[r];
    const int rowsInChunk =
        (row >> kChunkBits) + 1 < int(m_chunks.size()) ? kChunkRows : ((m_rows - 1) & (kChunkRows - 1)) + 1;
    const size_t newSize = size_t(c.size) - (end - begin) + size;
    // The rest of the chunk moves behind the new value; edits are rare and chunks small.
    std::string tail(c.data + end, c.size - end);
    if (newSize > c.capacity)
        growData(c, newSize);
    if (size)
        std::memcpy(c.data + begin, data, size);
    std::memcpy(c.data + begin + size, tail.data(), tail.size());
    c.size = std::uint32_t(newSize);
    const std::int64_t delta = std::int64_t(size) - std::int64_t(end - begin);
    for (int k = r; k < rowsInChunk; ++k)
        c.ends[k] = std::uint32_t(std::int64_t(c.ends[k]) + delta);
}

size_t ColumnTable::Column::memoryUsed() const
{
    size_t total = 0;
    for (const auto &c : m_chunks) {
        total += kChunkRows / 8 + c->capacity;
        total += m_kind == StorageKind::Bytes ? sizeof(std::uint32_t) * kChunkRows
                                              : size_t(kChunkRows) * size_t(m_width);
    }
    return total;
}

void ColumnTable::reset(const QVector<FieldDef> &defs)
{
    m_defs = defs;
    m_columns.clear();
    m_arena = std::make_unique<ChunkArena>();
    m_adopted.clear();
    m_columns.reserve(size_t(defs.size()));
    for (const FieldDef &d : defs)
        m_columns.emplace_back(storageKind(d.type), m_arena.get());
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

void ColumnTable::appendTable(ColumnTable &&other)
{
    if (other.m_rows == 0)
        return;
    if (m_rows % kChunkRows == 0 && other.m_arena) {
        for (size_t c = 0; c < m_columns.size(); ++c)
            m_columns[c].adoptRows(std::move(other.m_columns[c]));
        m_adopted.push_back(std::move(other.m_arena));
        for (auto &a : other.m_adopted)
            m_adopted.push_back(std::move(a));
        m_rows += other.m_rows;
        other.reset(other.m_defs);
        return;
    }
    for (int row = 0; row < other.m_rows; ++row) {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const Column &from = other.m_columns[c];
            Column &to = m_columns[c];
            if (from.isNull(row)) {
                to.appendNull();
            } else if (from.kind() == StorageKind::Bytes) {
                const std::string_view b = from.bytesAt(row);
                to.appendBytes(b.data(), b.size());
            } else if (from.kind() == StorageKind::Double) {
                to.appendDouble(from.doubleAt(row));
            } else {
                to.appendInt(from.intAt(row));
            }
        }
        ++m_rows;
    }
    other.reset(other.m_defs);
}

size_t ColumnTable::memoryUsed() const
{
    size_t total = m_arena ? m_arena->reserved() : 0;
    for (const auto &a : m_adopted)
        total += a->reserved();
    return total;
}
