// libFuzzer target for the import loaders; built twice, with VELURION_FUZZ_XML or without it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include "database/MemoryDataset.h"
#include "import/LoadError.h"
#include "import/NacitaniSouboru.h"

namespace {

FieldDef Pole(const char *name, FieldType type, int size = 0, bool required = false)
{
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.type = type;
    d.size = size;
    d.scale = type == FieldType::ftBCD ? size : 0;
    d.required = required;
    return d;
}

const QVector<FieldDef> &Sloupce()
{
    static const QVector<FieldDef> defs = {Pole("ID", FieldType::ftInteger, 0, true),
                                           Pole("NAZEV", FieldType::ftString, 40),
                                           Pole("CENA", FieldType::ftBCD, 2),
                                           Pole("VYDANO", FieldType::ftDate),
                                           Pole("CAS", FieldType::ftTimeStamp),
                                           Pole("DOBA", FieldType::ftTime),
                                           Pole("PLATI", FieldType::ftBoolean),
                                           Pole("KURZ", FieldType::ftFloat),
                                           Pole("Cena s DPH", FieldType::ftLargeint),
                                           Pole("POZN", FieldType::ftMemo),
                                           Pole("DATA", FieldType::ftBlob)};
    return defs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path =
        QStringLiteral("/tmp/velurion-fuzz-%1.dat").arg(QCoreApplication::applicationPid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    MemoryDataset tabulka;
    tabulka.open(Sloupce());
    try {
#ifdef VELURION_FUZZ_XML
        NacistXML(tabulka, path);
#else
        NacistCSV(tabulka, path);
#endif
    } catch (const LoadError &e) {
        if (e.message().isEmpty())
            std::abort();
        // A broken document adds nothing; a refused record keeps only those before it.
        if (e.record() == 0 && tabulka.recordCount() != 0)
            std::abort();
        if (e.record() > 0 && tabulka.recordCount() != e.record() - 1)
            std::abort();
    }
    if (tabulka.controlsDisabled())
        std::abort();
    for (int r = 0; r < tabulka.recordCount(); ++r)
        if (tabulka.isNull(r, 0) && tabulka.field(0).required)
            std::abort();
    return 0;
}
