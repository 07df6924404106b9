/*
 * Saves and loads datasets as a binary packet. The head holds a signature, a version, a reserved
 * 16-bit field, the column definitions and the record count. Each record follows as one marker
 * byte per column (1 for null, 0 for a value), then the value in its column's storage form, with
 * every number little-endian. PacketWriter gathers record bytes in a BlockWriter whose sink is
 * HeldBlocks, because the count comes before the records; finish then writes the head and the
 * blocks, either raw or through one zlib stream. PacketReader and LoadedDataset walk the same
 * layout back and fail with the byte position on anything out of place.
 */
#include "export/ExportDataset.h"

#include "database/Dataset.h"
#include "database/Error.h"
#include "database/FieldText.h"
#include "database/MemoryDataset.h"
#include "export/ExportWriter.h"
#include "export/FileSink.h"
#include "export/MemorySink.h"
#include "export/WriterSupport.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

using namespace WriterSupport;

namespace {

const char kSignature[4] = {'V', 'L', 'D', 'S'};
const std::uint16_t kVersion = 1;
// On load, type codes from 0 up to ftWideMemo are accepted and larger ones are refused.
const int kTypeCount = int(FieldType::ftWideMemo) + 1;

template <typename T> void put(std::string &out, T value)
{
    // Little-endian whatever the machine.
    using U = std::make_unsigned_t<T>;
    // For example, int16 -2 becomes 0xFFFE and is written FE FF; shifting the unsigned form fills
    // with zeros instead of copies of the sign.
    U u = static_cast<U>(value);
    char bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = char(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
    out.append(bytes, sizeof(T));
}

// The same written at p; returns the end.
template <typename T> char *put(char *p, T value)
{
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        *p++ = char(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
    return p;
}

// The records of a packet as the block writer hands them over, kept until the packet is written.
class HeldBlocks : public Sink
{
public:
    // Each handed block is copied into its own string, because BlockWriter rewinds and reuses its
    // buffer after handing it over.
    void write(const char *data, size_t size) override { blocks.emplace_back(data, size); }
    std::vector<std::string> blocks;
};

// The packet of records given chunk by chunk: the records are held until the last one, as the
// packet counts them before them; finish() writes the whole packet, through zlib when compressed.
class PacketWriter : public ExportWriter
{
public:
    // m_held is declared before m_records, so it is constructed by the time m_records takes it as
    // its sink. m_rs is the ExportWriter base's settings, which live as long as this writer.
    PacketWriter(Sink &sink, bool compressed)
        : ExportWriter(sink, RegionalSettings(), BlockWriter::Dates::Iso), m_sink(sink),
          m_compressed(compressed), m_records(m_held, m_rs, BlockWriter::Dates::Iso)
    {
    }

    // Only the definitions are kept; nothing is written before finish, when the record count is
    // known.
    void begin(const QVector<FieldDef> &fields) override { m_fields = fields; }

    void write(const ColumnTable &table, int from, int to) override
    {
        const int cols = table.columnCount();
        for (int r = from; r < to; ++r) {
            for (int c = 0; c < cols; ++c) {
                const ColumnTable::Column &column = table.column(c);
                if (column.isNull(r)) {
                    m_records.put(char(1));
                    continue;
                }
                // Nine bytes hold the marker plus the widest fixed value of eight bytes; bytes
                // make their own room below.
                char *p = m_records.room(9);
                *p++ = char(0);
                switch (column.kind()) {
                case StorageKind::Int16:
                    p = put(p, std::int16_t(column.intAt(r)));
                    break;
                case StorageKind::Int32:
                    p = put(p, std::int32_t(column.intAt(r)));
                    break;
                case StorageKind::Int64:
                    p = put(p, std::int64_t(column.intAt(r)));
                    break;
                case StorageKind::Double: {
                    // The value numberAt gives is stored as its 64-bit pattern, and readDouble
                    // reverses it with the same copy.
                    const double value = FieldText::numberAt(column, r, table.def(c));
                    std::uint64_t u = 0;
                    std::memcpy(&u, &value, sizeof u);
                    p = put(p, u);
                    break;
                }
                case StorageKind::Bytes: {
                    const std::string_view b = column.bytesAt(r);
                    // The marker is committed before room, which may hand the block to m_held and
                    // rewind, so the length and bytes go at the new position. For example, a
                    // 100-byte value needs 104 bytes after the marker.
                    m_records.setPos(p);
                    p = put(m_records.room(4 + b.size()), std::uint32_t(b.size()));
                    std::memcpy(p, b.data(), b.size());
                    p += b.size();
                    break;
                }
                }
                m_records.setPos(p);
            }
            m_records.endRecord();
            ++m_count;
        }
    }

    void finish() override
    {
        // The remaining records reach m_held before the head is built, so the held blocks contain
        // every record.
        m_records.finish();
        std::string head(kSignature, sizeof kSignature);
        put(head, kVersion);
        // The reserved 16 bits are written as zero.
        put(head, std::uint16_t(0));
        put(head, std::uint32_t(m_fields.size()));
        for (const FieldDef &def : m_fields) {
            const std::string name = utf8(def.name);
            put(head, std::uint32_t(name.size()));
            head += name;
            // For each column the head holds the name length and UTF-8 name, then the type code,
            // size, required flag as one byte, and scale; load reads them back in this order.
            put(head, std::uint16_t(def.type));
            put(head, std::int32_t(def.size));
            put(head, std::uint8_t(def.required ? 1 : 0));
            put(head, std::int32_t(def.scale));
        }
        // The count is the last field of the head, just before the first record, which is why the
        // records wait in m_held until now.
        put(head, std::uint32_t(m_count));
        if (m_compressed) {
            compress(head);
            return;
        }
        m_sink.write(head.data(), head.size());
        for (const std::string &block : m_held.blocks)
            m_sink.write(block.data(), block.size());
    }

private:
    // One zlib stream at the default level, the packet given piece by piece: the same bytes as
    // compress2 over the whole packet at once.
    void compress(const std::string &head)
    {
        z_stream z{};
        int rc = deflateInit(&z, Z_DEFAULT_COMPRESSION);
        if (rc != Z_OK)
            fail(rc);
        // deflateEnd is tied to this scope, so the stream is released even when fail throws.
        const std::unique_ptr<z_stream, int (*)(z_stream *)> end(&z, deflateEnd);
        std::string out(Sink::kBlockSize, '\0');
        // Each pass writes whatever deflate produced to the sink. Passes repeat while input
        // remains or the output buffer came back full, since a full buffer can mean more output is
        // pending.
        const auto feed = [&](const std::string &piece, int flush) {
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
            z.avail_in = uInt(piece.size());
            do {
                z.next_out = reinterpret_cast<Bytef *>(out.data());
                z.avail_out = uInt(out.size());
                rc = deflate(&z, flush);
                if (rc == Z_STREAM_ERROR)
                    fail(rc);
                m_sink.write(out.data(), out.size() - z.avail_out);
            } while (z.avail_out == 0 || z.avail_in > 0);
        };
        feed(head, Z_NO_FLUSH);
        for (const std::string &block : m_held.blocks)
            feed(block, Z_NO_FLUSH);
        // An empty piece with Z_FINISH drains the stream; rc then holds the last deflate result
        // and must be Z_STREAM_END.
        feed(std::string(), Z_FINISH);
        if (rc != Z_STREAM_END)
            fail(rc);
    }
    [[noreturn]] static void fail(int rc)
    {
        throw Error(QStringLiteral("Komprese datasetu selhala (zlib %1).").arg(rc));
    }

    Sink &m_sink;
    const bool m_compressed;
    HeldBlocks m_held;
    BlockWriter m_records;
    QVector<FieldDef> m_fields;
    long long m_count = 0;
};

// The whole packet of the dataset's records through the writer, the dataset's current record kept.
void writePacket(const Dataset &dataset, Sink &sink, bool compressed)
{
    PacketWriter writer(sink, compressed);
    writer.begin(dataset.fieldDefs());
    writer.write(dataset.table(), 0, dataset.recordCount());
    writer.finish();
}

class PacketReader
{
public:
    explicit PacketReader(const QByteArray &data) : m_data(data) {}

    template <typename T> T read()
    {
        using U = std::make_unsigned_t<T>;
        need(sizeof(T));
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<U>(u | U(static_cast<unsigned char>(m_data[m_pos + qsizetype(i)])) << (8 * i));
        m_pos += qsizetype(sizeof(T));
        return static_cast<T>(u);
    }
    double readDouble()
    {
        const std::uint64_t u = read<std::uint64_t>();
        double d = 0;
        std::memcpy(&d, &u, sizeof d);
        return d;
    }
    const char *readBytes(size_t size)
    {
        need(size);
        // The pointer points into the packet, so it stays valid only while the QByteArray the
        // reader refers to lives.
        const char *p = m_data.constData() + m_pos;
        m_pos += qsizetype(size);
        return p;
    }
    qsizetype position() const { return m_pos; }
    bool atEnd() const { return m_pos == m_data.size(); }
    [[noreturn]] void fail(const QString &what) const
    {
        throw Error(QStringLiteral("Soubor datasetu je poškozený: %1 (bajt %2).").arg(what).arg(m_pos));
    }

private:
    void need(size_t size) const
    {
        // Comparing with the bytes remaining, rather than adding size to the position, keeps a
        // huge size from wrapping around. For example, with 10 bytes at position 8 a size of 4
        // fails, since 4 > 2.
        if (size > size_t(m_data.size() - m_pos))
            fail(QStringLiteral("neočekávaný konec dat"));
    }
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// Fills its table directly: the packet already holds values in their stored form.
class LoadedDataset : public MemoryDataset
{
public:
    void load(PacketReader &in)
    {
        if (std::memcmp(in.readBytes(sizeof kSignature), kSignature, sizeof kSignature) != 0)
            in.fail(QStringLiteral("chybí podpis"));
        if (in.read<std::uint16_t>() != kVersion)
            in.fail(QStringLiteral("neznámá verze"));
        // The reserved 16 bits are read and ignored.
        in.read<std::uint16_t>();
        const std::uint32_t cols = in.read<std::uint32_t>();
        QVector<FieldDef> defs;
        for (std::uint32_t c = 0; c < cols; ++c) {
            FieldDef def;
            const std::uint32_t len = in.read<std::uint32_t>();
            def.name = QString::fromUtf8(in.readBytes(len), qsizetype(len));
            const std::uint16_t type = in.read<std::uint16_t>();
            if (type >= kTypeCount)
                in.fail(QStringLiteral("neznámý datový typ %1").arg(type));
            def.type = FieldType(type);
            def.size = in.read<std::int32_t>();
            def.required = in.read<std::uint8_t>() != 0;
            def.scale = in.read<std::int32_t>();
            defs.append(def);
        }
        open(defs);
        // Each value below is read according to the storage kind of m_table's column after
        // open(defs), the same kind that set its width when it was written.
        const std::uint32_t rows = in.read<std::uint32_t>();
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (int c = 0; c < int(cols); ++c) {
                ColumnTable::Column &column = m_table.column(c);
                const std::uint8_t marker = in.read<std::uint8_t>();
                if (marker == 1) {
                    column.appendNull();
                    continue;
                }
                // Any marker other than 0 or 1 is treated as a damaged packet.
                if (marker != 0)
                    in.fail(QStringLiteral("neplatná značka hodnoty"));
                switch (column.kind()) {
                case StorageKind::Int16:
                    column.appendInt(in.read<std::int16_t>());
                    break;
                case StorageKind::Int32:
                    column.appendInt(in.read<std::int32_t>());
                    break;
                case StorageKind::Int64:
                    column.appendInt(in.read<std::int64_t>());
                    break;
                case StorageKind::Double:
                    column.appendDouble(in.readDouble());
                    break;
                case StorageKind::Bytes: {
                    const std::uint32_t len = in.read<std::uint32_t>();
                    column.appendBytes(in.readBytes(len), len);
                    break;
                }
                }
            }
            m_table.commitRow();
        }
        // Bytes left after the last counted record make the load fail, which catches a count
        // smaller than the records stored.
        if (!in.atEnd())
            in.fail(QStringLiteral("data za posledním záznamem"));
        setActive(true);
        first();
    }
};

} // namespace

QByteArray datasetPacket(const Dataset &dataset)
{
    MemorySink sink;
    writePacket(dataset, sink, false);
    // The sink's bytes are moved out rather than copied.
    return std::move(sink.data);
}

QByteArray compressedDatasetPacket(const Dataset &dataset)
{
    MemorySink sink;
    writePacket(dataset, sink, true);
    return std::move(sink.data);
}

void UlozitDataset(Dataset &dataset, const QString &file)
{
    FileSink sink(file);
    writePacket(dataset, sink, false);
    // commit is reached only when writePacket returns without throwing.
    sink.commit();
}

void UlozitDatasetKomprimovany(Dataset &dataset, const QString &file)
{
    FileSink sink(file);
    writePacket(dataset, sink, true);
    sink.commit();
}

std::unique_ptr<ExportWriter> createPacketWriter(Sink &sink, bool compressed)
{
    return std::make_unique<PacketWriter>(sink, compressed);
}

std::unique_ptr<MemoryDataset> loadDatasetPacket(const QByteArray &packet)
{
    auto dataset = std::make_unique<LoadedDataset>();
    PacketReader in(packet);
    // If load throws, the error propagates and the unique_ptr destroys the half-filled dataset.
    dataset->load(in);
    return dataset;
}
