#pragma once

#include "database/FieldDef.h"

#include <QVector>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Hands out the chunks' memory in blocks that the table frees together. A table that grows into a
// large result gets large blocks backed by huge pages where the system offers them, so storing it
// costs few page faults; a table of one chunk gets one plain block sized for it, so the many chunks
// a window keeps cost what they hold.
class ChunkArena
{
public:
    enum class Use { Result, OneChunk };

    explicit ChunkArena(Use use = Use::Result) : m_use(use) {}
    ~ChunkArena();
    ChunkArena(const ChunkArena &) = delete;
    ChunkArena &operator=(const ChunkArena &) = delete;

    char *allocate(size_t size); // uninitialised, 16-byte aligned
    // The next allocations come from one block of at least this size.
    void reserve(size_t size);
    // Everything handed out is free again; the memory stays, in one block, for the next use.
    void rewind();
    size_t reserved() const { return m_reserved; }

private:
    struct Block
    {
        char *base;
        size_t size;
        bool mapped;
    };
    void addBlock(size_t size, bool large);
    void freeBlocks();

    Use m_use;
    std::vector<Block> m_blocks;
    char *m_next = nullptr;
    size_t m_left = 0;
    size_t m_reserved = 0;
};

// Records held column by column in fixed-size chunks: numbers at their native width, text and
// blobs packed into one byte run per chunk, nulls as bits. No per-cell objects, and growth never
// copies more than one chunk.
class ColumnTable
{
public:
    static constexpr int kChunkBits = 14;
    static constexpr int kChunkRows = 1 << kChunkBits;

    class Column
    {
    public:
        Column(StorageKind kind, ChunkArena *arena);

        StorageKind kind() const { return m_kind; }
        bool isNull(int row) const
        {
            const Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
            const int r = row & (kChunkRows - 1);
            return (c.nulls[size_t(r >> 6)] >> (r & 63)) & 1u;
        }
        std::int64_t intAt(int row) const;
        double doubleAt(int row) const
        {
            const Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
            return reinterpret_cast<const double *>(c.fixed)[row & (kChunkRows - 1)];
        }
        // Every value was appended as text known to be UTF-8 (the codec's: all text it fetches is
        // converted to UTF-8), so writers need not check it again.
        bool knownUtf8() const { return m_knownUtf8; }
        std::string_view bytesAt(int row) const
        {
            const Chunk &c = *m_chunks[size_t(row >> kChunkBits)];
            const int r = row & (kChunkRows - 1);
            const std::uint32_t begin = r == 0 ? 0 : c.ends[size_t(r - 1)];
            return std::string_view(c.data + begin, c.ends[size_t(r)] - begin);
        }

        // Appending (the row being appended is the next one).
        // Inline: a million-row fetch appends every cell through these.
        void appendNull();
        void appendInt(std::int64_t v)
        {
            Chunk &c = tail();
            const size_t r = size_t(m_rows & (kChunkRows - 1));
            switch (m_kind) {
            case StorageKind::Int16:
                reinterpret_cast<std::int16_t *>(c.fixed)[r] = std::int16_t(v);
                break;
            case StorageKind::Int32:
                reinterpret_cast<std::int32_t *>(c.fixed)[r] = std::int32_t(v);
                break;
            case StorageKind::Int64:
                reinterpret_cast<std::int64_t *>(c.fixed)[r] = v;
                break;
            case StorageKind::Double:
                reinterpret_cast<double *>(c.fixed)[r] = double(v);
                break;
            case StorageKind::Bytes:
                c.ends[r] = c.size;
                break;
            }
            ++m_rows;
        }
        void appendDouble(double v)
        {
            if (m_kind != StorageKind::Double) {
                appendInt(std::int64_t(v));
                return;
            }
            Chunk &c = tail();
            reinterpret_cast<double *>(c.fixed)[m_rows & (kChunkRows - 1)] = v;
            ++m_rows;
        }
        void appendBytes(const char *data, size_t size)
        {
            m_knownUtf8 = false;
            appendUtf8(data, size);
        }
        // The same for text known to be UTF-8.
        void appendUtf8(const char *data, size_t size)
        {
            Chunk &c = tail();
            if (c.size + size > c.capacity)
                growData(c, size_t(c.size) + size);
            std::memcpy(c.data + c.size, data, size);
            c.size += std::uint32_t(size);
            c.ends[m_rows & (kChunkRows - 1)] = c.size;
            ++m_rows;
        }
        // The value of a row of another column of the same kind.
        void appendValueOf(const Column &other, int row);
        // Room for this many bytes of text in the first chunk; 0 starts small.
        void setTextCapacityHint(size_t bytes) { m_textHint = bytes; }

        // Takes over the rows of a column of the same kind; this one must end on a whole chunk.
        void adoptRows(Column &&other);

        // Changing an existing row.
        void setNull(int row);
        void setInt(int row, std::int64_t v);
        void setDouble(int row, double v);
        void setBytes(int row, const char *data, size_t size);

        size_t memoryUsed() const;
        // Bytes of text and blobs held.
        size_t textBytes() const;

    private:
        struct Chunk
        {
            std::uint64_t *nulls = nullptr;
            char *fixed = nullptr;         // numbers
            char *data = nullptr;          // text and blobs
            std::uint32_t size = 0;        // bytes used in data
            std::uint32_t capacity = 0;    // bytes available in data
            std::uint32_t *ends = nullptr; // end offset of each row's bytes in data
        };
        // The chunk the next row goes to; a new row's null bit is already clear.
        Chunk &tail()
        {
            if ((m_rows & (kChunkRows - 1)) == 0)
                return startChunk();
            return *m_tail;
        }
        Chunk &startChunk();
        Chunk &newChunk();
        void markNull(Chunk &c, int r, bool null);
        void growData(Chunk &c, size_t needed);
        void writeFixed(Chunk &c, size_t r, std::int64_t v);

        StorageKind m_kind;
        int m_width;
        ChunkArena *m_arena;
        size_t m_textHint = 0; // text bytes the first chunk starts with; 0: a small start
        int m_rows = 0;
        bool m_knownUtf8 = true;
        std::vector<std::unique_ptr<Chunk>> m_chunks;
        Chunk *m_tail = nullptr; // the last chunk, which appends go to
    };

    ColumnTable() = default;
    explicit ColumnTable(const QVector<FieldDef> &defs) { reset(defs); }

    void reset(const QVector<FieldDef> &defs);
    void clearRows();
    // The bytes of text each column holds, for sizing the next chunk of the same result.
    std::vector<size_t> textSizes() const;
    // Empty, for one chunk of rows (kChunkRows) like the last: its memory in one block that holds
    // such a chunk, each column's text as much as textSizes gave and a little more. Keeps the
    // columns and, when they fit, the memory it had.
    void resetForChunk(const std::vector<size_t> &textSizes = {});

    int columnCount() const { return m_defs.size(); }
    int rowCount() const { return m_rows; }
    const FieldDef &def(int col) const { return m_defs[col]; }
    const QVector<FieldDef> &defs() const { return m_defs; }
    Column &column(int col) { return m_columns[size_t(col)]; }
    const Column &column(int col) const { return m_columns[size_t(col)]; }

    // Call after every column got its value for the new row.
    void commitRow() { ++m_rows; }
    // Appends a row of nulls.
    void appendNullRow();
    // Appends a copy of one row of a table with the same columns.
    void appendRowOf(const ColumnTable &other, int row);
    // Appends the rows of a table with the same columns. When this table ends on a whole chunk
    // (as fetched chunks do) the other's chunks and memory are taken over without copying.
    void appendTable(ColumnTable &&other);
    size_t memoryUsed() const;

private:
    void rebuild(const QVector<FieldDef> &defs, std::unique_ptr<ChunkArena> arena);

    QVector<FieldDef> m_defs;
    std::unique_ptr<ChunkArena> m_arena;
    std::vector<std::unique_ptr<ChunkArena>> m_adopted; // memory of chunks taken over
    std::vector<Column> m_columns;
    int m_rows = 0;
};

// Tables of chunks already consumed, kept so that the next chunks of a streamed result take their
// memory back instead of asking the system for it again. Shared by the thread that fetches and the
// one that writes.
class ChunkPool
{
public:
    // An empty table for one chunk with these columns: one given back when there is one (a pool
    // serves the chunks of one result).
    ColumnTable take(const QVector<FieldDef> &defs, const std::vector<size_t> &textSizes);
    void giveBack(ColumnTable &&table);

private:
    std::mutex m_mutex;
    std::vector<ColumnTable> m_tables;
};
