/*
 * Checks that the streaming export writer from VytvoritZapisovac gives, for every text format,
 * exactly the bytes of that format's one-shot function, however the rows are split into chunks.
 * The writer is driven as zacatek with the field definitions, then radky for each range, then
 * konec. Two more tests check the file outputs: a large XML file must match the in-memory bytes,
 * and a SouborovyVystup dropped without commit must leave the old file and no other file behind.
 * Format codes that have no writer must throw Error.
 */
#include "export/ExportCSV.h"
#include "ExportFixtures.h"
#include "export/ExportHTML.h"
#include "export/ExportJSON.h"
#include "export/ExportSQL.h"
#include "export/ExportXML.h"
#include "export/ZapisovacExportu.h"
#include "support/TestSupport.h"

#include "database/Error.h"
#include "database/FieldText.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ExportFixtures;

namespace {

// One fixed time serves both moznosti() and the one-shot HTML export, so the two outputs cannot
// differ because the clock moved.
const QDateTime kCas(QDate(2024, 3, 5), QTime(14, 7, 9));

// Every kind of value, with characters each format must escape, nulls and blanks at the ends.
std::unique_ptr<MemoryDataset> smiseny(int pocet)
{
    // NAZEV takes texty[i % 6] and POZNAMKA takes texty[(i + 3) % 6]. For example, row 2 gets
    // "a|b\r\nc\td/e\\" and "Kč".
    const char *const texty[] = {"  Praha ", "<b>&\"O'Brien\"", "a|b\r\nc\td/e\\", "", " ", "Kč"};
    QList<QList<Value>> rows;
    for (int i = 0; i < pocet; ++i) {
        // Rows 4, 13, 22 and so on are entirely null across all ten columns.
        if (i % 9 == 4) {
            rows.append(QList<Value>(10, Value::null()));
            continue;
        }
        // The order of values must match the field list below. For example, row 5 gives POCET 35,
        // CENA 0.625 and SUMA 5*1234-50000 = -43830.
        rows.append({Value::fromInt(i), Value::fromInt(i * 7), Value::fromText(texty[i % 6]),
                     Value::fromDouble(i / 8.0), Value::fromInt(i * 1234 - 50000),
                     datum(2024, 1 + i % 12, 1 + i % 28), cas(i % 24, i % 60, 9, 800),
                     datumCas(2000 + i % 30, 3, 5, 14, 7, i % 60, 0), Value::fromBool(i % 2 == 0),
                     Value::fromText(texty[(i + 3) % 6])});
    }
    return dataset({pole("ID", FieldType::ftAutoInc), pole("POCET", FieldType::ftInteger),
                    pole("NAZEV", FieldType::ftString, 20), pole("CENA", FieldType::ftFloat),
                    pole("SUMA", FieldType::ftBCD, 18, 2), pole("DATUM", FieldType::ftDate),
                    pole("CAS", FieldType::ftTime), pole("ZMENA", FieldType::ftDateTime),
                    pole("AKTIVNI", FieldType::ftBoolean), pole("POZNAMKA", FieldType::ftMemo)},
                   rows, TestSupport::czech());
}

// Rows [od, po) as a table of their own, the way a chunked fetch hands them over.
std::unique_ptr<ColumnTable> cast(const ColumnTable &zdroj, int od, int po, const RegionalSettings &rs)
{
    // The chunk takes the source's column definitions, so each value is converted with the same
    // field types.
    auto chunk = std::make_unique<ColumnTable>(zdroj.defs());
    for (int r = od; r < po; ++r) {
        // Each value goes through its text form using the dataset's regional settings. Row r lands
        // at r - od, so every chunk starts at row 0.
        chunk->appendNullRow();
        for (int c = 0; c < zdroj.columnCount(); ++c)
            FieldText::store(*chunk, r - od, c, FieldText::value(zdroj, r, c), rs);
    }
    return chunk;
}

// Long outputs: only the first difference and its surroundings, not a diff of megabytes.
::testing::AssertionResult stejne(const QByteArray &vysledek, const QByteArray &ocekavano)
{
    if (vysledek == ocekavano)
        return ::testing::AssertionSuccess();
    // i stops at the first differing byte, or at the shorter length when one output is a prefix of
    // the other.
    qsizetype i = 0;
    while (i < vysledek.size() && i < ocekavano.size() && vysledek[i] == ocekavano[i])
        ++i;
    // The window starts 40 bytes before the difference, clamped at 0, and shows 80 bytes. A
    // difference at byte 10 therefore shows bytes 0 to 79.
    const qsizetype od = std::max<qsizetype>(0, i - 40);
    return ::testing::AssertionFailure()
           << "first difference at byte " << i << " (sizes " << vysledek.size() << " and " << ocekavano.size()
           << ")\n  got:      " << s(vysledek.mid(od, 80)) << "\n  expected: " << s(ocekavano.mid(od, 80));
}

struct Format
{
    // typ is the code passed to VytvoritZapisovac. jednimTahem builds the reference bytes in a
    // single call.
    int typ;
    std::function<QByteArray(Dataset &)> jednimTahem;
};

// The same name, which contains a blank, goes to the one-shot SQL export and to every writer, so
// any use of it shows up in both outputs.
const QString kSoubor = QStringLiteral("/tmp/moje data.sql");

std::vector<Format> formaty()
{
    // The CSV separator is '|', which also occurs inside one of the sample texts.
    return {
        {TypXML, [](Dataset &ds) { return VytvoritXML(ds); }},
        {TypJSON, [](Dataset &ds) { return VytvoritJSON(ds); }},
        {TypSQL, [](Dataset &ds) { return VytvoritSQL(ds, kSoubor); }},
        {TypCSV, [](Dataset &ds) { return VytvoritCSV(ds, true, QLatin1Char('|')); }},
        {TypHTML, [](Dataset &ds) { return VytvoritHTML(ds, QStringLiteral("tabulka"), true, kCas); }},
    };
}

MoznostiExportu moznosti()
{
    // Only the time is set; every other option keeps its default.
    MoznostiExportu m;
    m.cas = kCas;
    return m;
}

TEST(ZapisovacExportu, ChunksGiveTheBytesOfOneShot)
{
    // Sizes that cross the 1 MiB hand-over of the buffer as well as tiny ones.
    for (const int pocet : {0, 1, 2, 40, 30000}) {
        auto ds = smiseny(pocet);
        const ColumnTable &table = ds->table();
        const RegionalSettings &rs = ds->settings();
        // Chunk sizes: empty, one record, small, empty again, then the rest in large pieces.
        std::vector<int> hranice = {0};
        // For 40 records the boundaries become 0,0,1,4,4,5,22,22,40,40,40. For 30000 they run on
        // to 4022 and 13022, then the loop adds 25022 and 30000.
        for (const int n : {0, 1, 3, 0, 1, 17, 0, 4000, 9000})
            hranice.push_back(std::min(pocet, hranice.back() + n));
        while (hranice.back() < pocet)
            hranice.push_back(std::min(pocet, hranice.back() + 12000));
        hranice.push_back(pocet); // a last empty chunk

        for (const Format &f : formaty()) {
            const QByteArray ocekavano = f.jednimTahem(*ds);
            // Even zero records must give non-empty output, so the comparison never passes on two
            // empty results.
            ASSERT_FALSE(ocekavano.isEmpty());

            // Ranges of one table.
            PametovyVystup rozsahy;
            auto z = VytvoritZapisovac(f.typ, rozsahy, kSoubor, rs, moznosti());
            z->zacatek(ds->fieldDefs());
            for (size_t i = 1; i < hranice.size(); ++i)
                z->radky(table, hranice[i - 1], hranice[i]);
            z->konec();
            EXPECT_TRUE(stejne(rozsahy.data, ocekavano)) << "typ " << f.typ << ", " << pocet << " records";

            // A new table for every chunk.
            PametovyVystup casti;
            // Assigning the new writer discards the first one.
            z = VytvoritZapisovac(f.typ, casti, kSoubor, rs, moznosti());
            z->zacatek(ds->fieldDefs());
            for (size_t i = 1; i < hranice.size(); ++i) {
                const auto chunk = cast(table, hranice[i - 1], hranice[i], rs);
                z->radky(*chunk, 0, chunk->rowCount());
            }
            z->konec();
            EXPECT_TRUE(stejne(casti.data, ocekavano)) << "typ " << f.typ << ", " << pocet << " records";
        }
    }
}

TEST(ZapisovacExportu, LargeFilesMatchTheMemoryBytes)
{
    QTemporaryDir dir;
    auto ds = smiseny(30000);
    const QString file = dir.filePath(QStringLiteral("velky.xml"));
    // 30000 rows make the file larger than kBlok, as the last check confirms, so the file is
    // written in more than one block.
    UlozitXML(*ds, file);
    EXPECT_EQ(nacistSoubor(file), VytvoritXML(*ds));
    EXPECT_GT(QFileInfo(file).size(), qint64(ZapisovacExportu::kBlok));
}

TEST(ZapisovacExportu, UncommittedFileLeavesTheOldOneAndNoTemporary)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.csv"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These old bytes must survive the aborted write.
    f.write("stary");
    f.close();
    {
        SouborovyVystup vystup(file);
        // kBlok + 10 bytes go past the block size before the output is destroyed without commit().
        const std::string blok(ZapisovacExportu::kBlok + 10, 'x');
        vystup.zapsat(blok.data(), blok.size());
        vystup.zapsat("konec", 5);
        // Gone before commit(), as when the fetch fails half-way.
    }
    EXPECT_EQ(s(nacistSoubor(file)), "stary");
    // Hidden files are listed too, so any leftover temporary file would appear here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.csv"}));
}

TEST(ZapisovacExportu, OnlyTextFormatsHaveAWriter)
{
    PametovyVystup vystup;
    // Codes 0, 6 and 7 are not among the text formats in formaty() and must throw.
    for (const int typ : {0, 6, 7})
        EXPECT_THROW(VytvoritZapisovac(typ, vystup, "a.ds", TestSupport::czech()), Error) << typ;
}

} // namespace
