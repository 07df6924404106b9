// The main window as people work it all day: every menu from the keyboard, the table list that
// follows the database, scripts before any database is open, names for screen readers everywhere
// and a record counter that never touches its neighbours.
#include "WindowFixture.h"

#include "support/AccessibleNames.h"
#include "support/QtPrinting.h"
#include "ui/Mnemonics.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

using TestSupport::TempDatabase;

namespace {

// Opens the menu as a user would (its items get their keys then) and checks every visible item
// has a key of its own and its caption as it was; the same for each submenu. Returns the captions.
QStringList checkMenu(QMenu *menu, const QString &path)
{
    // Snapshot of the captions with their key markers removed, taken before the menu is shown, so
    // each item's caption can be compared after aboutToShow has had its chance to rewrite the
    // text.
    QStringList before;
    for (const QAction *a : menu->actions())
        before << Mnemonics::plain(a->text());
    // Emitting aboutToShow runs whatever is connected to a real opening of the menu; items that
    // get their keys only at that moment would otherwise be checked without them.
    emit menu->aboutToShow();
    QSet<QChar> keys;
    QStringList shown;
    // Each current action is paired with its snapshot by position, which holds as long as
    // aboutToShow changes captions but not the number of items.
    for (int i = 0; i < menu->actions().size(); ++i) {
        const QAction *a = menu->actions().at(i);
        EXPECT_EQ(Mnemonics::plain(a->text()), before.at(i)) << path.toStdString() << ": the caption stays";
        // Separators and hidden items cannot be chosen, so they need no key and reserve none;
        // their captions were still compared on the line before.
        if (a->isSeparator() || !a->isVisible())
            continue;
        // keyOf yields a null QChar when the caption marks no key, which the next check reports
        // with the menu path and the raw caption.
        const QChar key = Mnemonics::keyOf(a->text());
        EXPECT_FALSE(key.isNull()) << path.toStdString() << " > " << a->text().toStdString();
        // The set of used keys belongs to this menu level only: the recursive call for a submenu
        // starts with an empty set, so a submenu may reuse a letter its parent menu uses.
        EXPECT_FALSE(keys.contains(key)) << path.toStdString() << " > " << a->text().toStdString();
        keys.insert(key);
        // Only visible items are collected; what the recursive call returns for a submenu is not
        // used.
        shown << before.at(i);
        if (a->menu())
            checkMenu(a->menu(), path + QStringLiteral(" > ") + before.at(i));
    }
    return shown;
}

} // namespace

// Adds to WindowFixture the steps the keyboard tests need and a reading of the table list.
class WindowUse : public WindowFixture
{
protected:
    // Real key presses reach the window only once it is exposed and active; an ASSERT failure here
    // ends showWindow only, not the calling test, though the failure is recorded.
    void showWindow()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
    }
    // The combo box is looked up by object name on every call rather than kept in a member.
    QComboBox *tables() const { return child<QComboBox>("CB_Tabulky"); }
    // Texts in the combo's own order, so comparisons against a sorted list also check the order.
    QStringList tableItems() const
    {
        QStringList items;
        for (int i = 0; i < tables()->count(); ++i)
            items << tables()->itemText(i);
        return items;
    }
};

TEST_F(WindowUse, EveryMenuAndItemHasAnAccessKeyOfItsOwn)
{
    // One table is enough; the fixture's own connection is closed before the window attaches to
    // the same database.
    TempDatabase db({QStringLiteral("create table T (ID integer)")});
    db.connection().close();
    // Entries in the history, so that its submenu has items to key.
    connectTo(db.path());
    // After the disconnect the path stays in the history while the window is back in its
    // unconnected state.
    action("Akce_OdpojitDatabazi")->trigger();

    // Keys on the menu bar must differ from each other; each menu's items are then checked by
    // checkMenu with the plain title as the start of the path in failure messages.
    QMenuBar *bar = window->menuBar();
    QSet<QChar> keys;
    QStringList titles;
    for (const QAction *a : bar->actions()) {
        const QChar key = Mnemonics::keyOf(a->text());
        EXPECT_FALSE(key.isNull()) << a->text().toStdString();
        EXPECT_FALSE(keys.contains(key)) << a->text().toStdString();
        keys.insert(key);
        titles << Mnemonics::plain(a->text());
        checkMenu(a->menu(), titles.last());
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("Soubor")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Nástroje")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Nápověda")));
    // The exact text with its marker: the first menu's key is the S at position 0.
    EXPECT_EQ(bar->actions().first()->text(), QStringLiteral("&Soubor"));
    // The history's entries too, numbered as they are shown.
    EXPECT_EQ(window->menuHistorie()->actions().first()->text(), QStringLiteral("&1. ") + db.path());
    // The popup menus of the buttons.
    checkMenu(window->menuVzoru(), QStringLiteral("Vzory SQL"));
    // The buttons' popup menus are not on the menu bar, so the loop above never reaches them;
    // their keys are checked against each other only, not against the bar's.
    checkMenu(window->menuVypisu(), QStringLiteral("Výpis"));

    // A caption that a box shows stays as the user reads it.
    ASSERT_NE(Mnemonics::keyOf(action("Akce_NovaDatabaze")->text()), QChar());
    // The new database is created in this folder, which QTemporaryDir removes when the test ends.
    QTemporaryDir dir;
    // The answer to the file dialog is queued before the trigger, so the action runs without
    // waiting for a user.
    prompts.chooseFile(dir.filePath(QStringLiteral("nova.fdb")));
    action("Akce_NovaDatabaze")->trigger();
    // ASSERT rather than EXPECT, so back() is never called on an empty list.
    ASSERT_FALSE(prompts.messages.empty());
    // Compared with no marker, although the action's own text carries one, as checked just above.
    EXPECT_EQ(prompts.messages.back().caption, QStringLiteral("Nová databáze"));
}

TEST_F(WindowUse, F10AndAltLettersOpenTheMenusAndTypeNothing)
{
    // Key clicks are delivered only to a shown, active window.
    showWindow();
    SqlEditor *sql = editor("SynEdit1");
    sql->setFocus();
    QMenu *file = child<QMenu>("HMenu");

    // F10 goes to the editor, not to the bar: the window must take it over rather than let the
    // editor consume it.
    QTest::keyClick(sql, Qt::Key_F10);
    EXPECT_EQ(window->menuBar()->activeAction(), file->menuAction());
    // The popup opens through the event loop, so visibility is polled for up to 3 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 3000));
    // The first Escape closes the popup; the second leaves the bar's keyboard mode, without which
    // the Alt+S below would go to the bar.
    QTest::keyClick(file, Qt::Key_Escape);
    QTest::keyClick(window->menuBar(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, 3000));

    // Alt+S in the editor opens "Soubor", and the editor gets no "s".
    sql->setFocus();
    QTest::keyClick(sql, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 3000));
    // An empty editor shows the Alt letter was taken by the menu and not typed.
    EXPECT_TRUE(sql->text().isEmpty()) << sql->text().toStdString();
    // An item's own key chooses it: "Konec" would close, "Uspořádat historii" opens its dialog.
    QString key;
    // The key is read from the open menu, after its items got their keys, rather than written into
    // the test.
    for (const QAction *a : file->actions()) {
        if (a->objectName() == QLatin1String("Akce_UsporadatHistorii"))
            key = Mnemonics::keyOf(a->text());
    }
    // An empty key means the item was not found or has no key, and at(0) below would fail.
    ASSERT_FALSE(key.isEmpty());
    // The handler rejects the dialog and returns its result, so the modal call returns without a
    // user.
    prompts.handleDialog([](QDialog &d) {
        d.reject();
        return d.result();
    });
    // The letter is sent as a char, so this works only for keys that have a Latin-1 form.
    QTest::keyClick(file, key.at(0).toLatin1());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts.dialogs.empty(); }, 3000));
    // Exactly one dialog was opened, and it was this one, so no other item took the letter.
    EXPECT_EQ(prompts.dialogs, std::vector<QString>{QStringLiteral("Tusporadat_historii")});
}

TEST_F(WindowUse, TableListFollowsTheObjectTreeAndKeepsTheChoice)
{
    TempDatabase db({QStringLiteral("create table ALFA (ID integer)"),
                     QStringLiteral("create table BETA (ID integer)"),
                     QStringLiteral("create table GAMA (ID integer)")});
    db.connection().close();
    connectTo(db.path());
    window->pockatNaPrikaz();
    // The list is sorted by name, whatever the order the tables were created in.
    EXPECT_EQ(tableItems(), (QStringList{"ALFA", "BETA", "GAMA"}));
    // Index 1 is BETA.
    tables()->setCurrentIndex(1);

    run(QStringLiteral("create table DELTA (ID integer)"));
    // DELTA is inserted in its sorted place rather than appended, and the choice is still BETA.
    EXPECT_EQ(tableItems(), (QStringList{"ALFA", "BETA", "DELTA", "GAMA"}));
    EXPECT_EQ(tables()->currentText(), QStringLiteral("BETA"));

    run(QStringLiteral("create view V_ALFA as select ID from ALFA"));
    // Views are listed along with the tables.
    EXPECT_TRUE(tableItems().contains(QStringLiteral("V_ALFA")));
    run(QStringLiteral("drop view V_ALFA"));
    run(QStringLiteral("drop table GAMA"));
    EXPECT_EQ(tableItems(), (QStringList{"ALFA", "BETA", "DELTA"}));
    EXPECT_EQ(tables()->currentText(), QStringLiteral("BETA"));

    // The chosen table gone, the first one is chosen.
    run(QStringLiteral("drop table BETA"));
    EXPECT_EQ(tableItems(), (QStringList{"ALFA", "DELTA"}));
    // With ALFA, BETA, DELTA and BETA chosen at index 1, dropping BETA leaves ALFA, DELTA; index 1
    // would now be DELTA, but the expected choice is ALFA, the first item, so the choice is not
    // kept by position.
    EXPECT_EQ(tables()->currentText(), QStringLiteral("ALFA"));
}

TEST_F(WindowUse, ScriptsAreOpenedEditedAndSavedWithoutADatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("priprava.sql"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // CRLF line ends are written on purpose: the editor must keep them through opening and
        // saving.
        f.write("create table T (ID integer);\r\n");
    }
    EXPECT_FALSE(window->pripojeni().isOpen());
    // Actions that need only an editor stay enabled without a connection.
    for (const char *name : {"Akce_OtevritSkript", "Akce_UlozitSkript", "Akce_UlozitSkriptJako",
                             "Akce_HistoriePrikazu", "Akce_DoplnitNazev"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    // Actions that run SQL are disabled until a database is open.
    for (const char *name : {"Akce_SpustitSQL", "Akce_SpustitSkript", "Akce_SpustitPrikazPodKurzorem"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    for (const char *name : {"SynEdit1", "SynEdit2", "SynEdit3", "SynEdit4"})
        EXPECT_TRUE(editor(name)->isEnabled()) << name;
    EXPECT_TRUE(child<QToolButton>("Tl_VzorySQL")->isEnabled());
    EXPECT_FALSE(tables()->isEnabled()) << "no tables to choose without a database";

    prompts.chooseFile(path);
    action("Akce_OtevritSkript")->trigger();
    SqlEditor *sql = editor("SynEdit1");
    // textCrLf returns the text with the line ends as the file had them.
    EXPECT_EQ(sql->textCrLf(), QStringLiteral("create table T (ID integer);\r\n"));
    sql->setTextCrLf(QStringLiteral("create table T (ID integer);\r\ncreate table U (ID integer);\r\n"));
    // Saving writes to the file that was opened: no file answer is queued for it, and no message
    // may appear, as checked below.
    action("Akce_UlozitSkript")->trigger();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A byte comparison, so any change of line ends or encoding fails it.
    EXPECT_EQ(f.readAll(), QByteArray("create table T (ID integer);\r\ncreate table U (ID integer);\r\n"));
    EXPECT_TRUE(prompts.messages.empty());

    // A template goes into the editor too.
    child<QTabWidget>("PageControlSQL")->setCurrentIndex(1);
    window->menuVzoru()->actions().first()->trigger();
    EXPECT_FALSE(editor("SynEdit2")->text().isEmpty());
}

TEST_F(WindowUse, EveryControlHasANameForScreenReaders)
{
    TempDatabase db(
        {QStringLiteral("create table T (ID integer)"), QStringLiteral("insert into T values (1)")});
    db.connection().close();
    showWindow();
    // controlsWithoutName lists the controls that have no accessible name; the stream text tells
    // which of the two window states failed.
    EXPECT_EQ(TestSupport::controlsWithoutName(window.get()), QStringList()) << "disconnected";
    connectTo(db.path());
    // A query result brings its grid and controls into the window, which are checked again.
    run(QStringLiteral("select * from T"));
    EXPECT_EQ(TestSupport::controlsWithoutName(window.get()), QStringList()) << "with a result";

    // The dialogs the window opens.
    QStringList unnamed;
    // Each dialog is shown and given one pass of the event loop before the check, then rejected so
    // that its modal call returns.
    auto walk = [&](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        for (const QString &control : TestSupport::controlsWithoutName(&d))
            unnamed << d.objectName() + QStringLiteral(": ") + control;
        d.reject();
        return d.result();
    };
    // A handler is set before each trigger; each action is expected to open one dialog.
    for (const char *name :
         {"Akce_Import", "Akce_UsporadatHistorii", "Akce_HistoriePrikazu", "Akce_OProgramu"}) {
        prompts.handleDialog(walk);
        action(name)->trigger();
    }
    // The server dialog is opened from the unconnected state.
    action("Akce_OdpojitDatabazi")->trigger();
    prompts.handleDialog(walk);
    action("Akce_PripojitServer")->trigger();
    // Four dialogs from the loop and one from the server action; fewer means an action opened
    // none.
    EXPECT_EQ(prompts.dialogs.size(), 5u);
    EXPECT_EQ(unnamed, QStringList());
}

TEST_F(WindowUse, StatusTextsReadTheirChangingText)
{
    for (const char *name : {"La_Prubeh", "La_Soubor", "La_Pocitadlo"}) {
        QLabel *label = child<QLabel>(name);
        // The same changing text goes into each label in turn.
        label->setText(QStringLiteral("Příkaz běží 1,2 s"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        ASSERT_TRUE(iface) << name;
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << name;
        // The name is a fixed label for the control, distinct from the shown text, which reaches a
        // screen reader through the text interface and the value instead.
        EXPECT_NE(iface->text(QAccessible::Name), label->text()) << name << ": a name of its own";
        ASSERT_TRUE(iface->textInterface()) << name;
        // Reading from 0 to characterCount returns the whole text.
        EXPECT_EQ(iface->textInterface()->text(0, iface->textInterface()->characterCount()), label->text())
            << name;
        EXPECT_EQ(iface->text(QAccessible::Value), label->text()) << name;
    }
}

TEST_F(WindowUse, CounterKeepsAGapAtSevenDigits)
{
    showWindow();
    QLabel *counter = child<QLabel>("La_Pocitadlo");
    // Seven digits on both sides of the separator, the widest count this test covers.
    counter->setText(QStringLiteral("1000001 z 1000001"));
    // One pass of the event loop so that the layout takes the new text into account.
    QCoreApplication::processEvents();
    const QFontMetrics metrics = counter->fontMetrics();
    const int text = metrics.horizontalAdvance(counter->text());
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    // The text fits inside the margins, which are wider than a blank on either side.
    EXPECT_LE(text, counter->contentsRect().width());
    EXPECT_GE(counter->contentsMargins().left(), gap);
    EXPECT_GE(counter->contentsMargins().right(), gap);
    // And the button after it starts past the counter.
    auto *next = child<QToolButton>("Tl_SirkaPoliMin");
    EXPECT_GE(next->geometry().left(), counter->geometry().right());
}
