/*
 * Tests copying grid cells as text: tabSeparatedCells and csvCells for chosen rows and columns,
 * and insertCells against the SQL export of the same cells. A Python csv reader must also recover
 * the tab-separated cells. The cells() dataset has three columns from ZBOZI and one from no table,
 * with texts that need quoting and nulls, under Czech settings.
 */
#include "ExportFixtures.h"
#include "export/CellCopy.h"
#include "export/ExportFormats.h"
#include "support/TestSupport.h"

#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ExportFixtures;

namespace {

// Like field(), but it records the table the column comes from, which decides the INSERT target.
FieldDef fromTable(const char *name, FieldType type, const char *relation, int size = 0, int scale = 0)
{
    FieldDef def = field(QString::fromLatin1(name), type, size, scale);
    def.relation = QString::fromLatin1(relation);
    return def;
}

// ID, NAZEV, CENA from ZBOZI, POZN from another table; texts with tabs, line breaks, quotation
// marks and nulls.
std::unique_ptr<MemoryDataset> cells()
{
    return dataset(
        {fromTable("ID", FieldType::ftInteger, "ZBOZI"), fromTable("NAZEV", FieldType::ftString, "ZBOZI", 40),
         fromTable("CENA", FieldType::ftBCD, "ZBOZI", 2, 2), fromTable("POZN", FieldType::ftString, "", 40)},
        {{Value::fromInt(1), Value::fromText(QStringLiteral("čaj")), Value::fromDecimal(1250, 2),
          Value::fromText(QStringLiteral("a\tb"))},
         {Value::fromInt(2), Value::fromText(QStringLiteral("řádek 1\r\nřádek 2")), Value::null(),
          Value::fromText(QStringLiteral("\"uvozovky\""))},
         {Value::fromInt(3), Value::null(), Value::fromDecimal(-50, 2), Value::fromText(QString())}},
        TestSupport::czech());
}

using CellText = QString (*)(const Dataset &, const std::vector<int> &, const QVector<int> &);

// rows and columns are dataset indices in the order the grid shows them; expected is the whole
// copied text.
struct CopyCase
{
    const char *name;
    CellText cells;
    std::vector<int> rows;
    QVector<int> columns;
    const char *expected; // UTF-8
};

TEST(CellCopy, TextOfTheSelectedCells)
{
    // Each text starts with a header of column names and ends every line with CRLF. Tab-separated
    // cells quote any tab, line break or quotation mark, doubling the quotes; CSV uses | and
    // quotes line breaks and quotes but not a tab. Decimals use the Czech comma and drop trailing
    // zeros, so 1250 at scale 2 becomes 12,5.
    const CopyCase cases[] = {
        {"one cell with its column name", tabSeparatedCells, {0}, {1}, "NAZEV\r\nčaj\r\n"},
        {"rows in the grid's order, columns in theirs",
         tabSeparatedCells,
         {2, 0},
         {0, 2},
         "ID\tCENA\r\n3\t-0,5\r\n1\t12,5\r\n"},
        {"tab, line break and quotation marks in quotation marks",
         tabSeparatedCells,
         {0, 1},
         {1, 3},
         "NAZEV\tPOZN\r\nčaj\t\"a\tb\"\r\n\"řádek 1\r\nřádek 2\"\t\"\"\"uvozovky\"\"\"\r\n"},
        {"null and empty text alike", tabSeparatedCells, {2}, {1, 3}, "NAZEV\tPOZN\r\n\t\r\n"},
        {"CSV as the export writes it, without its byte-order mark",
         csvCells,
         {0, 1},
         {0, 1, 3},
         "ID|NAZEV|POZN\r\n1|čaj|a\tb\r\n2|\"řádek 1\r\nřádek 2\"|\"\"\"uvozovky\"\"\"\r\n"},
    };
    auto ds = cells();
    for (const CopyCase &c : cases)
        EXPECT_EQ(c.cells(*ds, c.rows, c.columns), QString::fromUtf8(c.expected)) << c.name;
}

// INSERT statements are the Firebird script export of exactly those cells, into the table the
// columns come from, or into "tabulka" when they come from several or none.
TEST(CellCopy, InsertIsTheScriptExportOfTheCells)
{
    QTemporaryDir dir;
    auto ds = cells();
    // The Firebird script format is looked up first, with the plain sql format as a fallback.
    const ExportFormat *format = findExportFormat(QStringLiteral("firebird-sql"));
    if (!format)
        format = findExportFormat(QStringLiteral("sql"));
    ASSERT_NE(format, nullptr);
    const struct
    {
        std::vector<int> rows;
        QVector<int> columns;
        const char *table;
    } cases[] = {
        {{2, 0}, {0, 1, 2}, "ZBOZI"},
        {{1}, {1, 3}, "tabulka"},
        {{0, 1, 2}, {3}, "tabulka"},
    };
    for (const auto &c : cases) {
        // A dataset holding only the chosen cells, in the chosen order, is exported; insertCells
        // on the full dataset must give the same text as that file.
        QVector<FieldDef> defs;
        for (const int col : c.columns)
            defs << ds->field(col);
        QList<QList<Value>> rows;
        for (const int r : c.rows) {
            QList<Value> row;
            for (const int col : c.columns)
                row << ds->value(r, col);
            rows << row;
        }
        auto only = dataset(defs, rows, ds->settings());
        // Each case writes to its own file, named after the table its INSERT is expected to name.
        const QString file = dir.filePath(QString::fromLatin1(c.table) + QStringLiteral(".sql"));
        format->save(*only, file);
        const QString text = insertCells(*ds, c.rows, c.columns);
        EXPECT_EQ(text, QString::fromUtf8(readFile(file))) << c.table;
        EXPECT_TRUE(text.contains(QLatin1String(c.table))) << c.table;
    }
    // A table's name is written as SQL needs it, never made into a file name.
    for (const char *name : {"Zboží skladem", "a.b", "Zbozi"}) {
        QVector<FieldDef> defs{ds->field(0)};
        defs[0].relation = QString::fromUtf8(name);
        auto named = dataset(defs, {{ds->value(0, 0)}}, ds->settings());
        // Every name, even a plain one like Zbozi, is written in double quotes exactly as given.
        EXPECT_TRUE(insertCells(*named, {0}, {0})
                        .startsWith(QStringLiteral("INSERT INTO \"%1\" (").arg(QString::fromUtf8(name))))
            << name;
    }
}

// A spreadsheet's reader (Python's csv module) gets the cells back, tabs and line breaks in them.
TEST(CellCopy, TabSeparatedTextReadsBackAsTheCells)
{
    auto ds = cells();
    const QString text = tabSeparatedCells(*ds, {0, 1, 2}, {0, 1, 3});
    QProcess python;
    // newline='' makes the csv module keep the CRLF inside a quoted cell, and the text is sent as
    // UTF-8.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, io, json, sys; "
                                 "f = io.TextIOWrapper(sys.stdin.buffer, encoding='utf-8', newline=''); "
                                 "print(json.dumps(list(csv.reader(f, delimiter='\\t'))))")});
    // python3 must be on the path; without it the test fails rather than being skipped.
    ASSERT_TRUE(python.waitForStarted());
    python.write(text.toUtf8());
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished());
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // Row 3's null and its empty text both come back as empty strings.
    const QList<QStringList> expected = {{"ID", "NAZEV", "POZN"},
                                         {"1", "čaj", "a\tb"},
                                         {"2", "řádek 1\r\nřádek 2", "\"uvozovky\""},
                                         {"3", "", ""}};
    ASSERT_EQ(rows.size(), expected.size());
    for (int r = 0; r < rows.size(); ++r) {
        QStringList got;
        for (const QJsonValue &v : rows[r].toArray())
            got << v.toString();
        EXPECT_EQ(got, expected[r]) << r;
    }
}

} // namespace
