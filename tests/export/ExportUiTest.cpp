/*
 * Drives the export dialog flow ExportovatDataset, the print action Tisk and the listing actions
 * through ScriptedPrompts, which records every message, file dialog, opened URL and text viewer
 * and supplies queued answers. The export tests pin the extension rule, the dialog filter, the
 * refusals of closed or empty results, the overwrite question, the folder check and the behaviour
 * on a full disk. The print tests cover the record limit and the refusal texts. The listing tests
 * compare viewer texts and the messages each action gives when its precondition fails.
 */
#include "ExportFixtures.h"
#include "database/Error.h"
#include "export/ExportFormats.h"
#include "export/ui/ExportovatDataset.h"
#include "export/ui/Tisk.h"
#include "export/ui/VypisyAkce.h"
#include "support/ScriptedPrompts.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <iterator>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ExportFixtures;

namespace {

// Builds an accepted dialog answer; filterIndex counts from 1, as the dialog's file-type index
// does.
Prompts::FileChoice choice(const QString &file, int filterIndex)
{
    Prompts::FileChoice c;
    c.accepted = true;
    c.fileName = file;
    c.filterIndex = filterIndex;
    return c;
}

// The format at the save dialog's file-type index.
const ExportFormat &formatAt(int filterIndex)
{
    // Index 1 maps to element 0; an index out of range throws std::out_of_range from at().
    return exportFormats().at(size_t(filterIndex - 1));
}

using TestSupport::writeFile;

// --- Extension rule and filter ---

TEST(ExportDialog, ExtensionRule)
{
    // From the cases, the rule is as follows. An extension that already matches the format in any
    // case is kept ("vysledek.CSV"). Any other extension, including a trailing dot or a number, is
    // replaced. Dots in folder names and a leading dot do not count as an extension, ".ds" and
    // ".dsz" are not mistaken for each other, and index 8 shares ".sql".
    const struct
    {
        const char *typed;
        int filterIndex;
        const char *expected;
    } cases[] = {
        {"vysledek", 4, "vysledek.csv"},
        {"vysledek.txt", 4, "vysledek.csv"},
        {"vysledek.CSV", 4, "vysledek.CSV"},
        {"vysledek.2024", 2, "vysledek.json"},
        {"data.xml", 3, "data.sql"},
        {"DATA.XML", 1, "DATA.XML"},
        {"/home/u.x/data", 5, "/home/u.x/data.html"},
        {"C:\\a.b\\data", 6, "C:\\a.b\\data.ds"},
        {"/home/u/.data", 7, "/home/u/.data.dsz"},
        {"data.ds", 7, "data.dsz"},
        {"data.dsz", 6, "data.ds"},
        {"data.", 1, "data.xml"},
        {"data.xml", 8, "data.sql"},
        {"data.SQL", 8, "data.SQL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatAt(c.filterIndex).withExtension(QString::fromUtf8(c.typed)),
                  QString::fromUtf8(c.expected))
            << c.typed;
}

TEST(ExportDialog, Filter)
{
    // The filter alternates description and pattern separated by '|', one pair per format in table
    // order.
    EXPECT_EQ(exportFilter(),
              QStringLiteral("Dokument XML (*.xml)|*.xml|Format JSON (*.json)|*.json|Výpis SQL "
                             "(*.sql)|*.sql|Database CSV (*.csv)|*.csv|Dokument HTML "
                             "(*.html)|*.html|Formát Dataset Lazarus (*.ds)|*.ds|Formát Dataset "
                             "Compress (*.dsz)|*.dsz|Skript SQL pro Firebird (*.sql)|*.sql"));
}

// --- Export ---

TEST(ExportDialog, RefusesAClosedOrEmptyResult)
{
    // A closed dataset and then an open one with no records: each gives one information message
    // and no file dialog.
    ScriptedPrompts prompts;
    MemoryDataset closed;
    ExportovatDataset(prompts, nullptr, closed, QString());
    auto empty = dataset({field("ID", FieldType::ftInteger)}, {}, TestSupport::czech());
    ExportovatDataset(prompts, nullptr, *empty, QString());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Export datasetu"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Databáze není aktivní ..."));
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Information);
    EXPECT_EQ(prompts.messages[1].heading, QStringLiteral("Export datasetu"));
    EXPECT_EQ(prompts.messages[1].text, QStringLiteral("Databáze neobsahuje žádný záznam ..."));
    EXPECT_TRUE(prompts.fileDialogs.empty());
}

TEST(ExportDialog, DialogProposesTheTableNameAndCancelWritesNothing)
{
    QTemporaryDir dir;
    auto ds = numbers(2);
    // The proposal, empty or a table name, appears as the dialog's starting name. No choice is
    // scripted, and the test expects that to end the export with no file written.
    for (const QString &proposal : {QString(), QStringLiteral("ZAKAZNICI")}) {
        ScriptedPrompts prompts;
        ExportovatDataset(prompts, nullptr, *ds, proposal);
        ASSERT_EQ(prompts.fileDialogs.size(), 1u);
        const Prompts::FileDialog &d = prompts.fileDialogs[0].dialog;
        EXPECT_EQ(d.fileName, proposal);
        EXPECT_EQ(d.filter, exportFilter());
        EXPECT_EQ(d.filterIndex, 1);
        EXPECT_TRUE(d.defaultSuffix.isEmpty());
        // The dialog itself asks nothing about overwriting; the question comes afterwards and
        // concerns the final name.
        EXPECT_FALSE(d.overwritePrompt);
        EXPECT_TRUE(d.title.isEmpty());
        EXPECT_TRUE(d.directory.isEmpty());
        EXPECT_TRUE(prompts.messages.empty());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST(ExportDialog, WriterFollowsTheChosenType)
{
    QTemporaryDir dir;
    auto ds = numbers(3);
    ScriptedPrompts prompts;
    prompts.fileChoices.push_back(choice(dir.filePath("data.xml"), 3));
    ExportovatDataset(prompts, nullptr, *ds, QString());
    // The typed name "data.xml" with filter 3 becomes data.sql, and the typed file is never
    // created.
    EXPECT_FALSE(QFile::exists(dir.filePath("data.xml")));
    EXPECT_TRUE(readFile(dir.filePath("data.sql")).startsWith("BEGIN TRANSACTION;\r\n"));
    // The export leaves the dataset on its last record.
    EXPECT_EQ(ds->recNo(), 3);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST(ExportDialog, EveryTypeWritesItsFormat)
{
    QTemporaryDir dir;
    auto ds = numbers(2);
    // Expected beginning of each file. Text formats start with the UTF-8 byte order mark and the
    // compressed one with the zlib header. The Firebird entry is the whole script for two records:
    // no opening statement, one INSERT per record, and COMMIT at the end.
    const struct
    {
        const char *cliName, *start;
    } starts[] = {
        {"xml", "\xEF\xBB\xBF<?xml"},
        {"json", "\xEF\xBB\xBF[{"},
        {"sql", "BEGIN"},
        {"csv", "\xEF\xBB\xBFID\r\n1\r\n"},
        {"html", "\xEF\xBB\xBF<!DOCTYPE"},
        {"ds", "VLDS"},
        {"dsz", "\x78\x9C"},
        {"firebird-sql",
         "INSERT INTO vystup (ID) VALUES (1);\r\nINSERT INTO vystup (ID) VALUES (2);\r\nCOMMIT;\r\n"},
    };
    // Every dialog index is tried, and the ASSERT_NE below fails for a format added without an
    // expected beginning.
    for (int index = 1; index <= int(exportFormats().size()); ++index) {
        const ExportFormat &format = formatAt(index);
        const auto expected = std::find_if(std::begin(starts), std::end(starts), [&](const auto &s) {
            return qstrcmp(s.cliName, format.cliName) == 0;
        });
        ASSERT_NE(expected, std::end(starts)) << "no expected start for " << format.cliName;
        // A folder of its own for each type: two of them share the extension ".sql".
        const QString folder = dir.filePath(QString::number(index));
        ASSERT_TRUE(QDir().mkpath(folder));
        ScriptedPrompts prompts;
        prompts.fileChoices.push_back(choice(folder + QStringLiteral("/vystup"), index));
        ExportovatDataset(prompts, nullptr, *ds, QString());
        // The written file is located through the same withExtension rule the dialog applied to
        // the bare name "vystup".
        const QString file = format.withExtension(folder + QStringLiteral("/vystup"));
        EXPECT_TRUE(readFile(file).startsWith(expected->start)) << index;
        EXPECT_TRUE(prompts.messages.empty()) << index;
    }
}

TEST(ExportDialog, OverwriteQuestionConcernsTheFinalName)
{
    QTemporaryDir dir;
    auto ds = numbers(1);
    // Only the typed name exists: no question.
    writeFile(dir.filePath("a.txt"), "typed");
    // Index 4 is CSV, so the typed a.txt becomes a.csv; since a.csv does not exist yet, nothing is
    // asked and a.txt is left untouched.
    ScriptedPrompts p1;
    p1.fileChoices.push_back(choice(dir.filePath("a.txt"), 4));
    ExportovatDataset(p1, nullptr, *ds, QString());
    EXPECT_TRUE(p1.messages.empty());
    EXPECT_EQ(readFile(dir.filePath("a.txt")), QByteArray("typed"));

    // The final name exists: No leaves it.
    writeFile(dir.filePath("a.csv"), "old");
    ScriptedPrompts p2;
    p2.fileChoices.push_back(choice(dir.filePath("a.txt"), 4));
    // The queued answer goes to the yes/no question; No leaves the existing a.csv as it was.
    p2.answerMessage(Prompts::No);
    ExportovatDataset(p2, nullptr, *ds, QString());
    ASSERT_EQ(p2.messages.size(), 1u);
    EXPECT_EQ(p2.messages[0].caption, QStringLiteral("Export datasetu"));
    EXPECT_EQ(p2.messages[0].heading, QStringLiteral("Pozor"));
    EXPECT_EQ(p2.messages[0].text,
              QStringLiteral("Soubor s tímto jménom na určené cestě už existuje. Chcete soubor přepsat?"));
    EXPECT_TRUE(p2.messages[0].yesNo);
    EXPECT_EQ(readFile(dir.filePath("a.csv")), QByteArray("old"));

    // Yes replaces it.
    ScriptedPrompts p3;
    p3.fileChoices.push_back(choice(dir.filePath("a.txt"), 4));
    p3.answerMessage(Prompts::Yes);
    ExportovatDataset(p3, nullptr, *ds, QString());
    // With Yes, a.csv holds the byte order mark, the header ID and the one record, each line ended
    // with CR LF.
    EXPECT_EQ(readFile(dir.filePath("a.csv")), QByteArray("\xEF\xBB\xBFID\r\n1\r\n"));
}

// A folder that does not exist is refused while the user can still choose, not after the dialog.
TEST(ExportDialog, MissingFolderAsksAgain)
{
    QTemporaryDir dir;
    auto ds = numbers(2);
    ScriptedPrompts prompts;
    const QString missing = dir.filePath(QStringLiteral("chybi/slozka/data"));
    // The first choice names a folder that does not exist; the second names an existing one and is
    // used only after the refusal message.
    prompts.fileChoices.push_back(choice(missing, 4));
    prompts.fileChoices.push_back(choice(dir.filePath(QStringLiteral("data")), 4));
    ExportovatDataset(prompts, nullptr, *ds, QStringLiteral("ZAKAZNICI"));
    ASSERT_EQ(prompts.fileDialogs.size(), 2u);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              QStringLiteral("Složka \"%1\" neexistuje. Zvolte jinou složku.")
                  .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("chybi/slozka")))));
    // The second dialog reopens with the refused name and the same file type, so the user's typing
    // and choice are not lost.
    EXPECT_EQ(prompts.fileDialogs[1].dialog.fileName, missing)
        << "the second dialog starts from the typed name";
    EXPECT_EQ(prompts.fileDialogs[1].dialog.filterIndex, 4);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("data.csv"))), QByteArray("\xEF\xBB\xBFID\r\n1\r\n2\r\n"));

    // Cancelled the second time: nothing is written.
    ScriptedPrompts cancelled;
    // With only one choice scripted, the second dialog gets no answer; both dialogs are still
    // recorded, and the missing folder is not created.
    cancelled.fileChoices.push_back(choice(missing, 1));
    ExportovatDataset(cancelled, nullptr, *ds, QString());
    EXPECT_EQ(cancelled.fileDialogs.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("chybi"))));
}

// A full disk: the box says so, and the file the export was to replace stays.
TEST(ExportDialog, FullDiskSaysSoAndKeepsTheOldFile)
{
    SmallDisk disk(64);
    // SmallDisk may be unavailable on the machine running the tests; the test is then skipped with
    // its reason.
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    // 20000 records give a CSV big enough that the write runs out of room on the small disk.
    auto ds = numbers(20000);
    const QString file = disk.filePath(QStringLiteral("data.csv"));
    writeFile(file, "old");
    ScriptedPrompts prompts;
    prompts.fileChoices.push_back(choice(file, 4));
    prompts.answerMessage(Prompts::Yes);
    try {
        ExportovatDataset(prompts, nullptr, *ds, QString());
        FAIL() << "no error";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Na disku není dost místa")))
            << e.message().toStdString();
        // The message must name the file with native separators.
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(file))) << e.message().toStdString();
    }
    // After the failure the old contents remain, and the directory holds only data.csv, so no
    // partial or temporary file is left behind.
    EXPECT_EQ(readFile(file), QByteArray("old"));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("data.csv")});
}

// --- Print ---

TEST(Print, AcceptsUpToTheLimit)
{
    // Both one record and exactly kLimitTisku records are accepted: the report is written, opened
    // through one URL, and states the record count.
    for (const int count : {1, kLimitTisku}) {
        QTemporaryDir dir;
        auto ds = numbers(count);
        ScriptedPrompts prompts;
        // The folder is passed with a trailing slash here; ReplacesAnOldReport passes it without
        // one, and report.html lands inside the folder both times.
        Tisk(prompts, nullptr, ds.get(), dir.path() + "/");
        const QString report = dir.filePath("report.html");
        EXPECT_TRUE(prompts.messages.empty());
        ASSERT_EQ(prompts.urls.size(), 1u);
        EXPECT_EQ(prompts.urls[0], QUrl::fromLocalFile(report));
        const QByteArray page = readFile(report);
        EXPECT_TRUE(page.contains("<title>tabulka</title>"));
        EXPECT_TRUE(page.contains("<p><b>Celkem záznamů:</b> " + QByteArray::number(count) + "</p>"));
    }
}

TEST(Print, Refusals)
{
    // The refusal text includes a CR LF and is compared exactly as the program writes it.
    const QString limit =
        QStringLiteral("Dataset obsahuje více záznamů než je povoleno pro výstup do HTML.\r\n"
                       "Omezte výsledný dataset příkazem LIMIT případně ve spojení s úříkazem "
                       "OFFSET.");
    QTemporaryDir dir;
    MemoryDataset closed;
    auto empty = numbers(0);
    // One record over kLimitTisku, the smallest count that must be refused.
    auto many = numbers(kLimitTisku + 1);
    const struct
    {
        Dataset *dataset;
        QString text;
    } cases[] = {
        {nullptr, QStringLiteral("Dataset není otevřený.")},
        {&closed, QStringLiteral("Dataset není otevřený.")},
        {empty.get(), QStringLiteral("Dataset neobsahuje ani jeden záznam.")},
        {many.get(), limit},
    };
    // Every refusal gives exactly one message with no icon, opens no URL and writes no report.
    for (const auto &c : cases) {
        ScriptedPrompts prompts;
        Tisk(prompts, nullptr, c.dataset, dir.path() + "/");
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, c.text);
        EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::None);
        EXPECT_TRUE(prompts.urls.empty());
        EXPECT_FALSE(QFile::exists(dir.filePath("report.html")));
    }
}

TEST(Print, ReplacesAnOldReport)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("report.html"), "old");
    auto ds = numbers(1);
    ScriptedPrompts prompts;
    Tisk(prompts, nullptr, ds.get(), dir.path());
    // The old contents are replaced by a page that starts with the byte order mark and the
    // doctype.
    EXPECT_TRUE(readFile(dir.filePath("report.html")).startsWith("\xEF\xBB\xBF<!DOCTYPE HTML>"));
}

// --- Listings ---

void expectViewer(const Prompts::TextViewer &v, const QString &title, int width, int height)
{
    // All four listings share these viewer settings: no word wrap, the same scroll bar setting, a
    // fixed font, and an editable text.
    EXPECT_EQ(v.title, title);
    EXPECT_EQ(v.width, width);
    EXPECT_EQ(v.height, height);
    EXPECT_FALSE(v.wordWrap);
    EXPECT_EQ(v.scrollBars, 3);
    EXPECT_TRUE(v.fixedFont);
    EXPECT_FALSE(v.readOnly);
}

TEST(ListingActions, ShowInTheViewer)
{
    auto ds =
        dataset({field("ID", FieldType::ftInteger), field("POZN", FieldType::ftMemo)},
                {{Value::fromInt(1), Value::fromText("a")}, {Value::fromInt(2), Value::fromText("b\r\nc")}},
                TestSupport::czech());
    ScriptedPrompts prompts;
    // The properties listing gives one line per field: its number counted from 1, name, type name
    // and size, each ended with CR LF.
    VypisInfo(prompts, nullptr, ds.get());
    ds->first();
    VypisRadku(prompts, nullptr, ds.get());
    VypisSloupce(prompts, nullptr, ds.get(), 1);
    VypisMemo(prompts, nullptr, ds.get(), 1);
    ASSERT_EQ(prompts.viewers.size(), 4u);
    EXPECT_TRUE(prompts.messages.empty());
    expectViewer(prompts.viewers[0], "Vlastnosti DataSetu", 600, 500);
    EXPECT_EQ(prompts.viewers[0].text, QStringLiteral("1 ID ftInteger 0\r\n2 POZN ftMemo 0\r\n"));
    expectViewer(prompts.viewers[1], "Výpis aktuálního řádku - 1", 600, 600);
    // The row listing starts with CR LF and gives "name: value" pairs with no trailing line end.
    EXPECT_EQ(prompts.viewers[1].text, QStringLiteral("\r\nID: 1\r\nPOZN: a"));
    expectViewer(prompts.viewers[2], "Výpis aktuálního sloupce - POZN", 600, 600);
    // The column listing ends every value with CR LF, so the memo's own CR LF in "b\r\nc" shows as
    // two lines.
    EXPECT_EQ(prompts.viewers[2].text, QStringLiteral("a\r\nb\r\nc\r\n"));
    // The column listing left the result on its last record.
    expectViewer(prompts.viewers[3], "Výpis memo - POZN - 2", 600, 600);
    EXPECT_EQ(prompts.viewers[3].text, QStringLiteral("b\r\nc"));
}

TEST(ListingActions, Preconditions)
{
    MemoryDataset closed;
    auto empty = numbers(0);
    const struct
    {
        Dataset *dataset;
        const char *info, *others;
    } cases[] = {
        {nullptr, "Není otevřený žádný DataSet...", "Dataset není otevřený."},
        {&closed, "Není otevřený žádný DataSet...", "Dataset není otevřený."},
        {empty.get(), nullptr, "Dataset neobsahuje ani jeden záznam."},
    };
    // All four actions run on each bad dataset. VypisInfo has its own message for a missing or
    // closed dataset and none for an empty one; the other three share one message per case.
    for (const auto &c : cases) {
        ScriptedPrompts prompts;
        VypisInfo(prompts, nullptr, c.dataset);
        VypisSloupce(prompts, nullptr, c.dataset, 0);
        VypisRadku(prompts, nullptr, c.dataset);
        VypisMemo(prompts, nullptr, c.dataset, 0);
        QStringList texts;
        for (const auto &m : prompts.messages)
            texts << m.text;
        QStringList expected;
        if (c.info)
            expected << QString::fromUtf8(c.info);
        expected << QString::fromUtf8(c.others) << QString::fromUtf8(c.others) << QString::fromUtf8(c.others);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(prompts.viewers.size(), c.info ? 0 : 1); // the empty result still has its properties
    }
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication is built first and takes its own options from argc and argv; InitGoogleTest
    // then removes gtest's flags from what remains.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
