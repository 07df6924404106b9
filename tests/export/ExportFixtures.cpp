/*
 * Builds the in-memory datasets the export tests share and maps each format's command-line name to
 * the bytes its own routine produces. dataset opens a MemoryDataset with the given settings and
 * definitions, fills it row by row, and leaves the first record current. date, timeOfDay and
 * dateTime turn civil parts into Values, and dateTime reuses the time encoding of timeOfDay.
 * formatBytes is the reference that the format-table tests compare saved files against.
 */
#include "ExportFixtures.h"

#include "export/ExportCSV.h"
#include "export/ExportDataset.h"
#include "export/ExportHTML.h"
#include "export/ExportJSON.h"
#include "export/ExportSQL.h"
#include "export/ExportWriter.h"
#include "export/ExportXML.h"
#include "export/TextWriters.h"

#include <functional>

#include <QFile>
#include <gtest/gtest.h>

namespace ExportFixtures {

// Sets only the name, type, size and scale; required keeps FieldDef's default, so callers such as
// everyKind set it themselves.
FieldDef field(const QString &name, FieldType type, int size, int scale)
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
        // Only the columns a row provides are written, so a row may hold fewer values than there
        // are definitions.
        for (int c = 0; c < row.size(); ++c)
            ds->setValue(r, c, row[c]);
    }
    // first() leaves the first record current, so exporters and listings start from the beginning.
    ds->first();
    return ds;
}

Value date(int y, int m, int d)
{
    return Value::fromDate(ValueTime::fromCivil(y, m, d));
}

Value timeOfDay(int h, int mi, int s, int ms)
{
    // Counts the time of day in units of ValueTime::kFractionsPerSecond per second, with each
    // millisecond worth 10 units. For example, 14:07:09.800 gives (14 * 60 + 7) * 60 + 9 = 50829
    // seconds, times the unit count, plus 8000. The arithmetic is done in int, so the product must
    // fit before the cast.
    return Value::fromTime(std::int32_t(((h * 60 + mi) * 60 + s) * ValueTime::kFractionsPerSecond + ms * 10));
}

Value dateTime(int y, int m, int d, int h, int mi, int s, int ms)
{
    // The time part is taken from timeOfDay's raw i member, so date-times and times of day share
    // one encoding.
    return Value::fromDateTime(
        ValueTime::stamp(ValueTime::fromCivil(y, m, d), std::int32_t(timeOfDay(h, mi, s, ms).i)));
}

std::unique_ptr<MemoryDataset> basicDataset(const RegionalSettings &rs)
{
    return dataset(
        {field("ID", FieldType::ftInteger), field("NAZEV", FieldType::ftString, 20),
         field("CENA", FieldType::ftFloat), field("DATUM", FieldType::ftDate),
         field("CAS", FieldType::ftTime), field("ZMENA", FieldType::ftDateTime),
         field("AKTIVNI", FieldType::ftBoolean)},
        {{Value::fromInt(7), Value::fromText("  Praha "), Value::fromDouble(12.5), date(2024, 3, 5),
          timeOfDay(14, 7, 9, 800), dateTime(2024, 3, 5, 14, 7, 9, 800), Value::fromBool(true)},
         {Value::null(), Value::null(), Value::null(), Value::null(), Value::null(), Value::null(),
          Value::null()}},
        rs);
}

// No settings are set here, so the dataset keeps MemoryDataset's default regional settings. A
// count of 0 gives an open dataset with no records, which the refusal tests use.
std::unique_ptr<MemoryDataset> numbers(int count)
{
    auto ds = std::make_unique<MemoryDataset>();
    ds->open({field("ID", FieldType::ftInteger)});
    for (int i = 1; i <= count; ++i)
        ds->setValue(ds->append(), 0, Value::fromInt(i));
    ds->first();
    return ds;
}

QByteArray formatBytes(const QString &cliName, Dataset &dataset, const QString &file, const QDateTime &stamp)
{
    // Each entry pairs a command-line name with a lambda that captures by reference, so only the
    // chosen format's routine runs. The arguments here are what every saved file must match: the
    // CSV's true and '|', the HTML title and stamp, and the script table taken from the file name.
    const struct
    {
        const char *name;
        std::function<QByteArray()> bytes;
    } routines[] = {
        {"xml", [&] { return VytvoritXML(dataset); }},
        {"json", [&] { return VytvoritJSON(dataset); }},
        {"sql", [&] { return VytvoritSQL(dataset, file); }},
        {"csv", [&] { return VytvoritCSV(dataset, true, QLatin1Char('|')); }},
        {"html", [&] { return VytvoritHTML(dataset, QStringLiteral("tabulka"), true, stamp); }},
        {"ds", [&] { return datasetPacket(dataset); }},
        {"dsz", [&] { return compressedDatasetPacket(dataset); }},
        {"firebird-sql",
         [&] {
             // The Firebird script has no single routine of its own: writeDatasetToMemory runs the
             // dataset through the writer that the inner lambda creates over the sink.
             return writeDatasetToMemory(dataset, [&](Sink &sink) {
                 return createFirebirdSqlWriter(sink, dataset.settings(), scriptTableName(file), true);
             });
         }},
    };
    for (const auto &r : routines) {
        if (cliName == QLatin1String(r.name))
            return r.bytes();
    }
    // An unknown name fails the calling test and returns empty bytes, so the comparison that
    // follows fails as well.
    ADD_FAILURE() << "no expected bytes for the format " << cliName.toStdString();
    return QByteArray();
}

} // namespace ExportFixtures
