#include "export/ExportDataset.h"

#include "database/Dataset.h"
#include "database/Error.h"
#include "database/FieldText.h"
#include "database/MemoryDataset.h"
#include "export/WriterSupport.h"

#include <cstring>
#include <string>
#include <zlib.h>

using namespace WriterSupport;

namespace {

const char kSignature[4] = {'V', 'L', 'D', 'S'};
const std::uint16_t kVersion = 1;
const int kTypeCount = int(FieldType::ftWideMemo) + 1;

template <typename T> void put(std::string &out, T value)
{
    // Little-endian whatever the machine.
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(value);
    char bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = char(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
    out.append(bytes, sizeof(T));
}

void putDouble(std::string &out, double value)
{
    std::uint64_t u = 0;
    std::memcpy(&u, &value, sizeof u);
    put(out, u);
}

std::string buildPacket(const Dataset &dataset)
{
    const ColumnTable &table = dataset.table();
    const int cols = dataset.fieldCount();
    const int rows = dataset.recordCount();

    std::string out(kSignature, sizeof kSignature);
    put(out, kVersion);
    put(out, std::uint16_t(0));
    put(out, std::uint32_t(cols));
    for (int c = 0; c < cols; ++c) {
        const FieldDef &def = dataset.field(c);
        const std::string name = utf8(def.name);
        put(out, std::uint32_t(name.size()));
        out += name;
        put(out, std::uint16_t(def.type));
        put(out, std::int32_t(def.size));
        put(out, std::uint8_t(def.required ? 1 : 0));
        put(out, std::int32_t(def.scale));
    }
    put(out, std::uint32_t(rows));
    const size_t start = out.size();
    for (int r = 0; r < rows; ++r) {
        if (r == kSampleRows)
            reserveForAll(out, start, r, rows);
        for (int c = 0; c < cols; ++c) {
            const ColumnTable::Column &column = table.column(c);
            if (column.isNull(r)) {
                out += char(1);
                continue;
            }
            out += char(0);
            switch (column.kind()) {
            case StorageKind::Int16:
                put(out, std::int16_t(column.intAt(r)));
                break;
            case StorageKind::Int32:
                put(out, std::int32_t(column.intAt(r)));
                break;
            case StorageKind::Int64:
                put(out, std::int64_t(column.intAt(r)));
                break;
            case StorageKind::Double:
                putDouble(out, FieldText::numberAt(column, r, table.def(c)));
                break;
            case StorageKind::Bytes: {
                const std::string_view b = column.bytesAt(r);
                put(out, std::uint32_t(b.size()));
                out.append(b.data(), b.size());
                break;
            }
            }
        }
    }
    return out;
}

std::string compressPacket(const std::string &packet)
{
    uLongf size = compressBound(uLong(packet.size()));
    std::string out(size, '\0');
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                             reinterpret_cast<const Bytef *>(packet.data()), uLong(packet.size()),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        throw Error(QStringLiteral("Komprese datasetu selhala (zlib %1).").arg(rc));
    out.resize(size);
    return out;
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
        const std::uint32_t rows = in.read<std::uint32_t>();
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (int c = 0; c < int(cols); ++c) {
                ColumnTable::Column &column = m_table.column(c);
                const std::uint8_t marker = in.read<std::uint8_t>();
                if (marker == 1) {
                    column.appendNull();
                    continue;
                }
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
        if (!in.atEnd())
            in.fail(QStringLiteral("data za posledním záznamem"));
        setActive(true);
        first();
    }
};

} // namespace

QByteArray datasetPacket(const Dataset &dataset)
{
    return toByteArray(buildPacket(dataset));
}

QByteArray compressedDatasetPacket(const Dataset &dataset)
{
    return toByteArray(compressPacket(buildPacket(dataset)));
}

void UlozitDataset(Dataset &dataset, const QString &file)
{
    writeFile(file, buildPacket(dataset));
}

void UlozitDatasetKomprimovany(Dataset &dataset, const QString &file)
{
    writeFile(file, compressPacket(buildPacket(dataset)));
}

std::unique_ptr<MemoryDataset> loadDatasetPacket(const QByteArray &packet)
{
    auto dataset = std::make_unique<LoadedDataset>();
    PacketReader in(packet);
    dataset->load(in);
    return dataset;
}
