#include "ExportFixtures.h"

#include <QFile>

namespace ExportFixtures {

FieldDef pole(const QString &name, FieldType type, int size, int scale)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.scale = scale;
    return def;
}

std::unique_ptr<MemoryDataset> dataset(const QVector<FieldDef> &defs, const QList<QList<Value>> &rows,
                                       const RegionalSettings &rs)
{
    auto ds = std::make_unique<MemoryDataset>();
    ds->setSettings(rs);
    ds->open(defs);
    for (const QList<Value> &row : rows) {
        const int r = ds->append();
        for (int c = 0; c < row.size(); ++c)
            ds->setValue(r, c, row[c]);
    }
    ds->first();
    return ds;
}

Value datum(int y, int m, int d)
{
    return Value::fromDate(ValueTime::fromCivil(y, m, d));
}

Value cas(int h, int mi, int s, int ms)
{
    return Value::fromTime(std::int32_t(((h * 60 + mi) * 60 + s) * ValueTime::kFractionsPerSecond + ms * 10));
}

Value datumCas(int y, int m, int d, int h, int mi, int s, int ms)
{
    return Value::fromDateTime(
        ValueTime::stamp(ValueTime::fromCivil(y, m, d), std::int32_t(cas(h, mi, s, ms).i)));
}

std::unique_ptr<MemoryDataset> zakladni(const RegionalSettings &rs)
{
    return dataset(
        {pole("ID", FieldType::ftInteger), pole("NAZEV", FieldType::ftString, 20),
         pole("CENA", FieldType::ftFloat), pole("DATUM", FieldType::ftDate), pole("CAS", FieldType::ftTime),
         pole("ZMENA", FieldType::ftDateTime), pole("AKTIVNI", FieldType::ftBoolean)},
        {{Value::fromInt(7), Value::fromText("  Praha "), Value::fromDouble(12.5), datum(2024, 3, 5),
          cas(14, 7, 9, 800), datumCas(2024, 3, 5, 14, 7, 9, 800), Value::fromBool(true)},
         {Value::null(), Value::null(), Value::null(), Value::null(), Value::null(), Value::null(),
          Value::null()}},
        rs);
}

std::unique_ptr<MemoryDataset> cisla(int count)
{
    auto ds = std::make_unique<MemoryDataset>();
    ds->open({pole("ID", FieldType::ftInteger)});
    for (int i = 1; i <= count; ++i)
        ds->setValue(ds->append(), 0, Value::fromInt(i));
    ds->first();
    return ds;
}

QByteArray nacistSoubor(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

} // namespace ExportFixtures
