/*
 * Tests QtPrompts, which turns Prompts::Message and Prompts::FileDialog requests into QMessageBox
 * and QFileDialog objects and maps their outcome back to the program's result values. BoxCapture
 * overrides message so that it keeps the built box without showing it; the Zpravy helpers are
 * driven through it and the stored box is then inspected. The other tests call the static
 * createMessageBox, messageResult, nameFilters, createFileDialog and fileChoice directly. They
 * click buttons or send keys before reading the result.
 */
#include "ui/QtPrompts.h"
#include "ui/Zpravy.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

namespace {
// Builds the real box for each message but never shows it.
class BoxCapture : public QtPrompts
{
public:
    // Each call replaces the stored box, so only the last message's box remains. Returning 0 means
    // callers never see a real answer.
    int message(QWidget *parent, const Message &message) override
    {
        box = createMessageBox(parent, message);
        return 0;
    }
    // Null until the first message; it owns the last box built.
    std::unique_ptr<QMessageBox> box;
};

// The box text is rich text. Converting it through QTextDocument gives what the user reads, with
// tags removed and entities decoded, and with line breaks as "\n".
QString plainOf(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

struct BoxCase
{
    const char *name;
    std::function<void(Prompts &)> call;
    QString title;
    // Each case describes one box: its title, what the user reads, and the details text. A title
    // of a single space is expected when the caller gives none.
    QString shown; // heading and text as the user reads them
    QString details;
    QMessageBox::Icon icon;
    // When true, the box has Yes and No, and No is both the default and the escape button. When
    // false, the box has a single OK button.
    bool yesNo;
    QString accessible; // for screen readers: the heading, the caption is often blank
};

class MessageBoxMapping : public ::testing::TestWithParam<BoxCase>
{
};

// Each case calls one Zpravy helper through a BoxCapture and checks every property of the box it
// built.
TEST_P(MessageBoxMapping, BuildsTheBoxTheCallerAskedFor)
{
    const BoxCase &c = GetParam();
    BoxCapture prompts;
    c.call(prompts);
    ASSERT_TRUE(prompts.box);
    QMessageBox &box = *prompts.box;
    EXPECT_EQ(box.windowTitle(), c.title);
    EXPECT_EQ(box.accessibleName(), c.accessible);
    // The text is always rich text, which is why the ZpravaNeniHtml case must read "<b>a</b> & b"
    // back literally: markup in a message is shown, not interpreted.
    EXPECT_EQ(box.textFormat(), Qt::RichText);
    EXPECT_EQ(plainOf(box.text()), c.shown);
    EXPECT_EQ(box.detailedText(), c.details);
    EXPECT_EQ(box.icon(), c.icon);
    EXPECT_FALSE(box.isVisible());
    if (c.yesNo) {
        EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
        // With No as both default and escape button, neither Enter nor Esc can answer Yes.
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
        EXPECT_EQ(box.escapeButton(), box.button(QMessageBox::No));
    } else {
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Ok));
    }
}

// These cases show that "\r\n" becomes a single line break. An empty heading falls back to a word
// naming the kind of message, and the accessible name is the heading, or that word when no heading
// is given.
const BoxCase boxCases[] = {
    {"Zprava", [](Prompts &p) { ZobrazitZpravu(p, QStringLiteral("Není zadán SQL dotaz.")); }, " ",
     "Není zadán SQL dotaz.", "", QMessageBox::NoIcon, false, "Zpráva"},
    {"ZpravaNaDvaRadky",
     [](Prompts &p) { ZobrazitZpravu(p, QStringLiteral("Chyba připojení\r\nunavailable database")); }, " ",
     "Chyba připojení\nunavailable database", "", QMessageBox::NoIcon, false, "Zpráva"},
    {"ZpravaNeniHtml", [](Prompts &p) { ZobrazitZpravu(p, QStringLiteral("<b>a</b> & b")); }, " ",
     "<b>a</b> & b", "", QMessageBox::NoIcon, false, "Zpráva"},
    {"InformacePrazdnyNadpis", [](Prompts &p) { ZobrazitInformaci(p, QString(), QStringLiteral("Hotovo")); },
     " ", "Informace\nHotovo", "", QMessageBox::Information, false, "Informace"},
    {"InformaceNadpis",
     [](Prompts &p) { ZobrazitInformaci(p, QStringLiteral("Chyba"), QStringLiteral("Nelze vytvořit")); }, " ",
     "Chyba\nNelze vytvořit", "", QMessageBox::Information, false, "Chyba"},
    {"InformacePodrobne",
     [](Prompts &p) {
         // The fourth argument goes to detailedText, not to the visible text.
         ZobrazitInformaciPodrobne(p, QStringLiteral("Připojení"), QStringLiteral("Upozornění"),
                                   QStringLiteral("Soubor neexistuje"), QStringLiteral("C:\\a.fdb"));
     },
     "Připojení", "Upozornění\nSoubor neexistuje", "C:\\a.fdb", QMessageBox::Information, false,
     "Upozornění"},
    {"Varovani",
     [](Prompts &p) {
         // The empty fourth argument leaves detailedText empty.
         ZobrazitVarovani(p, QStringLiteral("SQL"), QStringLiteral("Chyba"), QStringLiteral("a\r\nb"),
                          QString());
     },
     "SQL", "Chyba\na\nb", "", QMessageBox::Warning, false, "Chyba"},
    {"Otazka",
     [](Prompts &p) {
         // This is the only question case, and the only one with yesNo set.
         PolozitOtazku(p, QStringLiteral("Export"), QStringLiteral("Soubor existuje"),
                       QStringLiteral("Přepsat?"), QString());
     },
     "Export", "Soubor existuje\nPřepsat?", "", QMessageBox::Question, true, "Soubor existuje"},
};

// gtest requires parameter names made only of letters, digits and underscores, and unique across
// cases. The case names meet both rules.
INSTANTIATE_TEST_SUITE_P(Zpravy, MessageBoxMapping, ::testing::ValuesIn(boxCases),
                         [](const ::testing::TestParamInfo<BoxCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(MessageBoxResult, ButtonsGiveTheProgramsNumbers)
{
    Prompts::Message m;
    m.yesNo = true;
    // On a yes/no box, Yes reads as 6 and No as 7.
    const std::pair<QMessageBox::StandardButton, int> cases[] = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}};
    for (const auto &[button, expected] : cases) {
        auto box = QtPrompts::createMessageBox(nullptr, m);
        box->button(button)->click();
        EXPECT_EQ(QtPrompts::messageResult(*box), expected);
    }
    // A box that no button has closed reads as Prompts::Cancel.
    auto untouched = QtPrompts::createMessageBox(nullptr, m);
    EXPECT_EQ(QtPrompts::messageResult(*untouched), Prompts::Cancel);

    // A default-constructed Message builds an OK-only box.
    Prompts::Message ok;
    auto okBox = QtPrompts::createMessageBox(nullptr, ok);
    okBox->button(QMessageBox::Ok)->click();
    EXPECT_EQ(QtPrompts::messageResult(*okBox), Prompts::Ok);
}

// Enter triggers the default button and Esc triggers the escape button. On a question both are No,
// so both keys read as Prompts::No.
TEST(MessageBoxResult, EnterAndEscapeOnAQuestionAreRefusals)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        Prompts::Message m;
        m.yesNo = true;
        auto box = QtPrompts::createMessageBox(nullptr, m);
        box->show();
        QApplication::processEvents();
        // If no widget has focus, the key goes to the box itself.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : box.get();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        EXPECT_FALSE(box->isVisible()) << key;
        EXPECT_EQ(QtPrompts::messageResult(*box), Prompts::No) << key;
    }
}

// Before an open transaction ends: each button its answer, and Enter and Esc keep everything.
TEST(MessageBoxResult, TheTransactionQuestionCommitsRollsBackOrKeeps)
{
    BoxCapture capture;
    // askToEndTransaction puts its own text below a fixed heading and relabels the three standard
    // buttons.
    askToEndTransaction(capture, QStringLiteral("Potvrdit změny?"));
    ASSERT_TRUE(capture.box);
    QMessageBox &shown = *capture.box;
    EXPECT_EQ(plainOf(shown.text()), QStringLiteral("Transakce je otevřená\nPotvrdit změny?"));
    EXPECT_EQ(shown.icon(), QMessageBox::Question);
    EXPECT_EQ(shown.standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(shown.button(QMessageBox::Yes)->text(), QStringLiteral("Potvrdit"));
    EXPECT_EQ(shown.button(QMessageBox::No)->text(), QStringLiteral("Vrátit"));
    EXPECT_EQ(shown.button(QMessageBox::Cancel)->text(), QStringLiteral("Zrušit"));

    Prompts::Message m;
    // With commitRollbackCancel, each of the three standard buttons maps to the Prompts value of
    // the same name.
    m.commitRollbackCancel = true;
    const std::pair<QMessageBox::StandardButton, int> cases[] = {{QMessageBox::Yes, Prompts::Yes},
                                                                 {QMessageBox::No, Prompts::No},
                                                                 {QMessageBox::Cancel, Prompts::Cancel}};
    for (const auto &[button, expected] : cases) {
        auto box = QtPrompts::createMessageBox(nullptr, m);
        box->button(button)->click();
        EXPECT_EQ(QtPrompts::messageResult(*box), expected);
    }
    // On this box, both Enter and Esc close it and read as Cancel.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        auto box = QtPrompts::createMessageBox(nullptr, m);
        box->show();
        QApplication::processEvents();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : box.get();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        EXPECT_FALSE(box->isVisible()) << key;
        EXPECT_EQ(QtPrompts::messageResult(*box), Prompts::Cancel) << key;
    }
}

TEST(FileFilter, ConvertsPairsToNameFilters)
{
    // The filter is a "|"-separated list of description and pattern pairs. Each pair becomes
    // "description (pattern)".
    EXPECT_EQ(QtPrompts::nameFilters(QStringLiteral("Soubor XML|*.xml|JSON|*.json")),
              QStringList({QStringLiteral("Soubor XML (*.xml)"), QStringLiteral("JSON (*.json)")}));
    // A ";" between patterns becomes a space, so "*.txt;*.csv" gives "(*.txt *.csv)".
    EXPECT_EQ(QtPrompts::nameFilters(QStringLiteral("Text|*.txt;*.csv")),
              QStringList({QStringLiteral("Text (*.txt *.csv)")}));
    // A description with no pattern gets "(*)".
    EXPECT_EQ(QtPrompts::nameFilters(QStringLiteral("Vše")), QStringList({QStringLiteral("Vše (*)")}));
    // A description that already ends in its pattern is kept as it is. The match is
    // case-sensitive: "(*.fdb)" does not match "*.FDB", so the pattern is added.
    EXPECT_EQ(QtPrompts::nameFilters(QStringLiteral("Skript SQL (*.sql)|*.sql|Všechny soubory (*)|*")),
              QStringList({QStringLiteral("Skript SQL (*.sql)"), QStringLiteral("Všechny soubory (*)")}));
    EXPECT_TRUE(QtPrompts::nameFilters(QString()).isEmpty());
    // Descriptions that show their patterns already do not get them twice.
    EXPECT_EQ(
        QtPrompts::nameFilters(QStringLiteral("Dokument XML (*.xml)|*.xml|Soubor (*.fdb)|*.FDB")),
        QStringList({QStringLiteral("Dokument XML (*.xml)"), QStringLiteral("Soubor (*.fdb) (*.FDB)")}));
}

TEST(FileDialog, SaveDialogCarriesEverySetting)
{
    Prompts::FileDialog d;
    d.title = QStringLiteral("Export");
    d.directory = QDir::tempPath();
    d.fileName = QStringLiteral("vysledek");
    d.filter = QStringLiteral("XML|*.xml|JSON|*.json|CSV|*.csv");
    // filterIndex counts from 1, so 2 selects the second filter, "JSON (*.json)".
    d.filterIndex = 2;
    // The leading dot of defaultSuffix is dropped.
    d.defaultSuffix = QStringLiteral(".json");
    // With overwritePrompt false, the dialog gets DontConfirmOverwrite.
    d.overwritePrompt = false;
    auto fd = QtPrompts::createFileDialog(nullptr, d, true);
    EXPECT_EQ(fd->windowTitle(), d.title);
    EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(fd->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(fd->selectedNameFilter(), QStringLiteral("JSON (*.json)"));
    EXPECT_EQ(fd->defaultSuffix(), QStringLiteral("json"));
    // Comparing canonical paths keeps symlinks or different spellings of the temp directory from
    // failing the test.
    EXPECT_EQ(QDir(fd->directory()).canonicalPath(), QDir(d.directory).canonicalPath());
    // A rejected dialog still reports the selected filter's index, and accepted is false.
    EXPECT_EQ(QtPrompts::fileChoice(*fd, QDialog::Rejected).filterIndex, 2);
    EXPECT_FALSE(QtPrompts::fileChoice(*fd, QDialog::Rejected).accepted);

    d.overwritePrompt = true;
    EXPECT_FALSE(
        QtPrompts::createFileDialog(nullptr, d, true)->testOption(QFileDialog::DontConfirmOverwrite));
}

TEST(FileDialog, OpenDialogRequiresAnExistingFileWhenAsked)
{
    Prompts::FileDialog d;
    d.filter = QStringLiteral("Firebird|*.fdb");
    // With mustExist set, an open dialog accepts only an existing file. Without it, the file mode
    // is AnyFile.
    d.mustExist = true;
    auto fd = QtPrompts::createFileDialog(nullptr, d, false);
    EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFile);
    d.mustExist = false;
    EXPECT_EQ(QtPrompts::createFileDialog(nullptr, d, false)->fileMode(), QFileDialog::AnyFile);
}
} // namespace
