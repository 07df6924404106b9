// Access keys of menus, and the keys that open the menu bar.
#include "ui/Mnemonics.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QSet<QChar> keys(const char *chars)
{
    QSet<QChar> set;
    for (const char *c = chars; *c; ++c)
        set.insert(QLatin1Char(*c));
    return set;
}

// Every visible item of the menu has a key of its own, its caption otherwise as given.
void expectUniqueKeys(const QList<QAction *> &actions, const QStringList &captions)
{
    QSet<QChar> seen;
    QStringList shown;
    for (const QAction *a : actions) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QChar key = Mnemonics::keyOf(a->text());
        EXPECT_FALSE(key.isNull()) << a->text().toStdString();
        EXPECT_FALSE(seen.contains(key)) << a->text().toStdString();
        seen.insert(key);
        shown << Mnemonics::plain(a->text());
    }
    EXPECT_EQ(shown, captions);
}

} // namespace

TEST(Mnemonics, KeysAndPlainCaptions)
{
    const struct
    {
        const char *text;
        char key;
        const char *plain;
    } cases[] = {
        {"&Soubor", 's', "Soubor"},
        {"Ná&pověda", 'p', "Nápověda"},
        {"R&&D", 0, "R&D"},
        {"1. C:\\R&&D\\&x", 'x', "1. C:\\R&D\\x"},
        {"Konec", 0, "Konec"},
        {"", 0, ""},
        {"&", 0, ""},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(Mnemonics::keyOf(text), c.key ? QChar(QLatin1Char(c.key)) : QChar()) << c.text;
        EXPECT_EQ(Mnemonics::plain(text), QString::fromUtf8(c.plain)) << c.text;
    }
}

TEST(Mnemonics, ChoosesAFreeLetterWordStartsAndPlainLettersFirst)
{
    const struct
    {
        const char *text;
        const char *taken;
        const char *result;
    } cases[] = {
        {"Soubor", "", "&Soubor"},
        {"Nápověda", "n", "Ná&pověda"},                       // past a letter a keyboard may lack
        {"Připojit k serveru…", "p", "Připojit &k serveru…"}, // the start of another word
        {"Uložit skript", "us", "U&ložit skript"},            // a letter inside a word
        {"&Zastavit", "", "&Zastavit"},                       // its own key when free
        {"&Zastavit", "z", "Z&astavit"},                      // else another
        {"2. C:\\R&&D\\b.fdb", "2", "2. &C:\\R&&D\\b.fdb"},   // "&&" stays a shown "&"
        {"Čtení", "", "Č&tení"},                              // a plain letter before "Č"
        {"Čí", "", "&Čí"},                                    // no ASCII letter: a word start
        {"ab", "ab", "ab"},                                   // nothing free: unchanged
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Mnemonics::withKey(QString::fromUtf8(c.text), keys(c.taken)), QString::fromUtf8(c.result))
            << c.text;
    }
}

TEST(Mnemonics, MenusGetUniqueKeysWhenTheyOpen)
{
    QMainWindow window;
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("Soubor"));
    QMenu *settings = window.menuBar()->addMenu(QStringLiteral("Správa"));
    window.menuBar()->addMenu(QStringLiteral("Nástroje"));
    window.menuBar()->addMenu(QStringLiteral("Nápověda"));
    const QStringList items{"Nová databáze",   "Připojit databázi", "Připojit k serveru…",
                            "Otevřít skript…", "Odpojit databázi",  "Konec"};
    for (const QString &item : items)
        file->addAction(item);
    QMenu *history = file->addMenu(QStringLiteral("Historie"));
    QAction *hidden = history->addAction(QStringLiteral("none"));
    hidden->setVisible(false);
    for (int n = 1; n <= 12; ++n)
        history->addAction(QStringLiteral("%1. /data/db%2.fdb").arg(n).arg(n));
    settings->addAction(QStringLiteral("Záloha databáze…"));

    Mnemonics::keepAssigned(window.menuBar());
    expectUniqueKeys(window.menuBar()->actions(), {"Soubor", "Správa", "Nástroje", "Nápověda"});
    // A menu added later gets its key too.
    window.menuBar()->addMenu(QStringLiteral("Zobrazit"));
    EXPECT_EQ(window.menuBar()->actions().last()->text(), QStringLiteral("&Zobrazit"));

    // Items get theirs as the menu opens; those added on the way too, submenus as they open.
    emit file->aboutToShow();
    QStringList withHistory = items;
    withHistory << QStringLiteral("Historie");
    expectUniqueKeys(file->actions(), withHistory);
    file->insertAction(file->actions().first(), new QAction(QStringLiteral("Uložit skript"), file));
    emit file->aboutToShow();
    withHistory.prepend(QStringLiteral("Uložit skript"));
    expectUniqueKeys(file->actions(), withHistory);
    emit history->aboutToShow();
    QStringList entries;
    for (int n = 1; n <= 12; ++n)
        entries << QStringLiteral("%1. /data/db%2.fdb").arg(n).arg(n);
    expectUniqueKeys(history->actions(), entries);
    EXPECT_EQ(history->actions().at(1)->text(), QStringLiteral("&1. /data/db1.fdb"));
    EXPECT_EQ(hidden->text(), QStringLiteral("none")) << "a hidden item takes no key";
}

TEST(Mnemonics, F10AndAltOpenTheMenuBarAndAltLettersAreNotTyped)
{
    QMainWindow window;
    auto *editor = new QPlainTextEdit(&window);
    window.setCentralWidget(editor);
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("Soubor"));
    file->addAction(QStringLiteral("Konec"));
    QMenu *help = window.menuBar()->addMenu(QStringLiteral("Nápověda"));
    help->addAction(QStringLiteral("O programu"));
    Mnemonics::keepAssigned(window.menuBar());
    Mnemonics::installMenuKeys(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    editor->setFocus();

    QTest::keyClick(editor, Qt::Key_F10);
    EXPECT_EQ(window.menuBar()->activeAction(), file->menuAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 2000));
    // Esc closes the menu, a second one leaves the bar.
    QTest::keyClick(file, Qt::Key_Escape);
    QTest::keyClick(window.menuBar(), Qt::Key_Escape);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !file->isVisible() && !window.menuBar()->activeAction(); }, 2000));
    editor->setFocus();

    // Alt+N opens "Nápověda" rather than typing into the editor.
    EXPECT_EQ(help->menuAction()->text(), QStringLiteral("&Nápověda"));
    QTest::keyClick(editor, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return help->isVisible(); }, 2000));
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    help->hide();
    QTest::qWait(50);

    // Alt alone moves the keyboard to the bar: its first menu is the active one.
    editor->setFocus();
    QTest::keyPress(editor, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(editor, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.menuBar()->activeAction() == file->menuAction(); }, 2000));
}

TEST(Mnemonics, ShortCaptionsMakeRoomForEachOther)
{
    // Taken one by one, "DELETE" would find D, E, L and T gone; letters are moved to fit them all.
    QMenu menu;
    const QStringList captions{
        "SELECT",          "SELECT WHERE",   "SELECT ORDER BY", "SELECT TYPE", "SELECT ROWS (limit)",
        "SELECT DISTINCT", "SELECT BETWEEN", "SELECT COUNT",    "SELECT IN",   "Test null",
        "LEFT JOIN",       "INSERT INTO",    "INSERT NULL",     "UPDATE",      "DELETE",
        "CREATE TABLE",    "ALTER COLUMN",   "ALTER TABLE",     "DROP TABLE",  "VACUUM"};
    for (const QString &caption : captions)
        menu.addAction(caption);
    Mnemonics::keepAssigned(&menu);
    emit menu.aboutToShow();
    expectUniqueKeys(menu.actions(), captions);
}
