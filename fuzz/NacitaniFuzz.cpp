// libFuzzer target for the import loaders; built twice, with VELURION_FUZZ_XML or without it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The data lines of a tab-separated file as the loader reads them: lines end at LF, CR LF or CR,
// the first is the header, lines of blanks alone are no records.
std::vector<std::vector<std::string>> tsvRecords(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = char(data[i]);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    std::vector<std::vector<std::string>> records;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        bool blank = true;
        for (const char c : lines[k])
            blank = blank && static_cast<unsigned char>(c) <= 32;
        if (blank)
            continue;
        std::vector<std::string> values(1);
        for (const char c : lines[k]) {
            if (c == '\t')
                values.emplace_back();
            else
                values.back() += c;
        }
        records.push_back(values);
    }
    return records;
}

// A number as the text says it, read by the C library: false when the text is not one, entirely.
bool numberOf(std::string text, char decimalSeparator, long double &out)
{
    std::string clean;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')
            continue;
        clean += c == decimalSeparator ? '.' : c;
    }
    if (clean.empty() || clean.find_first_not_of("+-0123456789.eE") != std::string::npos)
        return false;
    char *end = nullptr;
    out = std::strtold(clean.c_str(), &end);
    return end == clean.c_str() + clean.size() && std::isfinite(out);
}

// What was stored for a number must be the number the file holds: a wrapped overflow would not be.
void checkNumbers(const MemoryDataset &tabulka, const std::uint8_t *data, std::size_t size)
{
    const std::vector<std::vector<std::string>> records = tsvRecords(data, size);
    const char separator = char(tabulka.settings().decimalSeparator().unicode());
    const int cena = 2, cenaSDph = 8; // columns; the file's values start with the second column
    for (int r = 0; r < tabulka.recordCount() && r < int(records.size()); ++r) {
        const std::vector<std::string> &values = records[std::size_t(r)];
        for (const int col : {cena, cenaSDph}) {
            if (tabulka.isNull(r, col) || std::size_t(col - 1) >= values.size())
                continue;
            long double expected = 0;
            if (!numberOf(values[std::size_t(col - 1)], separator, expected))
                continue;
            const Value v = tabulka.value(r, col);
            const long double stored = col == cena ? (long double)(v.i) / 100.0L : (long double)(v.i);
            // The stored number may differ from the text by its rounding to the field's scale only.
            const long double tolerance = (col == cena ? 0.005L : 0.5L) + std::fabs(expected) * 1e-15L;
            if (std::fabs(stored - expected) > tolerance) {
                std::fprintf(stderr, "stored %Lg for the text \"%s\"\n", stored,
                             values[std::size_t(col - 1)].c_str());
                std::abort();
            }
        }
    }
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
#ifndef VELURION_FUZZ_XML
    checkNumbers(tabulka, data, size);
#endif
    return 0;
}
