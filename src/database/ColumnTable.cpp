/*
 * Stores query results column by column in chunks of kChunkRows rows, carved out of a bump-pointer
 * arena. Each chunk of a column holds a null bitmap and either a packed array of fixed-width
 * numbers or a run of text with the end offset of every row. ChunkArena hands out 16-byte-rounded
 * pieces of large blocks and frees them only all together. A ColumnTable owns its arena plus the
 * arenas of tables whose chunks it adopted, which keeps those chunks valid. ChunkPool recycles
 * tables under a mutex, and resetForChunk sizes a table's arena in advance from the text sizes of
 * an earlier chunk.
 */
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
// Bytes per value in a fixed-width array; text columns store no fixed values, hence 0.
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

// Block sizes: 256 KiB for a first or single-chunk block, 4 MiB once a result grows, and the 2 MiB
// alignment used for huge pages.
constexpr size_t kSmallBlock = size_t(256) << 10;
constexpr size_t kLargeBlock = size_t(4) << 20;
constexpr size_t kHugePage = size_t(2) << 20;
} // namespace

ChunkArena::~ChunkArena()
{
    freeBlocks();
}

void ChunkArena::freeBlocks()
{
    // Mapped blocks are unmapped with the whole mapped length, which addBlock stored in size; the
    // other blocks came from operator new.
    for (const Block &b : m_blocks) {
#if defined(__linux__)
        if (b.mapped) {
            munmap(b.base, b.size);
            continue;
        }
#endif
        ::operator delete(b.base);
    }
    m_blocks.clear();
    // With the bump state cleared, the next allocate has to add a block first.
    m_next = nullptr;
    m_left = 0;
    m_reserved = 0;
}

void ChunkArena::addBlock(size_t want, bool large)
{
    Block b{nullptr, want, false};
    char *start = nullptr;
#if defined(__linux__)
    if (large) {
        // Mapping one huge page extra leaves room to round the start up to a 2 MiB boundary and
        // still have want bytes after it; an mmap failure is reported like a failed new.
        const size_t mapped = want + kHugePage;
        void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        b = {static_cast<char *>(p), mapped, true};
        start = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) &
                                         ~std::uintptr_t(kHugePage - 1));
        // Only a hint, and its result is not checked: the block is used the same way whether or
        // not the kernel backs it with huge pages.
        madvise(start, want, MADV_HUGEPAGE);
    }
#else
    (void)large;
#endif
    if (!start) {
        b.base = static_cast<char *>(::operator new(want));
        start = b.base;
    }
    // m_reserved counts the usable bytes, not the extra mapped for alignment. Whatever was left in
    // the previous block is abandoned, since allocations come only from the newest block.
    m_blocks.push_back(b);
    m_reserved += want;
    m_next = start;
    m_left = want;
}

char *ChunkArena::allocate(size_t size)
{
    // Rounds up to a multiple of 16: 1 byte takes 16 and 17 bytes take 32.
    size = (size + 15) & ~size_t(15);
    if (size > m_left) {
        if (m_use == Use::OneChunk) {
            // Beyond what the chunk was sized for (its first text grows): plain blocks.
            addBlock(std::max(size, kSmallBlock), false);
        } else {
            // A small result stays small; once it grows, blocks are large and huge-page aligned.
            const size_t want = std::max(size, m_blocks.empty() ? kSmallBlock : kLargeBlock);
            // Example: a 1 MiB request to an empty arena gets a plain 1 MiB block; any later
            // overflow gets at least 4 MiB, mapped on Linux.
            addBlock(want, want >= kLargeBlock);
        }
    }
    char *p = m_next;
    m_next += size;
    m_left -= size;
    return p;
}

void ChunkArena::reserve(size_t size)
{
    size = (size + 15) & ~size_t(15);
    // Adds a plain block of exactly the rounded size, so allocations that add up to at most that
    // size fit without another block.
    if (size > m_left)
        addBlock(size, false);
}

void ChunkArena::rewind()
{
    // Pieces handed out before a rewind lie in memory that will be handed out again; rebuild drops
    // the columns that pointed into it.
    if (m_blocks.size() == 1 && !m_blocks.front().mapped) {
        m_next = m_blocks.front().base;
        m_left = m_blocks.front().size;
        return;
    }
    // Several blocks: one of their size together serves the next use.
    const size_t total = m_reserved;
    freeBlocks();
    // A single mapped block is also freed and replaced by a plain one, so a rewind never keeps a
    // huge-page block.
    if (total > 0)
        addBlock(total, false);
}

ColumnTable::Column::Column(StorageKind kind, ChunkArena *arena)
    : m_kind(kind), m_width(widthOf(kind)), m_arena(arena)
{
}

ColumnTable::Column::Chunk &ColumnTable::Column::startChunk()
{
    // After adoptRows the last chunk can be a partly filled one taken from another table, so the
    // chunk for the next row may already exist; it is then reused rather than added.
    const size_t index = size_t(m_rows >> kChunkBits);
    if (index == m_chunks.size())
        return newChunk();
    m_tail = m_chunks[index].get();
    return *m_tail;
}

ColumnTable::Column::Chunk &ColumnTable::Column::newChunk()
{
    auto c = std::make_unique<Chunk>();
    // Zeroed so that every row of a new chunk starts out not null.
    c->nulls = reinterpret_cast<std::uint64_t *>(m_arena->allocate(kChunkRows / 8));
    std::memset(c->nulls, 0, kChunkRows / 8);
    if (m_kind == StorageKind::Bytes) {
        c->ends = reinterpret_cast<std::uint32_t *>(m_arena->allocate(sizeof(std::uint32_t) * kChunkRows));
        // Rows of one result are alike: the next chunk takes about as much as the last one did.
        size_t expected = std::max<size_t>(256, m_textHint + m_textHint / 16);
        if (!m_chunks.empty())
            expected = std::max<size_t>(expected, m_chunks.back()->size + m_chunks.back()->size / 16);
        // Example: a hint of 1 600 bytes asks for 1 700, and if the previous chunk holds 3 200
        // bytes, for 3 400; never less than 256.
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
    // The old run stays in the arena until the table goes: growth is rare after the first chunk,
    // and once some rows are in, the room grows at once to what the whole chunk will take.
    size_t capacity = std::max<size_t>(size_t(c.capacity) * 2, needed);
    // rows is the number of rows the chunk already holds. From 64 rows on, the average per row
    // predicts the full chunk: 100 rows needing 10 000 bytes give 100 bytes a row, times
    // kChunkRows, plus a sixteenth.
    const size_t rows = size_t(m_rows & (kChunkRows - 1));
    if (rows >= 64)
        capacity = std::max(capacity, needed / rows * kChunkRows + needed / rows * kChunkRows / 16);
    // The ends and the capacity are 32-bit, so a chunk's text cannot exceed UINT32_MAX bytes;
    // beyond that the call throws length_error.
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
    // Row 70 of a chunk is bit 6 of word 1.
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
        // A double is truncated toward zero and text columns give 0; null rows of number columns
        // hold 0, so they also read as 0.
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
    // A null text takes no bytes: its end equals the previous end, so the next row's begin is
    // still correct.
    if (m_kind == StorageKind::Bytes)
        c.ends[r] = c.size;
    else
        std::memset(c.fixed + size_t(r) * size_t(m_width), 0, size_t(m_width));
    ++m_rows;
}

void ColumnTable::Column::appendValueOf(const Column &other, int row)
{
    if (other.isNull(row)) {
        appendNull();
    } else if (other.kind() == StorageKind::Bytes) {
        const std::string_view b = other.bytesAt(row);
        // Keeps the source column's knowledge that its bytes are UTF-8.
        if (other.m_knownUtf8)
            appendUtf8(b.data(), b.size());
        else
            appendBytes(b.data(), b.size());
    } else if (other.kind() == StorageKind::Double) {
        appendDouble(other.doubleAt(row));
    } else {
        appendInt(other.intAt(row));
    }
}

void ColumnTable::Column::adoptRows(Column &&other)
{
    // The chunks move, but their memory stays in the other table's arena, which appendTable keeps
    // alive. The rows must end on a chunk boundary here, or row numbers would no longer map to
    // chunks by row >> kChunkBits.
    m_knownUtf8 = m_knownUtf8 && other.m_knownUtf8;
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
    // The value is cleared first because setBytes and setInt mark the row not null; the null bit
    // is set last.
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
    // On a text column only the null bit changes and the text is kept.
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
    // Arbitrary bytes replace the value, so the column can no longer be taken as all UTF-8.
    m_knownUtf8 = false;
    Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
    const int r = row & (kChunkRows - 1);
    markNull(c, r, false);
    const std::uint32_t begin = r == 0 ? 0 : c.ends[r - 1];
    const std::uint32_t end = c.ends[r];
    // Only the last chunk can be partly filled: with m_rows = kChunkRows + 3 it holds 3 rows, and
    // only their ends are shifted.
    const int rowsInChunk =
        (row >> kChunkBits) + 1 < int(m_chunks.size()) ? kChunkRows : ((m_rows - 1) & (kChunkRows - 1)) + 1;
    const size_t newSize = size_t(c.size) - (end - begin) + size;
    // The rest of the chunk moves behind the new value; edits are rare and chunks small.
    std::string tail(c.data + end, c.size - end);
    // The tail was saved first because a longer value written at begin would overwrite it, and
    // growData copies only the old contents into the new run.
    if (newSize > c.capacity)
        growData(c, newSize);
    if (size)
        std::memcpy(c.data + begin, data, size);
    std::memcpy(c.data + begin + size, tail.data(), tail.size());
    c.size = std::uint32_t(newSize);
    const std::int64_t delta = std::int64_t(size) - std::int64_t(end - begin);
    // Example: ends 3, 8, 10; setting row 1 (bytes 3 to 8) to 2 bytes makes the size 7 and delta
    // −3, giving ends 3, 5, 7.
    for (int k = r; k < rowsInChunk; ++k)
        c.ends[k] = std::uint32_t(std::int64_t(c.ends[k]) + delta);
}

size_t ColumnTable::Column::textBytes() const
{
    size_t total = 0;
    // Counts the text bytes in use, not the capacity; resetForChunk uses these totals to size the
    // next chunk.
    for (const auto &c : m_chunks)
        total += c->size;
    return total;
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
    rebuild(defs, std::make_unique<ChunkArena>());
}

void ColumnTable::rebuild(const QVector<FieldDef> &defs, std::unique_ptr<ChunkArena> arena)
{
    m_defs = defs;
    // The columns are cleared before the old arena is released, since their chunks point into it;
    // the adopted arenas are dropped after them.
    m_columns.clear();
    m_arena = std::move(arena);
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

std::vector<size_t> ColumnTable::textSizes() const
{
    std::vector<size_t> sizes;
    sizes.reserve(m_columns.size());
    for (const Column &column : m_columns)
        sizes.push_back(column.textBytes());
    return sizes;
}

void ColumnTable::resetForChunk(const std::vector<size_t> &textSizes)
{
    // What one chunk of these columns takes: null bits, numbers or the ends of the texts, the texts.
    size_t bytes = 0;
    for (int c = 0; c < m_defs.size(); ++c) {
        const StorageKind kind = storageKind(m_defs[c].type);
        // The extra 16 bytes per allocation cover the rounding that allocate applies.
        bytes += kChunkRows / 8 + 16;
        if (kind == StorageKind::Bytes) {
            const size_t text = size_t(c) < textSizes.size() ? textSizes[size_t(c)] : 0;
            // The text estimate matches what newChunk will ask for with the same hint, including
            // its 256-byte floor.
            bytes += sizeof(std::uint32_t) * kChunkRows + 16 + std::max<size_t>(256, text + text / 16) + 16;
        } else {
            bytes += size_t(kChunkRows) * size_t(widthOf(kind)) + 16;
        }
    }
    std::unique_ptr<ChunkArena> arena;
    // The current arena is reused only when no adopted arena holds chunks and it already has
    // enough room; otherwise a single-chunk arena takes all the room up front in one block.
    if (m_arena && m_adopted.empty() && m_arena->reserved() >= bytes) {
        arena = std::move(m_arena);
        arena->rewind();
    } else {
        arena = std::make_unique<ChunkArena>(ChunkArena::Use::OneChunk);
        arena->reserve(bytes);
    }
    rebuild(QVector<FieldDef>(m_defs), std::move(arena));
    // The hints make each text column's first chunk ask for about as much text as the earlier
    // chunk had.
    for (size_t c = 0; c < m_columns.size() && c < textSizes.size(); ++c)
        m_columns[c].setTextCapacityHint(textSizes[c]);
}

ColumnTable ChunkPool::take(const QVector<FieldDef> &defs, const std::vector<size_t> &textSizes)
{
    ColumnTable table;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_tables.empty()) {
            table = std::move(m_tables.back());
            m_tables.pop_back();
        }
    }
    // A recycled table keeps its own field definitions, and defs only builds a table the pool did
    // not have; the reset happens outside the lock.
    if (table.columnCount() == 0)
        table.reset(defs);
    table.resetForChunk(textSizes);
    return table;
}

void ChunkPool::giveBack(ColumnTable &&table)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tables.push_back(std::move(table));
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
    // Example: with 0 or exactly kChunkRows rows, the other table's chunks are taken whole; with 5
    // rows, each row is copied instead.
    if (m_rows % kChunkRows == 0 && other.m_arena) {
        for (size_t c = 0; c < m_columns.size(); ++c)
            m_columns[c].adoptRows(std::move(other.m_columns[c]));
        m_adopted.push_back(std::move(other.m_arena));
        for (auto &a : other.m_adopted)
            m_adopted.push_back(std::move(a));
        m_rows += other.m_rows;
        // The other table is left empty, with a fresh arena and the same columns.
        other.reset(other.m_defs);
        return;
    }
    for (int row = 0; row < other.m_rows; ++row)
        appendRowOf(other, row);
    other.reset(other.m_defs);
}

void ColumnTable::appendRowOf(const ColumnTable &other, int row)
{
    // Columns are matched by position, so other needs at least as many columns.
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_columns[c].appendValueOf(other.m_columns[c], row);
    ++m_rows;
}

size_t ColumnTable::memoryUsed() const
{
    // Counts the blocks this arena and the adopted ones have taken, not the bytes in use.
    size_t total = m_arena ? m_arena->reserved() : 0;
    for (const auto &a : m_adopted)
        total += a->reserved();
    return total;
}
