/*
 * Drives the main window THlavni through WindowFixture, with its dialogs replaced by the prompts
 * recorder. The tests cover which controls are enabled when disconnected, connected and holding a
 * result, the log format, the table description text, and the history stored in brizolan.ini. They
 * also cover SQL templates, result navigation, column widths, export and print. Each test creates
 * a TempDatabase, closes its own connection so the window can open the file, connects through a
 * stubbed file dialog and runs statements. It then checks the window state and what the prompts
 * recorder collected: messages, viewers, file dialogs and URLs.
 */
#include "WindowFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using TestSupport::TempDatabase;

namespace {
// Shared schema: a domain with a default, a table with not null and numeric columns and a domain
// column, a view, and a quoted mixed-case table "Sklad". Three rows follow, the third with nulls
// in CENA and MENA.
const QStringList kBooks = {
    QStringLiteral("create domain D_MENA varchar(3) default 'CZK'"),
    QStringLiteral("create table KNIHY (ID integer not null primary key, NAZEV varchar(20) not null, "
                   "CENA numeric(9,2) default 0, MENA D_MENA)"),
    QStringLiteral("create view PRODEJ as select ID, NAZEV from KNIHY"),
    QStringLiteral("create table \"Sklad\" (\"kus\" integer)"),
    QStringLiteral("insert into KNIHY values (1, 'Babička', 199.9, 'CZK')"),
    QStringLiteral("insert into KNIHY values (2, 'Krakatit', 249, 'EUR')"),
    QStringLiteral("insert into KNIHY values (3, 'R.U.R.', null, null)"),
};

// A group flag is true only when every control in the group is enabled, so a half-enabled group
// reads as false.
struct ControlState
{
    // In order: connect/new database, history menu, disconnect/table list/import, run,
    // editors/table combo/templates button, first/back, forward/last, and export/print/info/min
    // width/listing button.
    bool connect, history, disconnect, run, editors, first, next, tools;
};
} // namespace

class HlavniOkno : public WindowFixture
{
protected:
    // Reads the current state of the window's controls each time it is called; nothing is cached.
    ControlState controlState() const
    {
        return {action("Akce_PripojitDatabazi")->isEnabled() && action("Akce_NovaDatabaze")->isEnabled(),
                window->menuHistorie()->menuAction()->isEnabled(),
                action("Akce_OdpojitDatabazi")->isEnabled() && action("Akce_VypisTabulek")->isEnabled() &&
                    action("Akce_Import")->isEnabled(),
                action("Akce_SpustitSQL")->isEnabled(),
                editor("SynEdit1")->isEnabled() && editor("SynEdit4")->isEnabled() &&
                    child<QComboBox>("CB_Tabulky")->isEnabled() &&
                    child<QToolButton>("Tl_VzorySQL")->isEnabled(),
                action("Akce_NaZacatek")->isEnabled() && action("Akce_Vzad")->isEnabled(),
                action("Akce_Vpred")->isEnabled() && action("Akce_NaKonec")->isEnabled(),
                action("Akce_Export")->isEnabled() && action("Akce_Tisk")->isEnabled() &&
                    action("Akce_Info")->isEnabled() && action("Akce_SirkaPoliMin")->isEnabled() &&
                    child<QToolButton>("Tl_Vypis")->isEnabled()};
    }
    // Compares flag by flag under SCOPED_TRACE, so a failure names both the state label and the
    // flag that differs.
    void expectControlState(const ControlState &e, const char *where) const
    {
        const ControlState s = controlState();
        SCOPED_TRACE(where);
        EXPECT_EQ(s.connect, e.connect);
        EXPECT_EQ(s.history, e.history);
        EXPECT_EQ(s.disconnect, e.disconnect);
        EXPECT_EQ(s.run, e.run);
        EXPECT_EQ(s.editors, e.editors);
        EXPECT_EQ(s.first, e.first);
        EXPECT_EQ(s.next, e.next);
        EXPECT_EQ(s.tools, e.tools);
    }
};

TEST_F(HlavniOkno, ThreeStatesAndNavigation)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velurion"));
    EXPECT_EQ(label("La_Soubor"), QString());
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("0 z 0"));
    // Disconnected: only connecting and the history are available.
    expectControlState({true, true, false, false, false, false, false, false}, "disconnected");
    EXPECT_TRUE(action("Akce_UsporadatHistorii")->isEnabled());
    EXPECT_EQ(action("Akce_SpustitSQL")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(action("Akce_NapovedaOnLine")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(action("Akce_NovaDatabaze")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(action("Akce_PripojitDatabazi")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));

    TempDatabase db(kBooks);
    db.connection().close();
    connectTo(db.path());
    EXPECT_EQ(label("La_Soubor"), db.path());
    // Connected: connecting and the history are off until disconnecting.
    expectControlState({false, false, true, true, true, false, false, false}, "connected");
    EXPECT_TRUE(action("Akce_UsporadatHistorii")->isEnabled());

    run(QStringLiteral("select * from KNIHY where ID = 1"));
    // With one record the result tools come on, but all four navigation actions stay off.
    expectControlState({false, false, true, true, true, false, false, true}, "one record");
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("1 z 1"));

    // A new result leaves the current record on the last row, so first/back are on and
    // forward/last are off.
    run(QStringLiteral("select * from KNIHY order by ID"));
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("3 z 3"));
    expectControlState({false, false, true, true, true, true, false, true}, "on the last record");
    action("Akce_Vzad")->trigger();
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("2 z 3"));
    expectControlState({false, false, true, true, true, true, true, true}, "on the second record");
    action("Akce_NaZacatek")->trigger();
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("1 z 3"));
    action("Akce_Vpred")->trigger();
    action("Akce_Vpred")->trigger();
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("3 z 3"));
    EXPECT_FALSE(action("Akce_Vpred")->isEnabled());

    run(QStringLiteral("select * from KNIHY where ID < 0"));
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("0 z 0"));
    // An empty result still counts as an open result, so the tools stay on.
    expectControlState({false, false, true, true, true, false, false, true}, "empty result");

    window->close(); // closes the result, commits and disconnects without a question
    EXPECT_FALSE(window->pripojeni().isOpen());
    EXPECT_FALSE(window->dotaz().isActive());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(HlavniOkno, LogAndTablesTextAfterConnecting)
{
    TempDatabase db(kBooks);
    db.connection().close();
    connectTo(db.path());
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages.front().text.toStdString();
    // Connecting went through exactly one file dialog. Its filter is in the pipe-separated form of
    // description|pattern pairs.
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_EQ(prompts.fileDialogs[0].dialog.title, QStringLiteral("Vyberte soubor databáze"));
    EXPECT_EQ(
        prompts.fileDialogs[0].dialog.filter,
        QStringLiteral("Soubor databáze Firebird (*.fdb)|*.fdb|Soubor databáze Firebird (*.FDB)|*.FDB"));

    // The hour may have one or two digits and milliseconds are included. The path is escaped
    // because it holds regex characters such as '.'.
    const QRegularExpression logLine(
        QStringLiteral("^-- \\d{4}-\\d\\d-\\d\\d \\d{1,2}:\\d\\d:\\d\\d\\.\\d{3} "
                       "Připojeno k databázi - %1\r\n\r\n$")
            .arg(QRegularExpression::escape(db.path())));
    EXPECT_TRUE(logLine.match(log()).hasMatch()) << log().toStdString();

    // Separator line: "-- " followed by 50 '=' characters.
    const QString rule = QStringLiteral("-- ") + QString(50, QLatin1Char('='));
    // The database name comes first, then the table list with the view included, then one block
    // per table. Each block has the column names joined by ", " and one line per column. A column
    // line holds type, length, scale, NOT NULL and default, separated by three spaces, with
    // trailing spaces kept. CENA numeric(9,2) is described by its stored type, INTEGER with scale
    // -2.
    const QStringList expected = {QStringLiteral("-- Databáze: test.fdb"),
                                  rule,
                                  QString(),
                                  QStringLiteral("-- Tabulky:"),
                                  QStringLiteral("-- ========"),
                                  QStringLiteral("KNIHY"),
                                  QStringLiteral("PRODEJ"),
                                  QStringLiteral("Sklad"),
                                  rule,
                                  QString(),
                                  QStringLiteral("-- KNIHY"),
                                  QStringLiteral("-- ====="),
                                  QStringLiteral("ID, NAZEV, CENA, MENA"),
                                  QString(),
                                  QStringLiteral("ID   INTEGER   4   0   NOT NULL   "),
                                  QStringLiteral("NAZEV   VARCHAR(80)   80   0   NOT NULL   "),
                                  QStringLiteral("CENA   INTEGER   4   -2      default 0"),
                                  QStringLiteral("MENA   VARCHAR(12)   12   0      default 'CZK'"),
                                  QString(),
                                  QStringLiteral("-- PRODEJ"),
                                  QStringLiteral("-- ======"),
                                  QStringLiteral("ID, NAZEV"),
                                  QString(),
                                  QStringLiteral("ID   INTEGER   4   0      "),
                                  QStringLiteral("NAZEV   VARCHAR(80)   80   0      "),
                                  QString(),
                                  QStringLiteral("-- Sklad"),
                                  QStringLiteral("-- ====="),
                                  QStringLiteral("kus"),
                                  QString(),
                                  QStringLiteral("kus   INTEGER   4   0      "),
                                  QString()};
    // Compared as std::string so gtest prints both texts when they differ.
    EXPECT_EQ(editor("SynEdit_tab")->textCrLf().toStdString(),
              expected.join(QStringLiteral("\r\n")).toStdString());

    // The combo lists the same three names as the text above, with the first one selected.
    auto *combo = child<QComboBox>("CB_Tabulky");
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("KNIHY"));
    EXPECT_EQ(child<QTabWidget>("PageControlSQL")->currentIndex(), 0);
    EXPECT_EQ(child<QTabWidget>("PageControlTAB")->currentIndex(), 0);

    action("Akce_VypisTabulek")->trigger();
    // The listing viewer shows only "KNIHY", in a window 450 wide with scrollBars 2.
    ASSERT_EQ(prompts.viewers.size(), 1u);
    EXPECT_EQ(prompts.viewers[0].title, QStringLiteral("Výpis tabulek"));
    EXPECT_EQ(prompts.viewers[0].text, QStringLiteral("KNIHY"));
    EXPECT_EQ(prompts.viewers[0].width, 450);
    EXPECT_EQ(prompts.viewers[0].scrollBars, 2);
}

TEST_F(HlavniOkno, FailedConnectionChangesNothing)
{
    // The folder does not exist, so opening fails.
    connectTo(QStringLiteral("/nonexistent/folder/none.fdb"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    // The text is a fixed first line followed by the engine's error. More than 40 characters shows
    // the engine detail was appended.
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QStringLiteral("Chyba připojení k databázi.\r\n")));
    EXPECT_GT(prompts.messages[0].text.size(), 40);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral(" "));
    EXPECT_EQ(label("La_Soubor"), QString());
    EXPECT_EQ(log(), QString());
    EXPECT_EQ(editor("SynEdit_tab")->textCrLf(), QString());
    // The history still gets the name "none", without folder or extension, but the settings file
    // is not written.
    EXPECT_EQ(window->seznamHistorie().first(), QStringLiteral("none"));
    EXPECT_FALSE(QFile::exists(window->slozkaProgramu() + QStringLiteral("brizolan.ini")));
    EXPECT_FALSE(action("Akce_SpustitSQL")->isEnabled());
}

TEST_F(HlavniOkno, RunningSqlAndTheLog)
{
    TempDatabase db({QStringLiteral("create table T (ID integer, POZN varchar(30))")});
    db.connection().close();
    connectTo(db.path());
    // Exactly the three lines of each statement: no plan and statistics.
    action("Akce_PlanAStatistiky")->setChecked(false);
    const QString before = log();

    run(QStringLiteral("insert into T values (1, 'a--b') -- komentar"));
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages.front().text.toStdString();
    const QString added = log().mid(before.size());
    // Two empty lines, a timestamped start banner, and then the statement. The trailing "--
    // komentar" is gone, while the "--" inside the literal 'a--b' is kept. The last line is the
    // total time.
    const QRegularExpression entry(
        QStringLiteral("^\r\n\r\n-- \\d{4}-\\d\\d-\\d\\d \\d{1,2}:\\d\\d:\\d\\d\\.\\d{3} "
                       "\\*\\*\\*  Zahájeno zpracování SQL dotazu  \\*\\*\\*\r\n"
                       "insert into T values \\(1, 'a--b'\\)\r\n"
                       "-- \\*\\*\\*  Celkový čas: \\d+ ms  \\*\\*\\*$"));
    EXPECT_TRUE(entry.match(added).hasMatch()) << added.toStdString();

    // Only the selection runs.
    editor("SynEdit1")->setTextCrLf(QStringLiteral("select * from T\r\ndelete from T"));
    // Selects the whole second line, "delete from T" (13 characters), so runActive runs only that
    // statement.
    editor("SynEdit1")->setSelection(1, 0, 1, 13);
    runActive();
    run(QStringLiteral("select * from T"));
    EXPECT_EQ(window->dotaz().recordCount(), 0) << "the selected delete ran and was committed";

    // The server decides whether records come back.
    run(QStringLiteral("insert into T values (2, 'selected')"));
    run(QStringLiteral("update T set POZN = 'selected item' where ID = 2"));
    run(QStringLiteral("insert into T select ID + 10, POZN from T"));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_FALSE(window->dotaz().isActive());
    // Uses the database's own connection, which sees only what the window committed.
    Query check(db.connection());
    db.connection().open();
    check.setSql(QStringLiteral("select count(*) from T where POZN = 'selected item'"));
    check.open();
    EXPECT_EQ(check.value(0, 0).i, 2) << "both statements were committed";
    db.connection().close();

    // Comments only: the engine refuses the empty statement; the log gets one empty line.
    const QString beforeError = log();
    run(QStringLiteral("-- nic\r\n/* vubec nic */"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Chyba"));
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QStringLiteral("Chyba: ")));
    EXPECT_EQ(log(), beforeError + QStringLiteral("\r\n"));
    EXPECT_FALSE(window->dotaz().isActive());

    // Text of only blank characters is refused before the engine is called: a second message
    // appears and the log is unchanged.
    run(QStringLiteral("  \r\n "));
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].text, QStringLiteral("Není zadán SQL dotaz."));
    EXPECT_EQ(log(), beforeError + QStringLiteral("\r\n"));
}

TEST_F(HlavniOkno, F9SendsTheTextTheEngineWouldRun)
{
    TempDatabase db({QStringLiteral("create table T (ID integer)")});
    db.connection().close();
    connectTo(db.path());
    const QString before = log();
    // Each case gives the statement, the name of its one column, and the value expected in the
    // single row.
    const struct
    {
        const char *sql;
        const char *column;
        const char *value;
    } cases[] = {
        // Dashes inside a literal of any form are data; a block comment keeps the tokens apart.
        {"SELECT q'{it's -- not a comment}' AS A FROM RDB$DATABASE", "A", "it's -- not a comment"},
        {"SELECT 1/* one */E1 FROM RDB$DATABASE", "E1", "1"},
        {"SELECT Q'#/* x */#' AS B -- c\r\nFROM RDB$DATABASE", "B", "/* x */"},
    };
    for (const auto &c : cases) {
        run(QString::fromUtf8(c.sql));
        ASSERT_TRUE(prompts.messages.empty()) << c.sql << ": " << prompts.messages.front().text.toStdString();
        ASSERT_EQ(window->dotaz().recordCount(), 1) << c.sql;
        EXPECT_EQ(window->dotaz().fieldDefs().at(0).name, QString::fromUtf8(c.column)) << c.sql;
        EXPECT_EQ(window->dotaz().text(0, 0), QString::fromUtf8(c.value)) << c.sql;
    }
    // The block comment between 1 and E1 is sent as a space, so the tokens stay apart in the text
    // that ran.
    EXPECT_TRUE(log().mid(before.size()).contains(QStringLiteral("SELECT 1 E1 FROM RDB$DATABASE")));
}

TEST_F(HlavniOkno, ResultPositionAndWidths)
{
    TempDatabase db({QStringLiteral("create table T (ID integer, DLOUHY_NAZEV_SLOUPCE varchar(10))")});
    QStringList inserts;
    // 100 rows, so the last case moves the current record to row index 99.
    for (int i = 1; i <= 100; ++i)
        inserts << QStringLiteral("insert into T values (%1, 'x')").arg(i);
    db.exec(inserts);
    db.connection().close();
    connectTo(db.path());
    struct Case
    {
        const char *sql;
        const char *counter;
    } cases[] = {{"select * from T where ID > 100", "0 z 0"},
                 {"select * from T where ID = 7", "1 z 1"},
                 {"select * from T order by ID", "100 z 100"}};
    for (const Case &c : cases) {
        run(QString::fromUtf8(c.sql));
        EXPECT_EQ(label("La_Pocitadlo"), QString::fromUtf8(c.counter)) << c.sql;
    }
    auto *grid = child<QTableView>("DBGrid1");
    EXPECT_EQ(grid->currentIndex().row(), 99);
    // The default width is 60. Fitting to the header sets the width of "DLOUHY_NAZEV_SLOUPCE" plus
    // 10, and Akce_SirkaPoliMin returns it to 60.
    EXPECT_EQ(grid->columnWidth(1), 60);
    action("Akce_SirkaPoliPodleZahlavi")->trigger();
    EXPECT_EQ(grid->columnWidth(1),
              window->fontMetrics().horizontalAdvance(QStringLiteral("DLOUHY_NAZEV_SLOUPCE")) + 10);
    action("Akce_SirkaPoliMin")->trigger();
    EXPECT_EQ(grid->columnWidth(1), 60);
}

TEST_F(HlavniOkno, TemplatesGoInAtTheCaret)
{
    TempDatabase db(kBooks);
    db.connection().close();
    connectTo(db.path());
    QMenu *menu = window->menuVzoru();
    auto item = [&](const char *name) { return menu->findChild<QAction *>(QString::fromLatin1(name)); };
    // Templates are found by their object names MI1…MI20.
    EXPECT_EQ(item("MI1")->text(), QStringLiteral("SELECT"));
    EXPECT_EQ(item("MI20")->text(), QStringLiteral("VACUUM"));

    SqlEditor *e = editor("SynEdit1");
    e->setTextCrLf(QStringLiteral("-- moje"));
    // Each template goes in at the caret and leaves the caret after itself, so both texts come
    // before "-- moje". The table name comes from the combo, which is KNIHY here.
    e->setCursorPosition(0, 0);
    item("MI1")->trigger();
    item("MI15")->trigger();
    EXPECT_EQ(e->textCrLf(), QStringLiteral("SELECT * FROM KNIHYDELETE FROM KNIHY WHERE id = 1;-- moje"));

    auto *combo = child<QComboBox>("CB_Tabulky");
    // The edit text around "Sklad" carries blanks and a tab, and the template gets the trimmed
    // name.
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("  Sklad\t"));
    e->clearLines();
    item("MI18")->trigger();
    EXPECT_EQ(e->textCrLf(), QStringLiteral("ALTER TABLE Sklad \r\nRENAME TO new_Sklad;"));

    // Disconnecting empties all six editors, the table combo and the file label.
    action("Akce_OdpojitDatabazi")->trigger();
    for (const char *name : {"SynEdit1", "SynEdit2", "SynEdit3", "SynEdit4", "SynEdit_log", "SynEdit_tab"})
        EXPECT_EQ(editor(name)->textCrLf(), QString()) << name;
    EXPECT_EQ(child<QComboBox>("CB_Tabulky")->count(), 0);
    EXPECT_EQ(label("La_Soubor"), QString());
    // Scripts are written without a database too; only the table list waits for one.
    EXPECT_TRUE(editor("SynEdit1")->isEnabled());
    EXPECT_FALSE(child<QComboBox>("CB_Tabulky")->isEnabled());
}

TEST_F(HlavniOkno, HistoryMovesAndMissingFileMessage)
{
    TempDatabase a, b;
    a.connection().close();
    b.connection().close();
    connectTo(a.path());
    action("Akce_OdpojitDatabazi")->trigger();
    connectTo(b.path());
    action("Akce_OdpojitDatabazi")->trigger();
    // The newest connection is first. The settings file stores the entries as Hist1, Hist2, and so
    // on.
    EXPECT_EQ(window->seznamHistorie().at(0), b.path());
    EXPECT_EQ(window->seznamHistorie().at(1), a.path());
    QFile ini(window->slozkaProgramu() + QStringLiteral("brizolan.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains(("Hist2=" + a.path()).toUtf8()));

    // Menu entries are named Menu_Hist<n> and shown as "<n>. <path>". Triggering one connects and
    // moves that path to the top.
    QAction *second = window->menuHistorie()->findChild<QAction *>(QStringLiteral("Menu_Hist2"));
    EXPECT_EQ(second->text(), QStringLiteral("2. ") + a.path());
    second->trigger();
    EXPECT_TRUE(window->pripojeni().isOpen());
    EXPECT_EQ(window->seznamHistorie().at(0), a.path());
    action("Akce_OdpojitDatabazi")->trigger();

    // After a moved to the top, Menu_Hist2 names b. With b's file gone the window warns, leaves b
    // at index 1 and stays disconnected.
    QFile::remove(b.path());
    window->menuHistorie()->findChild<QAction *>(QStringLiteral("Menu_Hist2"))->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Upozornění"));
    EXPECT_EQ(prompts.messages[0].text,
              QStringLiteral("Soubor \"") + b.path() + QStringLiteral("\" neexistuje nebo je poškozený."));
    EXPECT_EQ(window->seznamHistorie().at(1), b.path());
    EXPECT_FALSE(window->pripojeni().isOpen());
}

TEST_F(HlavniOkno, UnwritableSettingsStillFinishTheConnection)
{
    // A folder where the settings file should be: saving the history fails.
    QDir(programFolder.path()).mkdir(QStringLiteral("brizolan.ini"));
    TempDatabase db(kBooks);
    db.connection().close();
    connectTo(db.path());
    // Saving the history fails with an error box, but the connection and the enabled editors and
    // table list are already in place.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Chyba"));
    EXPECT_TRUE(window->pripojeni().isOpen());
    EXPECT_TRUE(editor("SynEdit1")->isEnabled());
    EXPECT_EQ(child<QComboBox>("CB_Tabulky")->currentText(), QStringLiteral("KNIHY"));
}

TEST_F(HlavniOkno, F9InTheEditorRunsTheStatement)
{
    TempDatabase db(kBooks);
    db.connection().close();
    // The window is shown and made active, so the F9 key click reaches the run shortcut from
    // inside the editor.
    window->show();
    QApplication::setActiveWindow(window.get());
    connectTo(db.path());
    SqlEditor *e = editor("SynEdit1");
    e->setTextCrLf(QStringLiteral("select * from KNIHY"));
    e->setFocus();
    QTest::keyClick(e, Qt::Key_F9);
    // F9 only starts the run, so the test waits for the command to finish before checking.
    window->pockatNaPrikaz();
    EXPECT_TRUE(window->dotaz().isActive());
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("3 z 3"));
}

TEST_F(HlavniOkno, HistorySurvivesARestartAndAboutShowsTheVersion)
{
    TempDatabase db(kBooks);
    db.connection().close();
    connectTo(db.path());
    // Closing writes the history, and the new window reads it from the same program folder.
    window->close();
    window = std::make_unique<THlavni>(prompts, programFolder.path());
    QAction *first = window->menuHistorie()->findChild<QAction *>(QStringLiteral("Menu_Hist1"));
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), QStringLiteral("1. ") + db.path());
    // There is only one history entry, so the second menu entry is hidden.
    EXPECT_FALSE(window->menuHistorie()->findChild<QAction *>(QStringLiteral("Menu_Hist2"))->isVisible());
    first->trigger();
    EXPECT_TRUE(window->pripojeni().isOpen());

    QString title;
    // The about dialog is not shown. The stub reads its title, version and licence labels and
    // returns 2 as the dialog result.
    prompts.handleDialog([&](QDialog &d) {
        title = d.findChild<QLabel *>(QStringLiteral("La_Titul"))->text() + QLatin1Char(' ') +
                d.findChild<QLabel *>(QStringLiteral("La_CisloVerze"))->text() + QLatin1Char(' ') +
                d.findChild<QLabel *>(QStringLiteral("La_StavLicence"))->text();
        return 2;
    });
    action("Akce_OProgramu")->trigger();
    EXPECT_EQ(title, QStringLiteral("Velurion 1.0.0 freeware"));

    action("Akce_NapovedaOnLine")->trigger();
    action("Akce_Dokum")->trigger();
    // Help and documentation are recorded as two URLs rather than opened. They must differ, and
    // the first uses https.
    ASSERT_EQ(prompts.urls.size(), 2u);
    EXPECT_EQ(prompts.urls[0].scheme(), QStringLiteral("https"));
    EXPECT_NE(prompts.urls[0], prompts.urls[1]);
}

TEST_F(HlavniOkno, ResultLeavesTheWindowThroughListingsExportAndPrint)
{
    TempDatabase db(kBooks);
    db.connection().close();
    connectTo(db.path());
    // Enabled by hand to reach the handler without an open result; the handler then answers with
    // its own message.
    action("Akce_Export")->setEnabled(true); // the handler checks for itself as well
    action("Akce_Export")->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Export"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Není otevřený dataset..."));

    run(QStringLiteral("select ID, NAZEV from KNIHY order by ID"));
    action("Akce_Info")->trigger();
    ASSERT_EQ(prompts.viewers.size(), 1u);
    EXPECT_EQ(prompts.viewers[0].title, QStringLiteral("Vlastnosti DataSetu"));
    // One line per field: number, name, type and size.
    EXPECT_EQ(prompts.viewers[0].text, QStringLiteral("1 ID ftInteger 0\r\n2 NAZEV ftString 20\r\n"));

    prompts.chooseFile(programFolder.filePath(QStringLiteral("vysledek")), 4);
    action("Akce_Export")->trigger();
    // The save dialog proposes the table name. The file then gets the .csv extension, a UTF-8 BOM,
    // '|' separators and CRLF line ends.
    ASSERT_EQ(prompts.fileDialogs.back().dialog.fileName, QStringLiteral("KNIHY"));
    QFile csv(programFolder.filePath(QStringLiteral("vysledek.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), QByteArray("\xEF\xBB\xBFID|NAZEV\r\n1|Babi\xC4\x8D"
                                        "ka\r\n2|Krakatit\r\n3|R.U.R.\r\n"));

    action("Akce_Tisk")->trigger();
    ASSERT_EQ(prompts.urls.size(), 1u);
    // Printing writes report.html into the program folder and opens it by URL. The current record
    // stays at 3 z 3.
    EXPECT_EQ(prompts.urls[0], QUrl::fromLocalFile(window->slozkaProgramu() + QStringLiteral("report.html")));
    EXPECT_TRUE(QFile::exists(window->slozkaProgramu() + QStringLiteral("report.html")));
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("3 z 3"));
}

TEST_F(HlavniOkno, NoExportReplacesTheOpenDatabase)
{
    TempDatabase db(kBooks);
    db.connection().close();
    connectTo(db.path());
    const qint64 size = QFileInfo(db.path()).size();
    run(QStringLiteral("select ID, NAZEV from KNIHY order by ID"));

    // The file chosen is the open database under another name.
    const QString link = programFolder.filePath(QStringLiteral("vysledek.csv"));
    // The export target is a symbolic link to the open database file.
    ASSERT_TRUE(QFile::link(db.path(), link));
    prompts.chooseFile(programFolder.filePath(QStringLiteral("vysledek")), 4);
    prompts.answerMessage(Prompts::Yes); // "replace the file?"
    action("Akce_Export")->trigger();
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_TRUE(prompts.messages.back().text.contains(QStringLiteral("otevřená databáze")))
        << prompts.messages.back().text.toStdString();
    // Even after "replace" is answered Yes, the export is refused with a message naming the open
    // database. The database size and the link are unchanged, and the database still answers
    // queries.
    EXPECT_EQ(QFileInfo(db.path()).size(), size);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    run(QStringLiteral("select count(*) from KNIHY"));
    EXPECT_EQ(label("La_Pocitadlo"), QStringLiteral("1 z 1"));
}
