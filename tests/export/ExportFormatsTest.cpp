/*
 * Checks the table returned by exportFormats: the order and extensions the save dialog depends on,
 * unique names, lookup by name in any case, and each entry's save. Saved files are compared byte
 * for byte with formatBytes, which calls every format's own routine with the same options. A save
 * into a folder that does not exist must throw FileError and leave nothing behind.
 */
#include "ExportFixtures.h"
#include "export/ExportFormats.h"
#include "support/TestSupport.h"

#include "database/Error.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ExportFixtures;

namespace {

// The same fixed stamp goes into the save options and into formatBytes, since the HTML output
// embeds it.
const QDateTime kStamp(QDate(2024, 3, 5), QTime(14, 7, 9));

TEST(ExportFormats, DialogOrderNamesAndExtensions)
{
    // The save dialog's file-type index is the position + 1; these rows keep their places.
    const struct
    {
        const char *cliName, *extension;
    } rows[] = {{"xml", ".xml"},   {"json", ".json"}, {"sql", ".sql"}, {"csv", ".csv"},
                {"html", ".html"}, {"ds", ".ds"},     {"dsz", ".dsz"}, {"firebird-sql", ".sql"}};
    const std::vector<ExportFormat> &formats = exportFormats();
    // ASSERT_GE lets the table grow past these rows; only the first eight places are pinned.
    ASSERT_GE(formats.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_STREQ(formats[i].cliName, rows[i].cliName) << i;
        EXPECT_STREQ(formats[i].extension, rows[i].extension) << i;
    }
    QStringList names;
    for (const ExportFormat &f : formats) {
        // A name seen twice fails the test, and exportFormatNames must give the names in the
        // table's own order.
        EXPECT_FALSE(names.contains(QLatin1String(f.cliName))) << f.cliName;
        names << QString::fromLatin1(f.cliName);
    }
    EXPECT_EQ(exportFormatNames(), names);
}

TEST(ExportFormats, FoundByTheirNameInAnyCase)
{
    for (const ExportFormat &f : exportFormats()) {
        EXPECT_EQ(findExportFormat(QString::fromLatin1(f.cliName)), &f);
        EXPECT_EQ(findExportFormat(QString::fromLatin1(f.cliName).toUpper()), &f);
    }
    // Lookup ignores case and nothing else: the empty name, a prefix and a trailing space all give
    // null.
    for (const char *unknown : {"", "pdf", "xm", "xml "})
        EXPECT_EQ(findExportFormat(QString::fromLatin1(unknown)), nullptr) << unknown;
}

TEST(ExportFormats, SaveWritesTheFormatsOwnBytesWithTheWindowsOptions)
{
    QTemporaryDir dir;
    auto ds = basicDataset(TestSupport::czech());
    ExportOptions options;
    options.stamp = kStamp;
    for (const ExportFormat &f : exportFormats()) {
        const QString file = dir.filePath(QStringLiteral("moje data") + QString::fromLatin1(f.extension));
        // A save may move the current record, so each format starts from the first record, as the
        // reference bytes do.
        ds->first();
        f.save(*ds, file, options);
        EXPECT_EQ(readFile(file), formatBytes(QString::fromLatin1(f.cliName), *ds, file, kStamp))
            << f.cliName;
    }
}

TEST(ExportFormats, SaveLeavesNoFileBehindAFailure)
{
    QTemporaryDir dir;
    auto ds = numbers(2);
    for (const ExportFormat &f : exportFormats()) {
        // The folder chybi is never created, so opening the file fails. After every format has
        // thrown FileError, the directory must hold no entry at all, hidden ones included, so no
        // temporary file is left behind.
        const QString file = dir.filePath(QStringLiteral("chybi/vystup") + QString::fromLatin1(f.extension));
        EXPECT_THROW(f.save(*ds, file), FileError) << f.cliName;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

} // namespace
