/*
 * Drives the import window Timport and the SpustitImport entry point against a temporary database
 * with tables T1 and T2. ScriptedPrompts takes the place of dialogs: a test queues file choices
 * (with a filter index, 1 for XML and 2 for CSV) and Yes/No answers before calling a button
 * handler, and every message shown is recorded. Widgets are found by object name and their click
 * handlers are called directly. The results are read from the recorded messages, from the window's
 * MDataset1 and from the database through tableRowCount. A table has to be selected before a file
 * is opened, and a file has to be loaded before an import can write anything.
 */
#include "database/Query.h"
#include "database/Transaction.h"
#include "import/ui/ColumnBackgroundDelegate.h"
#include "import/ui/SpustitImport.h"
#include "import/ui/Timport.h"
#include "support/QtPrinting.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

class OknoImportu : public ::testing::Test
{
protected:
    // The window formats values through the current regional settings, so Czech is set before each
    // test.
    void SetUp() override { RegionalSettings::setCurrent(TestSupport::czech()); }

    // Writes into the database's folder with Truncate, so a file name reused within a test holds
    // only the newest content.
    QString writeInput(const QString &fileName, const QByteArray &content)
    {
        const QString path = m_db.folder() + QLatin1Char('/') + fileName;
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }
    // Looks a widget up by object name. It returns null when no child of that name and type
    // exists.
    template <typename T> T *child(const char *childName)
    {
        return m_window.findChild<T *>(QLatin1String(childName));
    }
    QString counter() { return child<QLabel>("La_Pocitadlo")->text(); }
    // findText returns -1 for an unknown name, which leaves no table selected.
    void selectTable(const QString &table)
    {
        QComboBox *cb = child<QComboBox>("CB_Tabulky");
        cb->setCurrentIndex(cb->findText(table));
    }
    // Counts the rows directly in the database, then commits the connection's transaction so the
    // read does not stay open across the window's next import.
    int tableRowCount(const QString &table)
    {
        Query q(m_db.connection());
        q.setSql("SELECT COUNT(*) FROM " + table);
        q.open();
        const int n = q.text(0, 0).toInt();
        q.close();
        m_db.connection().transaction().commit();
        return n;
    }
    // The last message shown, as caption | heading | text.
    QString lastMessage() const
    {
        if (m_prompts.messages.empty())
            return {};
        const Prompts::Message &m = m_prompts.messages.back();
        return m.caption + " | " + m.heading + " | " + m.text;
    }

    // Members are built in declaration order: the database first, then the query and prompts that
    // the window takes by reference, and the window last.
    TestSupport::TempDatabase m_db{
        {"CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10), B INTEGER)",
         "CREATE TABLE T2 (KOD VARCHAR(5), X VARCHAR(10))"}};
    Query m_query{m_db.connection()};
    ScriptedPrompts m_prompts;
    Timport m_window{m_db.connection(), m_query, {"T1", "T2"}, m_prompts, nullptr};
};

TEST_F(OknoImportu, OpensWithNoTableSelectedAndAnEmptyCounter)
{
    EXPECT_EQ(m_window.windowTitle(), "Import záznamů");
    EXPECT_EQ(m_window.size(), QSize(731, 457));
    QComboBox *cb = child<QComboBox>("CB_Tabulky");
    EXPECT_EQ(cb->currentIndex(), -1);
    EXPECT_EQ(cb->count(), 2);
    EXPECT_EQ(cb->width(), 128);
    EXPECT_EQ(cb->toolTip(), "Volba tabulky pro import");
    EXPECT_EQ(counter(), "");
    EXPECT_EQ(child<QLabel>("La_Soubor")->text(), "");
    const char *tlacitka[] = {"DBNavigator1_Prvni", "DBNavigator1_Predchozi", "DBNavigator1_Nasledujici",
                              "DBNavigator1_Posledni"};
    const QStringList napovedy = {"První záznam", "Předchozí záznam", "Následující záznam",
                                  "Poslední záznam"};
    for (int i = 0; i < 4; ++i) {
        QToolButton *b = child<QToolButton>(tlacitka[i]);
        ASSERT_TRUE(b) << tlacitka[i];
        EXPECT_EQ(b->toolTip(), napovedy[i]);
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
}

// With no tables, only a message is shown and no dialog opens. With tables, the dialog starts with
// no table chosen, and the main query that was open before is closed afterwards.
TEST_F(OknoImportu, ActionRefusesAnEmptyTableListAndClosesTheMainQuery)
{
    ScriptedPrompts prompts;
    SpustitImport(m_db.connection(), m_query, {}, prompts, nullptr);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Databáze neobsahuje žádnou tabulku pro import dat.");
    EXPECT_TRUE(prompts.dialogs.empty());

    m_query.setSql("SELECT * FROM T1");
    m_query.open();
    int vybrano = 0;
    prompts.handleDialog([&](QDialog &d) {
        vybrano = d.findChild<QComboBox *>("CB_Tabulky")->currentIndex();
        return 0;
    });
    SpustitImport(m_db.connection(), m_query, {"T1", "T2"}, prompts, nullptr);
    EXPECT_EQ(prompts.dialogs.size(), 1u);
    EXPECT_EQ(vybrano, -1);
    EXPECT_FALSE(m_query.isActive());
}

// Without a selected table, a message is shown and no file dialog opens.
TEST_F(OknoImportu, OpenAsksForATableThenLoadsByTheChosenFilter)
{
    m_window.Tl_OtevritSouborClick();
    EXPECT_EQ(lastMessage(), "  |  | Není vybraná tabulka pro import dat.");
    EXPECT_TRUE(m_prompts.fileDialogs.empty());

    selectTable("T1");
    const QString xml =
        writeInput("a.xml", "<data><zaznam><A>x</A><B>5</B></zaznam><zaznam><A>y</A></zaznam></data>");
    // Queues the path that the next file dialog returns, with filter index 1 (XML).
    m_prompts.chooseFile(xml, 1);
    m_window.Tl_OtevritSouborClick();
    ASSERT_EQ(m_prompts.fileDialogs.size(), 1u);
    const Prompts::FileDialog &d = m_prompts.fileDialogs[0].dialog;
    EXPECT_EQ(d.title, "Vyberte soubor ...");
    EXPECT_EQ(d.filter, "Dokument XML|*.xml|Dokument CSV|*.csv");
    EXPECT_EQ(d.filterIndex, 1);
    EXPECT_TRUE(d.mustExist);
    EXPECT_EQ(lastMessage(), "  | Import | Dokument XMl je zpracován.");
    EXPECT_EQ(child<QLabel>("La_Soubor")->text(), xml);
    EXPECT_EQ(m_window.MDataset1().recordCount(), 2);
    m_window.MDataset1().first();
    EXPECT_EQ(counter(), "1 z 2");

    DatasetGrid *mrizka = child<DatasetGrid>("DBGrid1");
    EXPECT_EQ(mrizka->columnWidth(0), 30);
    EXPECT_EQ(mrizka->columnWidth(1), 60);
    EXPECT_EQ(mrizka->columnWidth(2), 60);
    // Only the first, numbered column gets the grey background delegate. Column 1 has no delegate
    // of its own.
    auto *pozadi = qobject_cast<ColumnBackgroundDelegate *>(mrizka->itemDelegateForColumn(0));
    ASSERT_TRUE(pozadi);
    EXPECT_EQ(pozadi->colour(), QColor(230, 230, 230));
    EXPECT_EQ(mrizka->itemDelegateForColumn(1), nullptr);

    // A text file picked under the XML filter is parsed as XML; the loaded records are replaced.
    const size_t zprav = m_prompts.messages.size();
    // The filter index, not the extension, picks the parser. This text file chosen under the XML
    // filter fails as XML, and the records loaded before are cleared to zero.
    const QString tsv = writeInput("b.csv", "ID\tA\tB\nq\t1\nr\t2\ns\t3\n");
    m_prompts.chooseFile(tsv, 1);
    m_window.Tl_OtevritSouborClick();
    ASSERT_EQ(m_prompts.messages.size(), zprav + 1);
    EXPECT_EQ(m_prompts.messages.back().caption, " ");
    EXPECT_EQ(m_prompts.messages.back().heading, "Chyba");
    EXPECT_TRUE(m_prompts.messages.back().text.startsWith("Soubor není platný XML dokument"))
        << lastMessage().toStdString();
    EXPECT_EQ(m_window.MDataset1().recordCount(), 0);

    m_prompts.chooseFile(tsv, 2);
    m_window.Tl_OtevritSouborClick();
    EXPECT_EQ(m_prompts.messages.size(), zprav + 1); // no completion message for text files
    EXPECT_EQ(m_window.MDataset1().recordCount(), 3);
    EXPECT_EQ(counter(), "3 z 3");

    // The window says which field of the file went to which column.
    EXPECT_EQ(
        child<QLabel>("La_Rozlozeni")->text(),
        "Pole souboru v pořadí (první řádek se přeskakuje): ID ← číslo záznamu, A ← pole 1, B ← pole 2");
    EXPECT_FALSE(child<QLabel>("La_Rozlozeni")->isHidden());

    // Another table: its columns replace the first table's. Its first column takes no field.
    selectTable("T2");
    m_prompts.chooseFile(writeInput("c.csv", "KOD\tX\nq\nr\ns\n"), 2);
    m_window.Tl_OtevritSouborClick();
    ASSERT_EQ(m_window.MDataset1().fieldCount(), 2);
    EXPECT_EQ(m_window.MDataset1().field(0).name, "KOD");
    EXPECT_TRUE(m_window.MDataset1().isNull(0, 0));
    EXPECT_EQ(m_window.MDataset1().text(0, 1), "q");

    // Cancelled: the file label is emptied, the records stay.
    m_window.Tl_OtevritSouborClick();
    EXPECT_EQ(child<QLabel>("La_Soubor")->text(), "");
    EXPECT_EQ(m_window.MDataset1().recordCount(), 3);

    // A file gone between the dialog and the read.
    m_prompts.chooseFile(m_db.folder() + "/zmizel.xml", 1);
    m_window.Tl_OtevritSouborClick();
    EXPECT_EQ(lastMessage(), "  | Chyba | Soubor nebyl nalezen.");
    EXPECT_TRUE(m_window.isEnabled());
}

TEST_F(OknoImportu, ImportAsksWritesAndReportsFailuresKeepingTheRecords)
{
    m_window.Tl_ImportClick();
    EXPECT_EQ(lastMessage(), "  | Import | Tabulka není naplněná daty.");

    selectTable("T1");
    m_prompts.chooseFile(writeInput("a.xml", "<data><z><A>x</A></z><z><A>y</A></z></data>"), 1);
    m_window.Tl_OtevritSouborClick();
    DatasetModel *model = child<DatasetGrid>("DBGrid1")->datasetModel();
    // Column 2 is B, an integer, so "42" is accepted and "ne cislo" is refused with an error
    // message.
    ASSERT_TRUE(model->setData(model->index(1, 2), "42"));
    EXPECT_FALSE(model->setData(model->index(1, 2), "ne cislo"));
    EXPECT_EQ(lastMessage().left(10), "  | Chyba ");

    // Answering No to the confirmation writes nothing to T1.
    m_prompts.answerMessage(Prompts::No);
    m_window.Tl_ImportClick();
    const Prompts::Message otazka = m_prompts.messages.back();
    EXPECT_EQ(otazka.caption, " ");
    EXPECT_EQ(otazka.heading, "Import do tabulky T1");
    EXPECT_EQ(otazka.text, "Opravdu chcete importovat záznamy v této tabulce do databáze?");
    EXPECT_EQ(otazka.details, "");
    EXPECT_TRUE(otazka.yesNo);
    EXPECT_EQ(tableRowCount("T1"), 0);

    m_prompts.answerMessage(Prompts::Yes);
    m_window.Tl_ImportClick();
    EXPECT_EQ(lastMessage(), "  | Import | Import je dokončen.");
    EXPECT_EQ(tableRowCount("T1"), 2);
    {
        Query q(m_db.connection());
        q.setSql("SELECT B FROM T1 WHERE ID = 2");
        q.open();
        EXPECT_EQ(q.text(0, 0), "42");
        q.close();
        m_db.connection().transaction().commit();
    }
    // The busy cursor set during the import must be removed once it finishes.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Importing the same records again collides with T1's primary key on ID 1. The failure names
    // record 1, and both the table and the dataset keep their two rows.
    m_prompts.answerMessage(Prompts::Yes);
    m_window.Tl_ImportClick();
    EXPECT_TRUE(lastMessage().startsWith("  | Chyba | Import záznamu č. 1 selhal:\r\n"))
        << lastMessage().toStdString();
    EXPECT_EQ(tableRowCount("T1"), 2);
    EXPECT_EQ(m_window.MDataset1().recordCount(), 2);
    EXPECT_FALSE(m_window.MDataset1().controlsDisabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Rejecting the window closes its dataset.
    m_window.reject();
    EXPECT_FALSE(m_window.MDataset1().isActive());
}

// Esc (or the close button) asks before dropping records that were loaded or edited and not
// imported since; what has been imported closes at once.
TEST_F(OknoImportu, EscAsksBeforeDroppingRecordsNotImported)
{
    const QString otazka =
        "  | Pozor | Načtené záznamy nebyly importovány do databáze. Zavřít okno a záznamy "
        "zahodit?";
    // Escape goes through the dialog's close path, which asks before discarding records that were
    // not imported.
    const auto esc = [&] { QTest::keyClick(&m_window, Qt::Key_Escape); };
    selectTable("T1");
    m_prompts.chooseFile(writeInput("a.xml", "<data><z><A>x</A></z><z><A>y</A></z></data>"), 1);
    m_window.Tl_OtevritSouborClick();
    const size_t zprav = m_prompts.messages.size();

    m_prompts.answerMessage(Prompts::No);
    esc();
    ASSERT_EQ(m_prompts.messages.size(), zprav + 1);
    EXPECT_EQ(lastMessage(), otazka);
    EXPECT_EQ(m_window.MDataset1().recordCount(), 2) << "No keeps the window and its records";

    m_prompts.answerMessage(Prompts::Yes);
    m_window.Tl_ImportClick();
    ASSERT_EQ(lastMessage(), "  | Import | Import je dokončen.");
    // An edit after the import is not imported.
    DatasetModel *model = child<DatasetGrid>("DBGrid1")->datasetModel();
    // Editing after an import marks the records as not imported again, so Escape asks once more.
    ASSERT_TRUE(model->setData(model->index(0, 1), "z"));
    const size_t predEditem = m_prompts.messages.size();
    m_prompts.answerMessage(Prompts::No);
    esc();
    ASSERT_EQ(m_prompts.messages.size(), predEditem + 1);
    EXPECT_EQ(lastMessage(), otazka);
    EXPECT_TRUE(m_window.MDataset1().isActive());

    m_prompts.answerMessage(Prompts::Yes);
    esc();
    // Answering Yes discards the edit without writing it, so T1 still has two rows.
    EXPECT_FALSE(m_window.MDataset1().isActive()) << "Yes closes";
    EXPECT_EQ(tableRowCount("T1"), 2);

    // Imported and untouched: closes without a question.
    selectTable("T2");
    m_prompts.chooseFile(writeInput("b.xml", "<data><z><KOD>k</KOD></z></data>"), 1);
    m_window.Tl_OtevritSouborClick();
    m_prompts.answerMessage(Prompts::Yes);
    m_window.Tl_ImportClick();
    const size_t poImportu = m_prompts.messages.size();
    esc();
    EXPECT_EQ(m_prompts.messages.size(), poImportu);
    EXPECT_FALSE(m_window.MDataset1().isActive());
}

// Which field of a tab-separated file goes to which column shows above the grid, by name when the
// first line names every column, and also when the file is refused for a line the table cannot
// hold; an XML file hides it.
TEST_F(OknoImportu, ShowsWhichFieldGoesToWhichColumn)
{
    QLabel *rozlozeni = child<QLabel>("La_Rozlozeni");
    EXPECT_TRUE(rozlozeni->isHidden());
    selectTable("T1");
    m_prompts.chooseFile(writeInput("n.csv", "B\tID\tA\n5\t9\tx\n"), 2);
    m_window.Tl_OtevritSouborClick();
    EXPECT_EQ(rozlozeni->text(),
              "Pole souboru podle názvů v prvním řádku: ID ← číslo záznamu, A ← pole 3, B ← pole 1");
    EXPECT_FALSE(rozlozeni->isHidden());
    ASSERT_EQ(m_window.MDataset1().recordCount(), 1);
    EXPECT_EQ(m_window.MDataset1().text(0, 0), "1");
    EXPECT_EQ(m_window.MDataset1().text(0, 1), "x");
    EXPECT_EQ(m_window.MDataset1().text(0, 2), "5");

    // This header names no column, so the three fields are refused. The positional layout is still
    // shown, and no records remain.
    m_prompts.chooseFile(writeInput("s.csv", "cislo\tnazev\thodnota\n9\tx\t5\n"), 2);
    m_window.Tl_OtevritSouborClick();
    EXPECT_TRUE(lastMessage().startsWith("  | Chyba | Řádek 2 má 3 pole, ale soubor jich smí mít nejvýše 2"))
        << lastMessage().toStdString();
    EXPECT_EQ(
        rozlozeni->text(),
        "Pole souboru v pořadí (první řádek se přeskakuje): ID ← číslo záznamu, A ← pole 1, B ← pole 2");
    EXPECT_EQ(m_window.MDataset1().recordCount(), 0);

    // Loading an XML file hides the layout label.
    m_prompts.chooseFile(writeInput("a.xml", "<data><z><A>x</A></z></data>"), 1);
    m_window.Tl_OtevritSouborClick();
    EXPECT_TRUE(rozlozeni->isHidden());
}

} // namespace

// A QApplication must exist before any test constructs widgets.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
