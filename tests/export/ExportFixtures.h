#pragma once

#include "database/MemoryDataset.h"
#include "database/RegionalSettings.h"
#include "database/Value.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <ostream>
#include <string>

namespace ExportFixtures {

FieldDef field(const QString &name, FieldType type, int size = 0, int scale = 0);
std::unique_ptr<MemoryDataset> dataset(const QVector<FieldDef> &defs, const QList<QList<Value>> &rows,
                                       const RegionalSettings &rs);
// ID, NAZEV, CENA, DATUM, CAS, ZMENA, AKTIVNI: one full record (7, "  Praha ", 12.5, 5 March 2024,
// 14:07:09.800, both together, true) and one of nulls; the first record is current.
std::unique_ptr<MemoryDataset> basicDataset(const RegionalSettings &rs);
// One integer column ID holding 1 .. count.
std::unique_ptr<MemoryDataset> numbers(int count);

Value date(int y, int m, int d);
Value timeOfDay(int h, int mi, int s, int ms);
Value dateTime(int y, int m, int d, int h, int mi, int s, int ms);

inline std::string s(const QByteArray &bytes)
{
    return bytes.toStdString();
}
using TestSupport::readFile;

// The bytes the format's own routine gives with the options the window uses (the HTML stamp
// aside); the file name gives the SQL table name. A format without an entry here fails the test
// that asks, so a new row of the table comes with its expectation.
QByteArray formatBytes(const QString &cliName, Dataset &dataset, const QString &file, const QDateTime &stamp);

} // namespace ExportFixtures
