#include "ExportFixtures.h"
#include "export/ExportFormats.h"
#include "export/ExportWriter.h"
#include "export/ExportXML.h"
#include "export/FileSink.h"
#include "export/MemorySink.h"
#include "support/TestSupport.h"

#include "database/FieldText.h"

#include <algorithm>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ExportFixtures;

namespace {

const QDateTime kStamp(QDate(2024, 3, 5), QTime(14, 7, 9));

// Every kind of value, with characters each format must escape, nulls and blanks at the ends.
std::unique_ptr<MemoryDataset> mixedDataset(int count)
{
    const char *const texts[] = {"  Praha ", "<b>&\"O'Brien\"", "a|b\r\nc\td/e\\", "", " ", "Kč"};
    QList<QList<Value>> rows;
    for (int i = 0; i < count; ++i) {
        if (i % 9 == 4) {
            rows.append(QList<Value>(10, Value::null()));
            continue;
        }
        rows.append({Value::fromInt(i), Value::fromInt(i * 7), Value::fromText(texts[i % 6]),
                     Value::fromDouble(i / 8.0), Value::fromInt(i * 1234 - 50000),
                     date(2024, 1 + i % 12, 1 + i % 28), timeOfDay(i % 24, i % 60, 9, 800),
                     dateTime(2000 + i % 30, 3, 5, 14, 7, i % 60, 0), Value::fromBool(i % 2 == 0),
                     Value::fromText(texts[(i + 3) % 6])});
    }
    return dataset({field("ID", FieldType::ftAutoInc), field("POCET", FieldType::ftInteger),
                    field("NAZEV", FieldType::ftString, 20), field("CENA", FieldType::ftFloat),
                    field("SUMA", FieldType::ftBCD, 18, 2), field("DATUM", FieldType::ftDate),
                    field("CAS", FieldType::ftTime), field("ZMENA", FieldType::ftDateTime),
                    field("AKTIVNI", FieldType::ftBoolean), field("POZNAMKA", FieldType::ftMemo)},
                   rows, TestSupport::czech());
}

// Rows [from, to) as a table of their own, the way a chunked fetch hands them over.
std::unique_ptr<ColumnTable> chunkOf(const ColumnTable &source, int from, int to, const RegionalSettings &rs)
{
    auto chunk = std::make_unique<ColumnTable>(source.defs());
    for (int r = from; r < to; ++r) {
        chunk->appendNullRow();
        for (int c = 0; c < source.columnCount(); ++c)
            FieldText::store(*chunk, r - from, c, FieldText::value(source, r, c), rs);
    }
    return chunk;
}

// Long outputs: only the first difference and its surroundings, not a diff of megabytes.
::testing::AssertionResult sameBytes(const QByteArray &got, const QByteArray &expected)
{
    if (got == expected)
        return ::testing::AssertionSuccess();
    qsizetype i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i])
        ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 40);
    return ::testing::AssertionFailure()
           << "first difference at byte " << i << " (sizes " << got.size() << " and " << expected.size()
           << ")\n  got:      " << s(got.mid(from, 80)) << "\n  expected: " << s(expected.mid(from, 80));
}

const QString kFile = QStringLiteral("/tmp/moje data.sql");

ExportOptions options()
{
    ExportOptions o;
    o.stamp = kStamp;
    return o;
}

TEST(ExportWriter, ChunksGiveTheBytesOfOneShot)
{
    // Sizes that cross the 1 MiB hand-over of the buffer as well as tiny ones.
    for (const int count : {0, 1, 2, 40, 30000}) {
        auto ds = mixedDataset(count);
        const ColumnTable &table = ds->table();
        const RegionalSettings &rs = ds->settings();
        // Chunk sizes: empty, one record, small, empty again, then the rest in large pieces.
        std::vector<int> bounds = {0};
        for (const int n : {0, 1, 3, 0, 1, 17, 0, 4000, 9000})
            bounds.push_back(std::min(count, bounds.back() + n));
        while (bounds.back() < count)
            bounds.push_back(std::min(count, bounds.back() + 12000));
        bounds.push_back(count); // a last empty chunk

        for (const ExportFormat &f : exportFormats()) {
            if (!f.streams())
                continue;
            const QByteArray expected = formatBytes(QString::fromLatin1(f.cliName), *ds, kFile, kStamp);
            ASSERT_FALSE(expected.isEmpty());

            // Ranges of one table.
            MemorySink ranges;
            auto w = f.createWriter(ranges, kFile, rs, options());
            w->begin(ds->fieldDefs());
            for (size_t i = 1; i < bounds.size(); ++i)
                w->write(table, bounds[i - 1], bounds[i]);
            w->finish();
            EXPECT_TRUE(sameBytes(ranges.data, expected)) << f.cliName << ", " << count << " records";

            // A new table for every chunk.
            MemorySink chunks;
            w = f.createWriter(chunks, kFile, rs, options());
            w->begin(ds->fieldDefs());
            for (size_t i = 1; i < bounds.size(); ++i) {
                const auto chunk = chunkOf(table, bounds[i - 1], bounds[i], rs);
                w->write(*chunk, 0, chunk->rowCount());
            }
            w->finish();
            EXPECT_TRUE(sameBytes(chunks.data, expected)) << f.cliName << ", " << count << " records";
        }
    }
}

TEST(ExportWriter, LargeFilesMatchTheMemoryBytes)
{
    QTemporaryDir dir;
    auto ds = mixedDataset(30000);
    const QString file = dir.filePath(QStringLiteral("velky.xml"));
    UlozitXML(*ds, file);
    EXPECT_EQ(readFile(file), VytvoritXML(*ds));
    EXPECT_GT(QFileInfo(file).size(), qint64(Sink::kBlockSize));
}

TEST(ExportWriter, UncommittedFileLeavesTheOldOneAndNoTemporary)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.csv"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("stary");
    f.close();
    {
        FileSink sink(file);
        const std::string block(Sink::kBlockSize + 10, 'x');
        sink.write(block.data(), block.size());
        sink.write("konec", 5);
        // Gone before commit(), as when the fetch fails half-way.
    }
    EXPECT_EQ(s(readFile(file)), "stary");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.csv"}));
}

// A sorted grid's export: every format writes exactly what it writes for a dataset fetched in
// that order, across more than one chunk of the table.
TEST(ExportWriter, AnOrderWritesTheRecordsAsIfFetchedInIt)
{
    QTemporaryDir dir;
    const int count = ColumnTable::kChunkRows + 3000;
    auto ds = mixedDataset(count);
    // Odd rows downwards, then even ones: neither the fetch order nor its reverse.
    std::vector<int> order;
    for (int r = count - 1; r >= 0; r -= 2)
        order.push_back(r);
    for (int r = count - 2; r >= 0; r -= 2)
        order.push_back(r);
    QList<QList<Value>> rows;
    for (const int r : order) {
        QList<Value> row;
        for (int c = 0; c < ds->fieldCount(); ++c)
            row << ds->value(r, c);
        rows << row;
    }
    auto fetchedSo = dataset(ds->fieldDefs(), rows, ds->settings());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a")) && QDir(dir.path()).mkdir(QStringLiteral("b")));
    for (const ExportFormat &f : exportFormats()) {
        const QString name = QStringLiteral("/vystup") + QString::fromLatin1(f.extension);
        f.save(*ds, dir.path() + QStringLiteral("/a") + name, options(), order);
        f.save(*fetchedSo, dir.path() + QStringLiteral("/b") + name, options());
        EXPECT_TRUE(sameBytes(readFile(dir.path() + QStringLiteral("/a") + name),
                              readFile(dir.path() + QStringLiteral("/b") + name)))
            << f.cliName;
    }
    // The dataset itself keeps its order.
    EXPECT_EQ(ds->value(0, 0).i, 0);
}

TEST(ExportWriter, OnlyTextFormatsHaveAWriter)
{
    const QStringList text = {"xml", "json", "sql", "csv", "html", "firebird-sql"};
    for (const ExportFormat &f : exportFormats()) {
        EXPECT_EQ(f.streams(), text.contains(QLatin1String(f.cliName))) << f.cliName;
        // Every row can be saved: through its writer or as a whole.
        EXPECT_TRUE(f.streams() != (f.saveWhole != nullptr)) << f.cliName;
    }
    EXPECT_EQ(findExportFormat(QStringLiteral("pdf")), nullptr);
}

} // namespace
