/*
 * Tests the history sub-menu refresh, the dialog for ordering history rows (Tusporadat_historii)
 * and SpustitUsporadaniHistorie, which runs that dialog through ScriptedPrompts. The tests drive
 * the dialog with real button clicks, simulated mouse and key events, or direct slot calls. They
 * check its rows (radky) and selected row (vybranyRadek) after each step. The last test saves the
 * resulting list to a settings file, reads it back and feeds it to the menu, so one list passes
 * through the dialog, the file and the menu in turn.
 */
#include "history/Historie.h"
#include "history/ui/MenuHistorie.h"
#include "history/ui/Tusporadat_historii.h"
#include "history/ui/UsporadaniHistorie.h"
#include "support/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// History lists in these tests hold kHigh + 1 entries, indexes 0 to kHigh.
constexpr int kHigh = kPosledniIndexHistorie;

// Builds a full-length history in which every slot is the free marker except the given ones. The
// indexes must lie within 0 to kHigh, because the list is never grown.
QStringList history(std::initializer_list<std::pair<int, QString>> entries)
{
    QStringList list(kHigh + 1, kVolnaPolozka);
    for (const auto &[i, text] : entries)
        list[i] = text;
    return list;
}

// The main window's history sub-menu: an unrelated item first, the twenty items after it.
struct HistoryMenu
{
    QMenu menu;
    HistoryMenu()
    {
        // The object names are what item() and NajitPolozkuMenu look the actions up by, and each
        // caption starts out equal to its name.
        menu.addAction(QStringLiteral("jina"))->setObjectName(QStringLiteral("Jina"));
        for (int n = 1; n <= 20; ++n)
            menu.addAction(QStringLiteral("Menu_Hist%1").arg(n))
                ->setObjectName(QStringLiteral("Menu_Hist%1").arg(n));
    }
    // Returns null if no action has that exact object name.
    QAction *item(int n) { return menu.findChild<QAction *>(QStringLiteral("Menu_Hist%1").arg(n)); }
    // Counts only the twenty history actions, leaving out "Jina". QAction::isVisible reads the
    // action's own flag, so the menu need not be shown.
    int visibleCount()
    {
        int count = 0;
        for (int n = 1; n <= 20; ++n)
            count += item(n)->isVisible() ? 1 : 0;
        return count;
    }
};

// Returns null when the dialog has no button of that object name, which the tests guard with
// ASSERT_NE where it matters.
QPushButton *button(QDialog &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

QTreeWidget *rowList(QDialog &dialog)
{
    return dialog.findChild<QTreeWidget *>(QStringLiteral("ListView1"));
}

// Clicks a row the way a user would, with a press and a release at the centre of its rectangle.
// The dialog's own click handling then runs, which vybratRadek alone would not trigger. The list
// must already be laid out, or the rectangle is empty.
void clickRow(Tusporadat_historii &dialog, int row)
{
    QTreeWidget *list = rowList(dialog);
    const QPoint point = list->visualItemRect(list->topLevelItem(row)).center();
    QMouseEvent press(QEvent::MouseButtonPress, point, list->viewport()->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, point, list->viewport()->mapToGlobal(point),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Mouse input to an item view is taken by its viewport, so the events go there and not to the
    // QTreeWidget itself.
    QApplication::sendEvent(list->viewport(), &press);
    QApplication::sendEvent(list->viewport(), &release);
}

// QDialog treats Escape as a reject, so this exercises the keyboard path that closes the dialog.
void pressEscape(QWidget &widget)
{
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&widget, &esc);
}
} // namespace

// Entries sit at 0, 2 and 5. Numbers count only filled slots, so index 2 gets "2." and index 5
// gets "3.". Free slots keep the caption "none" and are hidden. "&" is doubled so Qt shows it
// literally instead of taking it as a mnemonic.
TEST(MenuHistorie, GapsNumbersAndAmpersands)
{
    HistoryMenu m;
    ObnovitMenuHistorie(
        &m.menu,
        history(
            {{0, QStringLiteral("A")}, {2, QStringLiteral("C:\\R&D\\B.fdb")}, {5, QStringLiteral("None")}}),
        kHigh);
    EXPECT_EQ(m.item(1)->text(), QStringLiteral("1. A"));
    EXPECT_TRUE(m.item(1)->isVisible());
    EXPECT_EQ(m.item(2)->text(), QStringLiteral("none"));
    EXPECT_FALSE(m.item(2)->isVisible());
    EXPECT_EQ(m.item(3)->text(), QStringLiteral("2. C:\\R&&D\\B.fdb"));
    // "None" with a capital is not the free marker and is shown as an entry, so the comparison is
    // case-sensitive.
    EXPECT_EQ(m.item(6)->text(), QStringLiteral("3. None"));
    EXPECT_EQ(m.visibleCount(), 3);

    // An all-free history hides every item and resets each caption to "none".
    ObnovitMenuHistorie(&m.menu, history({}), kHigh);
    EXPECT_EQ(m.visibleCount(), 0);
    EXPECT_EQ(m.item(1)->text(), QStringLiteral("none"));
}

// Lookup matches the object name exactly, case included. A name past the twentieth item gives -1.
TEST(MenuHistorie, FindsItemsByExactName)
{
    HistoryMenu m;
    EXPECT_EQ(NajitPolozkuMenu(&m.menu, QStringLiteral("Menu_Hist1")), 1);
    EXPECT_EQ(NajitPolozkuMenu(&m.menu, QStringLiteral("Menu_Hist20")), 20);
    EXPECT_EQ(NajitPolozkuMenu(&m.menu, QStringLiteral("menu_hist1")), -1);
    EXPECT_EQ(NajitPolozkuMenu(&m.menu, QStringLiteral("Menu_Hist21")), -1);
}

// The dialog has a fixed 615×395 size, twenty numbered rows whatever their content, and a
// right-hand column of eight equally wide buttons. Row 0 is selected at start, so only "Přenést
// dolů" is enabled.
TEST(Tusporadat_historii, LayoutAndInitialState)
{
    ScriptedPrompts prompts;
    Tusporadat_historii dialog(history({{0, QStringLiteral("/a.fdb")}, {1, QStringLiteral("/b.fdb")}}),
                               prompts, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Uspořádat historii"));
    EXPECT_EQ(dialog.minimumSize(), QSize(615, 395));
    EXPECT_EQ(dialog.maximumSize(), QSize(615, 395));

    QTreeWidget *list = rowList(dialog);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Poř."));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Název"));
    EXPECT_EQ(list->columnWidth(0), 35);
    EXPECT_GT(list->columnWidth(1), 400);
    EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), list->width());
    EXPECT_FALSE(list->header()->sectionsClickable());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    ASSERT_EQ(list->topLevelItemCount(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(list->topLevelItem(i)->text(0), QString::number(i + 1) + QLatin1Char('.'));
    // radky() returns the rows exactly as passed in, free slots included.
    EXPECT_EQ(dialog.radky(), history({{0, QStringLiteral("/a.fdb")}, {1, QStringLiteral("/b.fdb")}}));

    const struct
    {
        const char *name;
        const char *text;
        int top;
    } tlacitka[] = {{"Tl_Smazat", "Smazat", 8},           {"Tl_SmazatNeexist", " Smazat neexist.", 40},
                    {"Tl_SmazatVse", "Smazat vše", 72},   {"Tl_Oprava", "Oprava", 104},
                    {"Tl_Nahoru", "Přenést nahoru", 168}, {"Tl_Dolu", "Přenést dolů", 200},
                    {"Tl_Ulozit", "Uložit", 264},         {"Tl_Storno", "Zrušit", 296}};
    for (const auto &t : tlacitka) {
        QPushButton *b = button(dialog, t.name);
        ASSERT_NE(b, nullptr) << t.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(t.text));
        // The column ends where it always did and is at least as wide; no caption is clipped.
        const QRect r = b->geometry();
        EXPECT_EQ(r.top(), t.top) << t.name;
        EXPECT_EQ(r.height(), 25) << t.name;
        // QRect::right() is left + width - 1, so every button must end at x = 512 + 97 - 1 = 608.
        EXPECT_EQ(r.right(), QRect(512, t.top, 97, 25).right()) << t.name;
        EXPECT_GE(r.width(), 97) << t.name;
        EXPECT_EQ(r.width(), button(dialog, "Tl_Smazat")->width()) << t.name;
        EXPECT_GE(r.width(), b->sizeHint().width()) << t.name << ": the caption is clipped";
        EXPECT_LT(list->geometry().right(), r.left()) << t.name;
    }
    EXPECT_EQ(dialog.vybranyRadek(), 0);
    EXPECT_FALSE(button(dialog, "Tl_Nahoru")->isEnabled());
    EXPECT_TRUE(button(dialog, "Tl_Dolu")->isEnabled());
}

TEST(Tusporadat_historii, MovesAndMoveButtons)
{
    ScriptedPrompts prompts;
    const QStringList puvodni = history({{0, QStringLiteral("a")},
                                         {1, QStringLiteral("b")},
                                         {2, QStringLiteral("c")},
                                         {19, QStringLiteral("t")}});
    Tusporadat_historii dialog(puvodni, prompts, nullptr);
    // Shown so the list is laid out and clickRow can hit a row's rectangle.
    dialog.show();

    // Two moves down from row 0 carry "a" to index 2 while "b" and "c" shift up. The selection
    // follows the moved row.
    button(dialog, "Tl_Dolu")->click();
    button(dialog, "Tl_Dolu")->click();
    EXPECT_EQ(dialog.vybranyRadek(), 2);
    EXPECT_EQ(dialog.radky(), history({{0, QStringLiteral("b")},
                                       {1, QStringLiteral("c")},
                                       {2, QStringLiteral("a")},
                                       {19, QStringLiteral("t")}}));
    EXPECT_TRUE(button(dialog, "Tl_Nahoru")->isEnabled());
    button(dialog, "Tl_Nahoru")->click();
    EXPECT_EQ(dialog.vybranyRadek(), 1);
    EXPECT_EQ(dialog.radky().mid(0, 3), (QStringList{"b", "a", "c"}));
    // Column 0 numbers positions, not entries, so row 1 still reads "2." after the swap.
    EXPECT_EQ(rowList(dialog)->topLevelItem(1)->text(0), QStringLiteral("2."));

    // Row 20: moving down changes nothing and disables the button only once clicked.
    clickRow(dialog, 19);
    EXPECT_EQ(dialog.vybranyRadek(), 19);
    EXPECT_FALSE(button(dialog, "Tl_Dolu")->isEnabled());
    const QStringList pred = dialog.radky();
    // Calling the slot directly bypasses the disabled button, which shows that the move itself
    // guards the last row.
    dialog.Tl_DoluClick();
    EXPECT_EQ(dialog.radky(), pred);
    EXPECT_EQ(dialog.vybranyRadek(), 19);

    // Clearing selects row 1 but the move buttons keep their state until the next click.
    button(dialog, "Tl_SmazatVse")->click();
    EXPECT_EQ(dialog.radky(), history({}));
    EXPECT_EQ(dialog.vybranyRadek(), 0);
    EXPECT_FALSE(button(dialog, "Tl_Dolu")->isEnabled());
    EXPECT_TRUE(button(dialog, "Tl_Nahoru")->isEnabled());
    dialog.Tl_NahoruClick(); // on the first row only refreshes the buttons
    EXPECT_EQ(dialog.vybranyRadek(), 0);
    EXPECT_TRUE(button(dialog, "Tl_Dolu")->isEnabled());
    EXPECT_FALSE(button(dialog, "Tl_Nahoru")->isEnabled());
}

// With no row selected (-1), deleting and both moves are no-ops. Oprava reports "Není vybraná
// položka" through the prompts and asks for no input.
TEST(Tusporadat_historii, ButtonsWithoutSelectionDoNothing)
{
    ScriptedPrompts prompts;
    const QStringList puvodni = history({{0, QStringLiteral("a")}, {1, QStringLiteral("b")}});
    Tusporadat_historii dialog(puvodni, prompts, nullptr);
    dialog.vybratRadek(-1);
    dialog.Tl_SmazatClick();
    dialog.Tl_NahoruClick();
    dialog.Tl_DoluClick();
    EXPECT_EQ(dialog.radky(), puvodni);
    EXPECT_EQ(dialog.vybranyRadek(), -1);

    dialog.Tl_OpravaClick();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Oprava"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Není vybraná položka"));
    EXPECT_TRUE(prompts.inputs.empty());
}

// Deleting frees the selected slot in place; the rows after it do not move up and the selection
// stays on row 3.
TEST(Tusporadat_historii, SmazatClearsOnlyTheSelectedRow)
{
    ScriptedPrompts prompts;
    Tusporadat_historii dialog(history({{0, QStringLiteral("a")}, {3, QStringLiteral("d")}}), prompts,
                               nullptr);
    dialog.vybratRadek(3);
    button(dialog, "Tl_Smazat")->click();
    EXPECT_EQ(dialog.radky(), history({{0, QStringLiteral("a")}}));
    EXPECT_EQ(dialog.vybranyRadek(), 3);
}

// Removes rows that name no existing file, whether missing paths, a dangling link or a folder. A
// link to an existing file is kept. Kept rows stay at their indexes and the selection returns to
// row 0.
TEST(Tusporadat_historii, SmazatNeexistClearsMissingFilesInPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Creates an empty file and returns its path; QFile closes it when the lambda returns.
    auto soubor = [&](const char *name) {
        const QString cesta = dir.filePath(QLatin1String(name));
        QFile f(cesta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return cesta;
    };
    const QString a = soubor("a.fdb");
    const QString c = soubor("c.fdb");
    const QString odkaz = dir.filePath(QStringLiteral("odkaz.fdb"));
    ASSERT_TRUE(QFile::link(c, odkaz));
    const QString zlomeny = dir.filePath(QStringLiteral("zlomeny.fdb"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nikde.fdb")), zlomeny));

    ScriptedPrompts prompts;
    Tusporadat_historii dialog(history({{0, a},
                                        {1, dir.filePath(QStringLiteral("chybi.fdb"))},
                                        {2, c},
                                        {4, dir.filePath(QStringLiteral("taky_chybi.fdb"))},
                                        {6, odkaz},
                                        {7, zlomeny},
                                        {8, dir.path()}}),
                               prompts, nullptr);
    dialog.vybratRadek(5);
    button(dialog, "Tl_SmazatNeexist")->click();
    EXPECT_EQ(dialog.radky(), history({{0, a}, {2, c}, {6, odkaz}}));
    EXPECT_EQ(dialog.vybranyRadek(), 0);
}

// Each case runs a fresh dialog with one queued answer for row 2. The answer is trimmed,
// whitespace alone becomes "none", a duplicate of another row is taken, and a cancelled input
// (nullopt) leaves "/b.fdb".
TEST(Tusporadat_historii, OpravaTrimsAndBlanksBecomeNone)
{
    const struct
    {
        std::optional<QString> odpoved;
        QString vysledek;
    } pripady[] = {
        {QStringLiteral("  \t "), QStringLiteral("none")},
        {QStringLiteral(" \tC:\\Data\\nový.fdb  "), QStringLiteral("C:\\Data\\nový.fdb")},
        {QStringLiteral("/a.fdb"), QStringLiteral("/a.fdb")}, // a duplicate of row 1 is accepted
        {std::nullopt, QStringLiteral("/b.fdb")},
    };
    for (const auto &p : pripady) {
        ScriptedPrompts prompts;
        prompts.inputAnswers.push_back(p.odpoved);
        Tusporadat_historii dialog(history({{0, QStringLiteral("/a.fdb")}, {2, QStringLiteral("/b.fdb")}}),
                                   prompts, nullptr);
        dialog.vybratRadek(2);
        button(dialog, "Tl_Oprava")->click();
        ASSERT_EQ(prompts.inputs.size(), 1u);
        EXPECT_EQ(prompts.inputs[0].caption, QStringLiteral("Oprava"));
        EXPECT_EQ(prompts.inputs[0].prompt, QStringLiteral("Opravte výraz nebo zadejte nový :"));
        // The input box is prefilled with the row's current text.
        EXPECT_EQ(prompts.inputs[0].value, QStringLiteral("/b.fdb"));
        EXPECT_EQ(dialog.radky().at(2), p.vysledek);
        EXPECT_EQ(dialog.radky().at(0), QStringLiteral("/a.fdb"));
    }
}

// SpustitUsporadaniHistorie returns false and leaves entries untouched when the dialog is left by
// "Zrušit", Escape or the close box. On "Uložit" it returns true and copies the dialog's rows into
// entries.
TEST(SpustitUsporadaniHistorie, SaveTakesRowsOverAndCancelDiscards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("brizolan.ini"));
    HistoryMenu m;
    const QStringList puvodni = history({{0, QStringLiteral("/a.fdb")}, {1, QStringLiteral("/b.fdb")}});
    QStringList entries = puvodni;

    // Changes followed by "Zrušit", Esc or the close box are dropped.
    const std::function<void(QDialog &)> zavreni[] = {
        [](QDialog &d) { button(d, "Tl_Storno")->click(); },
        [](QDialog &d) { pressEscape(d); },
        [](QDialog &d) { d.close(); },
    };
    for (const auto &zavrit : zavreni) {
        ScriptedPrompts prompts;
        // The handler stands in for running the dialog modally; its return value, d.result(), is
        // what SpustitUsporadaniHistorie sees as the outcome.
        prompts.handleDialog([&](QDialog &d) {
            d.show();
            button(d, "Tl_SmazatVse")->click();
            zavrit(d);
            EXPECT_FALSE(d.isVisible());
            return d.result();
        });
        EXPECT_FALSE(SpustitUsporadaniHistorie(prompts, nullptr, entries));
        EXPECT_EQ(entries, puvodni);
        // A fresh prompts object per closing path shows the dialog is run exactly once per call.
        ASSERT_EQ(prompts.dialogs.size(), 1u);
    }

    ScriptedPrompts prompts;
    // One move down then save swaps the two entries: "/b.fdb" ends first.
    prompts.handleDialog([](QDialog &d) {
        button(d, "Tl_Dolu")->click();
        button(d, "Tl_Ulozit")->click();
        return d.result();
    });
    EXPECT_TRUE(SpustitUsporadaniHistorie(prompts, nullptr, entries));
    EXPECT_EQ(entries, history({{0, QStringLiteral("/b.fdb")}, {1, QStringLiteral("/a.fdb")}}));

    // "Smazat vše" and "Uložit": the file holds "none" everywhere and the menu shows nothing.
    prompts.handleDialog([](QDialog &d) {
        button(d, "Tl_SmazatVse")->click();
        button(d, "Tl_Ulozit")->click();
        return d.result();
    });
    ASSERT_TRUE(SpustitUsporadaniHistorie(prompts, nullptr, entries));
    // A round trip through the file: every slot reads back as the free marker and the refreshed
    // menu shows no item.
    UlozitHistorii(ini, entries, kHigh);
    ObnovitMenuHistorie(&m.menu, entries, kHigh);
    QStringList nacteny;
    NacistHistorii(ini, nacteny, kHigh);
    EXPECT_EQ(nacteny, history({}));
    EXPECT_EQ(m.visibleCount(), 0);
}

int main(int argc, char **argv)
{
    // Widgets need a QApplication before any test builds one.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
