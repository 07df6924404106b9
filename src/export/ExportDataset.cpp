#include "export/ExportDataset.h"

#include "database/Error.h"
#include "database/Dataset.h"
#include "database/MemoryDataset.h"
#include "export/ExportPomocne.h"

#include <cstring>
#include <string>
#include <zlib.h>

using namespace ExportPomocne;

namespace {

const char kPodpis[4] = {'V', 'L', 'D', 'S'};
const std::uint16_t kVerze = 1;
const int kPocetTypu = int(FieldType::ftWideMemo) + 1;

template <typename T> void zapsat(std::string &out, T value)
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

void zapsatDouble(std::string &out, double value)
{
    std::uint64_t u = 0;
    std::memcpy(&u, &value, sizeof u);
    zapsat(out, u);
}

std::string sestavit(const Dataset &dataset)
{
    const ColumnTable &table = dataset.table();
    const int cols = dataset.fieldCount();
    const int rows = dataset.recordCount();

    std::string out(kPodpis, sizeof kPodpis);
    zapsat(out, kVerze);
    zapsat(out, std::uint16_t(0));
    zapsat(out, std::uint32_t(cols));
    for (int c = 0; c < cols; ++c) {
        const FieldDef &def = dataset.field(c);
        const std::string name = utf8(def.name);
        zapsat(out, std::uint32_t(name.size()));
        out += name;
        zapsat(out, std::uint16_t(def.type));
        zapsat(out, std::int32_t(def.size));
        zapsat(out, std::uint8_t(def.required ? 1 : 0));
        zapsat(out, std::int32_t(def.scale));
    }
    zapsat(out, std::uint32_t(rows));
    const size_t zacatek = out.size();
    for (int r = 0; r < rows; ++r) {
        if (r == kVzorek)
            rezervovat(out, zacatek, r, rows);
        for (int c = 0; c < cols; ++c) {
            const ColumnTable::Column &column = table.column(c);
            if (column.isNull(r)) {
                out += char(1);
                continue;
            }
            out += char(0);
            switch (column.kind()) {
            case StorageKind::Int16:
                zapsat(out, std::int16_t(column.intAt(r)));
                break;
            case StorageKind::Int32:
                zapsat(out, std::int32_t(column.intAt(r)));
                break;
            case StorageKind::Int64:
                zapsat(out, std::int64_t(column.intAt(r)));
                break;
            case StorageKind::Double:
                zapsatDouble(out, column.doubleAt(r));
                break;
            case StorageKind::Bytes: {
                const std::string_view b = column.bytesAt(r);
                zapsat(out, std::uint32_t(b.size()));
                out.append(b.data(), b.size());
                break;
            }
            }
        }
    }
    return out;
}

std::string komprimovat(const std::string &packet)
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

class Ctenar
{
public:
    explicit Ctenar(const QByteArray &data) : m_data(data) {}

    template <typename T> T cist()
    {
        using U = std::make_unsigned_t<T>;
        need(sizeof(T));
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<U>(u | U(static_cast<unsigned char>(m_data[m_pos + qsizetype(i)])) << (8 * i));
        m_pos += qsizetype(sizeof(T));
        return static_cast<T>(u);
    }
    double cistDouble()
    {
        const std::uint64_t u = cist<std::uint64_t>();
        double d = 0;
        std::memcpy(&d, &u, sizeof d);
        return d;
    }
    const char *cistBajty(size_t size)
    {
        need(size);
        const char *p = m_data.constData() + m_pos;
        m_pos += qsizetype(size);
        return p;
    }
    qsizetype pozice() const { return m_pos; }
    bool naKonci() const { return m_pos == m_data.size(); }
    [[noreturn]] void chyba(const QString &co) const
    {
        throw Error(QStringLiteral("Soubor datasetu je poškozený: %1 (bajt %2).").arg(co).arg(m_pos));
    }

private:
    void need(size_t size) const
    {
        if (size > size_t(m_data.size() - m_pos))
            chyba(QStringLiteral("neočekávaný konec dat"));
    }
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// Fills its table directly: the packet already holds values in their stored form.
class NactenyDataset : public MemoryDataset
{
public:
    void nacist(Ctenar &in)
    {
        if (std::memcmp(in.cistBajty(sizeof kPodpis), kPodpis, sizeof kPodpis) != 0)
            in.chyba(QStringLiteral("chybí podpis"));
        if (in.cist<std::uint16_t>() != kVerze)
            in.chyba(QStringLiteral("neznámá verze"));
        in.cist<std::uint16_t>();
        const std::uint32_t cols = in.cist<std::uint32_t>();
        QVector<FieldDef> defs;
        for (std::uint32_t c = 0; c < cols; ++c) {
            FieldDef def;
            const std::uint32_t len = in.cist<std::uint32_t>();
            def.name = QString::fromUtf8(in.cistBajty(len), qsizetype(len));
            const std::uint16_t type = in.cist<std::uint16_t>();
            if (type >= kPocetTypu)
                in.chyba(QStringLiteral("neznámý datový typ %1").arg(type));
            def.type = FieldType(type);
            def.size = in.cist<std::int32_t>();
            def.required = in.cist<std::uint8_t>() != 0;
            def.scale = in.cist<std::int32_t>();
            defs.append(def);
        }
        open(defs);
        const std::uint32_t rows = in.cist<std::uint32_t>();
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (int c = 0; c < int(cols); ++c) {
                ColumnTable::Column &column = m_table.column(c);
                const std::uint8_t marker = in.cist<std::uint8_t>();
                if (marker == 1) {
                    column.appendNull();
                    continue;
                }
                if (marker != 0)
                    in.chyba(QStringLiteral("neplatná značka hodnoty"));
                switch (column.kind()) {
                case StorageKind::Int16:
                    column.appendInt(in.cist<std::int16_t>());
                    break;
                case StorageKind::Int32:
                    column.appendInt(in.cist<std::int32_t>());
                    break;
                case StorageKind::Int64:
                    column.appendInt(in.cist<std::int64_t>());
                    break;
                case StorageKind::Double:
                    column.appendDouble(in.cistDouble());
                    break;
                case StorageKind::Bytes: {
                    const std::uint32_t len = in.cist<std::uint32_t>();
                    column.appendBytes(in.cistBajty(len), len);
                    break;
                }
                }
            }
            m_table.commitRow();
        }
        if (!in.naKonci())
            in.chyba(QStringLiteral("data za posledním záznamem"));
        setActive(true);
        first();
    }
};

} // namespace

QByteArray VytvoritDataset(const Dataset &dataset)
{
    return naBajty(sestavit(dataset));
}

QByteArray VytvoritDatasetKomprimovany(const Dataset &dataset)
{
    return naBajty(komprimovat(sestavit(dataset)));
}

void UlozitDataset(Dataset &dataset, const QString &file)
{
    ZapsatSoubor(file, sestavit(dataset));
}

void UlozitDatasetKomprimovany(Dataset &dataset, const QString &file)
{
    ZapsatSoubor(file, komprimovat(sestavit(dataset)));
}

std::unique_ptr<MemoryDataset> NacistDataset(const QByteArray &packet)
{
    auto dataset = std::make_unique<NactenyDataset>();
    Ctenar in(packet);
    dataset->nacist(in);
    return dataset;
}
