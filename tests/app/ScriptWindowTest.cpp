// Scripts in the main window: whole scripts and the statement under the caret on the worker,
// script files in the SQL tabs, completion in the editors and the statement history.
#include "WindowFixture.h"

#include "app/ScriptActions.h"
#include "app/ScriptEncodingDialog.h"
#include "app/ScriptTabs.h"
#include "app/SqlCompleter.h"
#include "app/StatementHistoryDialog.h"
#include "database/Transaction.h"
#include "history/EditorTabsFile.h"
#include "support/QtPrinting.h"
#include "workbench/ScriptFile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <Qsci/qscicommandset.h>
#include <functional>

using TestSupport::TempDatabase;

namespace {

using TestSupport::waitUntil;

// Every file comparison in this file goes through this wrapper, so each one passes the same second
// argument to TestSupport::readFile.
QByteArray readFile(const QString &path)
{
    return TestSupport::readFile(path, "<unreadable>");
}

using TestSupport::writeFile;

// Adds script helpers over the window's fixture: the four SQL editors by tab index, running a
// whole script in a chosen tab, and reading what a separate attachment sees as committed. Each
// test builds a new TempDatabase and attaches the window to it through connectNew.
class ScriptWindow : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Set after the base SetUp has built the window, and before any test body runs, so every
        // test in this fixture starts under the same regional settings.
        RegionalSettings::setCurrent(TestSupport::czech());
    }

    // Found by type rather than by object name, unlike the named children the other helpers look
    // up.
    ScriptActions &scripts() { return *window->findChild<ScriptActions *>(); }
    SqlEditor *sql(int tab = 0)
    {
        // Tab indexes run from 0 to 3; for example, sql(2) is the editor named SynEdit3, shown in
        // the tab labelled "SQL 3".
        static const char *names[] = {"SynEdit1", "SynEdit2", "SynEdit3", "SynEdit4"};
        return editor(names[tab]);
    }
    QTabWidget *tabs() { return child<QTabWidget>("PageControlSQL"); }

    // The test database's own connection is closed first. Tests that later write through it, such
    // as the INPUT test, open it again and close it once they are done.
    void connectNew(TempDatabase &db)
    {
        db.connection().close();
        connectTo(db.path());
        // An ASSERT in a void helper returns only from this helper, not from the calling test,
        // which then goes on with a window that is not connected.
        ASSERT_TRUE(window->pripojeni().isOpen());
        // The names to complete are read beside the window.
        window->pockatNaPrikaz();
    }
    void runScript(const QString &text) { runScriptIn(0, text); }
    // The tab is made current before the trigger because Akce_SpustitSkript runs the text of the
    // current tab's editor, as the other tests rely on too.
    void runScriptIn(int tab, const QString &text)
    {
        tabs()->setCurrentIndex(tab);
        sql(tab)->setTextCrLf(text);
        action("Akce_SpustitSkript")->trigger();
        window->pockatNaPrikaz();
    }
    // What another attachment sees: only committed work.
    QStringList committedIds(const QString &path)
    {
        // A second Connection on the same file, opened here and dropped at the end of the call. It
        // shows only what the window's transaction has committed, so a rolled-back insert leaves
        // no ID here.
        Connection other;
        TestSupport::configure(other, path);
        other.open();
        QStringList ids;
        // Only the first column of each row is kept; for T(ID, NAZEV) holding rows 1 and 2, the
        // result is {"1", "2"}. An empty table gives an empty list.
        for (const QStringList &row : TestSupport::tableRows(other, QStringLiteral("T")))
            ids << row.first();
        return ids;
    }
    QString lastMessage() const
    {
        // Gives an empty string when no message was recorded, so the "<< lastMessage()"
        // diagnostics below still work when the list is empty.
        return prompts.messages.empty() ? QString() : prompts.messages.back().text;
    }
};

// Each script command must have its text, key and menu, and must be enabled only when running it
// needs no database. Once a database is attached, all of them are enabled.
TEST_F(ScriptWindow, CommandsInMenusWithTheirKeysAndState)
{
    const struct
    {
        const char *name;
        const char *text;
        QKeySequence key;
        const char *menu;
        bool needsDatabase; // only running does
    } commands[] = {
        {"Akce_SpustitSkript", "Spustit skript", QKeySequence(Qt::CTRL | Qt::Key_F9), "HMenu_Nastroje", true},
        {"Akce_SpustitPrikazPodKurzorem", "Spustit příkaz pod kurzorem",
         QKeySequence(Qt::CTRL | Qt::Key_Return), "HMenu_Nastroje", true},
        {"Akce_OtevritSkript", "Otevřít skript…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), "HMenu",
         false},
        {"Akce_UlozitSkript", "Uložit skript", QKeySequence(Qt::CTRL | Qt::Key_S), "HMenu", false},
        {"Akce_UlozitSkriptJako", "Uložit skript jako…", QKeySequence(), "HMenu", false},
        {"Akce_HistoriePrikazu", "Historie příkazů", QKeySequence(Qt::CTRL | Qt::Key_H), "HMenu_Nastroje",
         false},
        {"Akce_DoplnitNazev", "Doplnit název", QKeySequence(Qt::CTRL | Qt::Key_Space), "HMenu_Nastroje",
         false},
    };
    for (const auto &c : commands) {
        QAction *a = action(c.name);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(a->shortcut(), c.key) << c.name;
        EXPECT_TRUE(child<QMenu>(c.menu)->actions().contains(a)) << c.name;
        // needsDatabase true means the action is disabled while disconnected: the "Spustit…" pair
        // is off, and the others (open, save, history, completion) are on.
        EXPECT_EQ(a->isEnabled(), !c.needsDatabase) << c.name << " while disconnected";
    }
    // The toolbar button is driven by the same QAction, so it shares its enabled state and its
    // trigger.
    auto *button = child<QToolButton>("Tl_SpustitSkript");
    EXPECT_EQ(button->defaultAction(), action("Akce_SpustitSkript"));
    // The editor's own key bindings do not take the commands' keys.
    for (const auto &c : commands) {
        // "Uložit skript jako…" has no key and is skipped. For the others, the first chord's
        // combined key code is looked up in the editor's command set, where nullptr means no
        // editor command is bound to it.
        if (!c.key.isEmpty()) {
            EXPECT_EQ(sql()->standardCommands()->boundTo(c.key[0].toCombined()), nullptr) << c.name;
        }
    }

    TempDatabase db;
    // Connecting must turn on the two run commands; the remaining five were already on.
    connectNew(db);
    for (const auto &c : commands)
        EXPECT_TRUE(action(c.name)->isEnabled()) << c.name;
}

TEST_F(ScriptWindow, ScriptWithSetTermRunsEveryStatementAndShowsTheLastResult)
{
    TempDatabase db;
    connectNew(db);
    // The statements as the log must show them: with no terminator and no surrounding space. They
    // also include the two SET TERM lines, which count as statements.
    const QStringList statements = {
        QStringLiteral("create table T (ID integer not null primary key, NAZEV varchar(40))"),
        QStringLiteral("insert into T values (1, 'Babička')"),
        QStringLiteral("insert into T values (2, 'Saturnin')"),
        QStringLiteral("select * from T"),
        QStringLiteral("SET TERM ^"),
        QStringLiteral(
            "create procedure POCET returns (N integer) as\r\nbegin\r\n  select count(*) from T into "
            ":N;\r\n  suspend;\r\nend"),
        QStringLiteral("SET TERM ;"),
        QStringLiteral("select N from POCET"),
    };
    // Builds "…;\r\nSET TERM ^ ;\r\ncreate procedure … end^\r\nSET TERM ; ^\r\nselect N from
    // POCET;\r\n". Between the two SET TERM lines, ^ ends a statement, so the semicolons inside
    // the procedure body do not split it.
    const QString script = statements.mid(0, 4).join(QStringLiteral(";\r\n")) + QStringLiteral(";\r\n") +
                           statements.at(4) + QStringLiteral(" ;\r\n") + statements.at(5) +
                           QStringLiteral("^\r\n") + statements.at(6) + QStringLiteral(" ^\r\n") +
                           statements.at(7) + QStringLiteral(";\r\n");
    // Taken before the run so that only the lines this run adds are examined; connectNew has
    // already written to the log.
    const QString before = log();
    runScript(script);
    ASSERT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();

    // Each statement has its three lines (and the plan and counters where it has them).
    const QString added = log().mid(before.size());
    // The pattern needs each statement's start line with a timestamp (the hour may have one or two
    // digits), then the statement text escaped literally, then its total-time line.
    for (const QString &s : statements) {
        const QRegularExpression entry(
            QStringLiteral(
                "-- \\d{4}-\\d\\d-\\d\\d \\d+:\\d\\d:\\d\\d\\.\\d{3} \\*\\*\\*  Zahájeno zpracování SQL "
                "dotazu  \\*\\*\\*\r\n") +
            QRegularExpression::escape(s) +
            QStringLiteral("\r\n-- \\*\\*\\*  Celkový čas: \\d+ ms  \\*\\*\\*"));
        EXPECT_TRUE(entry.match(added).hasMatch()) << s.toStdString();
    }
    // Eight starts: the four plain statements, both SET TERM lines, the procedure and the final
    // select.
    EXPECT_EQ(added.count(QStringLiteral("Zahájeno zpracování SQL dotazu")), 8);
    // The "select * from T" in the middle reports the two inserted rows.
    EXPECT_TRUE(added.contains(QStringLiteral("-- Načteno záznamů: 2"))) << added.toStdString();
    EXPECT_TRUE(added.contains(QStringLiteral("-- ***  Skript dokončen, příkazů: 8, celkový čas: ")));

    // The last result is in the grid; all of it was committed.
    ASSERT_EQ(window->dotaz().recordCount(), 1);
    EXPECT_EQ(window->dotaz().fieldCount(), 1);
    EXPECT_EQ(window->dotaz().text(0, 0), QStringLiteral("2"));
    // The script ends by committing: another attachment sees both inserted IDs, and no transaction
    // is left open.
    EXPECT_EQ(committedIds(db.path()), (QStringList{"1", "2"}));
    EXPECT_FALSE(window->pripojeni().transaction().isActive());

    // The new names are offered; the script is kept in the history.
    EXPECT_TRUE(scripts().completer().catalog().tables.contains(QStringLiteral("T")));
    EXPECT_EQ(scripts().completer().catalog().procedures, QStringList{QStringLiteral("POCET")});
    window->session().waitForHistory();
    const QList<StatementHistory::Entry> history = scripts().history().entries();
    // The whole script is one history entry, not eight. It is stored with the exact text that was
    // run and the database path, in a file under the program folder.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().sql, script);
    EXPECT_EQ(history.first().database, db.path());
    EXPECT_EQ(QFileInfo(scripts().history().path()).absolutePath(),
              QFileInfo(programFolder.path()).absoluteFilePath());
}

// A script's log grows while it runs. Stopping it in the middle rolls back its work, shows no
// partial result, and does not count as an error.
TEST_F(ScriptWindow, LogFollowsTheRunningScriptAndZastavitRollsItBack)
{
    TempDatabase db({QStringLiteral("create table T (ID integer)")});
    connectNew(db);
    // A triple cross join of a system table returns enough rows to keep the second statement
    // running while the test checks the window.
    const QString longSelect = QStringLiteral(
        "select a.rdb$field_name, b.rdb$field_name from rdb$fields a, rdb$fields b, rdb$fields c");
    tabs()->setCurrentIndex(0);
    sql()->setTextCrLf(QStringLiteral("insert into T values (1);\r\n") + longSelect +
                       QStringLiteral(";\r\ninsert into T values (2);\r\n"));
    action("Akce_SpustitSkript")->trigger();
    // Checked right after the trigger, with no wait, because a script runs on the worker and the
    // trigger returns while it runs.
    ASSERT_TRUE(window->prikazBezi());
    // While a statement runs, every command that would start one, open a file or open the history
    // is disabled; saving and Zastavit stay enabled.
    for (const char *name : {"Akce_SpustitSkript", "Akce_SpustitPrikazPodKurzorem", "Akce_SpustitSQL",
                             "Akce_OtevritSkript", "Akce_HistoriePrikazu"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("Akce_UlozitSkript")->isEnabled());
    EXPECT_TRUE(action("Akce_Zastavit")->isEnabled());

    // The first statement is in the log while the second still runs.
    ASSERT_TRUE(waitUntil([&] {
        return log().contains(QStringLiteral("insert into T values (1)\r\n-- ***  Celkový čas:")) &&
               window->dotaz().recordCount() > 1000;
    }));
    EXPECT_TRUE(window->prikazBezi());
    action("Akce_SpustitSkript")->trigger(); // starts nothing while it runs
    action("Akce_Zastavit")->trigger();
    window->pockatNaPrikaz();
    EXPECT_TRUE(prompts.messages.empty()) << "a stop is not an error";
    // The stop message names the statement (2) and its editor line (2) where the run was cut
    // short.
    EXPECT_TRUE(log().contains(QStringLiteral("-- ***  Zastaveno uživatelem u příkazu 2 (řádek 2) po ")))
        << log().toStdString();
    EXPECT_FALSE(window->dotaz().isActive()) << "a result cut short is not shown";
    // The insert of 1 had run but was not committed, so the stop rolled it back.
    EXPECT_TRUE(committedIds(db.path()).isEmpty());
    EXPECT_TRUE(action("Akce_SpustitSkript")->isEnabled());
}

// On an error the script stops, the caret moves to the failing statement, and work back to the
// last commit is rolled back. Statement numbers count only statements, while line numbers count
// editor lines.
TEST_F(ScriptWindow, ErrorStopsTheScriptAtItsStatement)
{
    TempDatabase db({QStringLiteral("create table T (ID integer)")});
    connectNew(db);
    const struct
    {
        const char *name;
        const char *script;
        // When set, the selection runs from the start of this line to the end of the text.
        int selectFromLine; // 1-based; 0: no selection
        int statement;
        int line;
        int column;
        // A fragment that the engine's error text must contain.
        const char *engine; // in the engine's message
        QStringList committed;
    } cases[] = {
        {"everything rolled back",
         "insert into T values (1);\r\ninsert into T values (2);\r\n-- chybný příkaz\r\ninsert into "
         "NEEXISTUJE "
         "values (3);\r\ninsert into T values (4);",
         0,
         3,
         4,
         0,
         "NEEXISTUJE",
         {}},
        {"back to the last commit",
         "insert into T values (1);\r\ncommit;\r\ninsert into T values (2);\r\n  insert into T values (3, "
         "'navíc');\r\ninsert into T values (4);",
         0,
         4,
         4,
         2,
         "Count of read-write columns",
         {"1"}},
        {"a selection counts lines of the editor",
         "select 1 from rdb$database;\r\nselect 2 from rdb$database;\r\ninsert into T values (5);\r\ninsert "
         "into NEEXISTUJE values (6);",
         3,
         2,
         4,
         0,
         "NEEXISTUJE",
         {}},
    };
    for (const auto &c : cases) {
        // Empties T through F9 between cases. Messages are cleared after it, so only this case's
        // message box counts.
        run(QStringLiteral("delete from T"));
        prompts.messages.clear();
        tabs()->setCurrentIndex(0);
        sql()->setTextCrLf(QString::fromUtf8(c.script));
        if (c.selectFromLine > 0)
            sql()->setSelection(c.selectFromLine - 1, 0, sql()->lines() - 1,
                                sql()->lineLength(sql()->lines() - 1));
        const QString before = log();
        action("Akce_SpustitSkript")->trigger();
        window->pockatNaPrikaz();

        // Exactly one box is expected: the error message, with no second box for the rollback.
        ASSERT_EQ(prompts.messages.size(), 1u) << c.name;
        const QString box = lastMessage();
        EXPECT_TRUE(
            box.startsWith(QStringLiteral("Chyba v příkazu %1 (řádek %2):\r\n").arg(c.statement).arg(c.line)))
            << c.name << ": " << box.toStdString();
        EXPECT_TRUE(box.contains(QLatin1String(c.engine))) << c.name << ": " << box.toStdString();
        // The caret lands at the start of the failing statement; c.line is 1-based while
        // Scintilla's line is 0-based.
        int line = -1;
        int column = -1;
        sql()->getCursorPosition(&line, &column);
        EXPECT_EQ(line, c.line - 1) << c.name;
        EXPECT_EQ(column, c.column) << c.name;
        EXPECT_EQ(committedIds(db.path()), c.committed) << c.name;
        const QString added = log().mid(before.size());
        EXPECT_TRUE(
            added.contains(QStringLiteral("-- ***  Skript ukončen chybou v příkazu %1 (řádek %2), změny od "
                                          "posledního potvrzení byly vráceny zpět  ***")
                               .arg(c.statement)
                               .arg(c.line)))
            << c.name << ": " << added.toStdString();
        // Each statement before the failing one logged its total time, and the failing one did
        // not. In case 2 that gives 3: the insert, the commit and the insert after it.
        EXPECT_EQ(added.count(QStringLiteral("Celkový čas")), c.statement - 1)
            << c.name << ": nothing after it ran";
        // After the rollback the window holds no open transaction, even in case 2, which had
        // committed part of its work.
        EXPECT_FALSE(window->pripojeni().transaction().isActive()) << c.name;
    }
}

// Ctrl+Enter finds the one statement around the caret, taking SET TERM terminators into account,
// and runs and commits only that statement. Each run is added to the history, newest first.
TEST_F(ScriptWindow, CtrlEnterRunsOnlyTheStatementUnderTheCaret)
{
    TempDatabase db({QStringLiteral("create table T (ID integer)")});
    connectNew(db);
    tabs()->setCurrentIndex(0);
    sql()->setTextCrLf(QStringLiteral("insert into T values (1);\r\n"
                                      "insert into T values (2);\r\n"
                                      "select count(*) from T;\r\n"
                                      "SET TERM ^ ;\r\n"
                                      "execute block returns (X integer) as\r\n"
                                      "begin X = 42; suspend; end^\r\n"
                                      "SET TERM ; ^\r\n"));
    // Both arguments are 0-based; (1, 8) lies inside the second line, "insert into T values (2);".
    auto atCaret = [&](int line, int column) {
        sql()->setCursorPosition(line, column);
        action("Akce_SpustitPrikazPodKurzorem")->trigger();
        window->pockatNaPrikaz();
    };
    const QString before = log();
    atCaret(1, 8);
    EXPECT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();
    EXPECT_EQ(committedIds(db.path()), QStringList{QStringLiteral("2")});
    const QString added = log().mid(before.size());
    EXPECT_TRUE(added.contains(QStringLiteral("insert into T values (2)\r\n-- ***  Celkový čas:")))
        << added.toStdString();
    EXPECT_FALSE(added.contains(QStringLiteral("values (1)")));

    atCaret(2, 0);
    ASSERT_EQ(window->dotaz().recordCount(), 1);
    EXPECT_EQ(window->dotaz().text(0, 0), QStringLiteral("1"));

    atCaret(5, 3); // inside the block, under SET TERM
    EXPECT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();
    ASSERT_EQ(window->dotaz().recordCount(), 1);
    EXPECT_EQ(window->dotaz().text(0, 0), QStringLiteral("42"));

    // Refused with one message that quotes the statement. The grid keeps the previous result of
    // 42.
    atCaret(3, 2); // SET TERM itself runs only in a script
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("„SET TERM ^“"))) << lastMessage().toStdString();
    EXPECT_EQ(window->dotaz().text(0, 0), QStringLiteral("42"));

    // F9 and the caret command are kept in the history.
    window->session().waitForHistory();
    QStringList kept;
    for (const StatementHistory::Entry &e : scripts().history().entries())
        kept << e.sql;
    // Newest first, each without its terminator. The refused SET TERM is not listed.
    EXPECT_EQ(kept, (QStringList{"execute block returns (X integer) as\r\nbegin X = 42; suspend; end",
                                 "select count(*) from T", "insert into T values (2)"}));
}

// A NUL in the editor is rejected by every way of running, with its line and column, before any
// statement runs or the log changes.
TEST_F(ScriptWindow, ANulInTheEditorIsRefusedBeforeAnythingRuns)
{
    // The engine ends the text at a NUL: "DELETE FROM T<NUL> WHERE ID = 12345" would empty T.
    TempDatabase db(
        {QStringLiteral("create table T (ID integer)"), QStringLiteral("insert into T values (1)")});
    connectNew(db);
    const QByteArray bytes("insert into T values (2);\r\nDELETE FROM T\0 WHERE ID = 12345;\r\n", 61);
    const struct
    {
        const char *name;
        std::function<void()> start;
    } cases[] = {
        {"F9", [&] { action("Akce_SpustitSQL")->trigger(); }},
        {"F9 on a selection",
         [&] {
             sql()->setSelection(1, 0, 1, 20);
             action("Akce_SpustitSQL")->trigger();
         }},
        {"Ctrl+Enter",
         [&] {
             sql()->setCursorPosition(1, 3);
             action("Akce_SpustitPrikazPodKurzorem")->trigger();
         }},
        {"Ctrl+F9", [&] { action("Akce_SpustitSkript")->trigger(); }},
    };
    for (const auto &c : cases) {
        // Each case starts from the same editor text, messages and log.
        tabs()->setCurrentIndex(0);
        // Pasted text can hold one; Scintilla keeps it.
        sql()->clear();
        // SCI_ADDTEXT takes an explicit byte count, so the bytes after the NUL go in as well; the
        // length check confirms that all 61 are there.
        sql()->SendScintilla(SqlEditor::SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()),
                             bytes.constData());
        ASSERT_EQ(sql()->length(), bytes.size()) << c.name;
        prompts.messages.clear();
        const QString before = log();
        c.start();
        window->pockatNaPrikaz();
        ASSERT_EQ(prompts.messages.size(), 1u) << c.name;
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("znak NUL na řádku 2, ve sloupci 14")))
            << c.name << ": " << lastMessage().toStdString();
        EXPECT_EQ(committedIds(db.path()), QStringList{QStringLiteral("1")}) << c.name;
        EXPECT_EQ(log(), before) << c.name;
    }
}

// A script file is saved back with the encoding, BOM and line ends it was read with. A file
// without a tab is saved through the save dialog, and failed or refused opens and saves are
// reported.
TEST_F(ScriptWindow, OpenAndSaveKeepTheBytesOfTheFile)
{
    TempDatabase db;
    connectNew(db);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.sql"));
    // The UTF-8 byte order mark.
    const QByteArray bom = "\xEF\xBB\xBF";
    writeFile(a, bom + "select 'žluťoučký' from rdb$database;\r\n\r\n-- konec\r\n");

    prompts.chooseFile(a);
    action("Akce_OtevritSkript")->trigger();
    ASSERT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();
    // The filter is written as pairs of a name and a pattern, joined by "|".
    EXPECT_EQ(prompts.fileDialogs.back().dialog.filter,
              QStringLiteral("Skript SQL (*.sql)|*.sql|Všechny soubory (*)|*"));
    // The editor shows the text without the BOM.
    EXPECT_EQ(sql()->textCrLf(), QStringLiteral("select 'žluťoučký' from rdb$database;\r\n\r\n-- konec\r\n"));
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("a.sql"));
    EXPECT_EQ(tabs()->tabToolTip(0), QDir::toNativeSeparators(QFileInfo(a).absoluteFilePath()));

    // Saved unchanged: the same bytes.
    action("Akce_UlozitSkript")->trigger();
    EXPECT_EQ(readFile(a), bom + "select 'žluťoučký' from rdb$database;\r\n\r\n-- konec\r\n");

    // Changed: marked, saved with the mark and CR LF, unmarked.
    sql()->setCursorPosition(1, 0);
    sql()->insertAtCaret(QStringLiteral("select 1 from rdb$database;"));
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("a.sql*"));
    action("Akce_UlozitSkript")->trigger();
    EXPECT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();
    EXPECT_EQ(readFile(a),
              bom + "select 'žluťoučký' from rdb$database;\r\nselect 1 from rdb$database;\r\n-- konec\r\n");
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("a.sql"));

    // Windows-1250 with LF: into the same tab, which holds an unchanged file; saved as it was read.
    const QString b = dir.filePath(QStringLiteral("b.sql"));
    // No BOM and an LF line end. The bytes are not valid UTF-8, which the tooltip and log checks
    // below expect to be reported.
    writeFile(b, "select 'P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD' as T from rdb$database;\n");
    prompts.chooseFile(b);
    action("Akce_OtevritSkript")->trigger();
    // Tab 0 holds an unchanged file, so the new file replaces it instead of going to another tab.
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("b.sql"));
    EXPECT_TRUE(tabs()->tabToolTip(0).contains(QStringLiteral("Windows-1250")))
        << tabs()->tabToolTip(0).toStdString();
    // The editor text is run as a script, so the grid shows what was decoded from the file.
    runScript(sql()->textCrLf());
    ASSERT_EQ(window->dotaz().recordCount(), 1);
    EXPECT_EQ(window->dotaz().text(0, 0), QStringLiteral("Příliš žluťoučký"));
    EXPECT_TRUE(log().contains(QStringLiteral("-- Soubor %1 není v kódování UTF-8; čte se jako Windows-1250.")
                                   .arg(QDir::toNativeSeparators(b))))
        << log().toStdString();
    sql()->setCursorPosition(1, 0);
    sql()->insertAtCaret(QStringLiteral("-- kůň"));
    action("Akce_UlozitSkript")->trigger();
    EXPECT_EQ(readFile(b),
              QByteArray("select 'P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD' as T from rdb$database;\n"
                         "-- k\xF9\xF2"));
    EXPECT_TRUE(tabs()->tabToolTip(0).contains(QStringLiteral("Windows-1250")));

    // A tab without a file is saved through "Uložit skript jako…"; the suffix is added.
    tabs()->setCurrentIndex(1);
    sql(1)->setTextCrLf(QStringLiteral("select 2 from rdb$database;\r\n"));
    EXPECT_EQ(tabs()->tabText(1), QStringLiteral("SQL 2"));
    prompts.chooseFile(dir.filePath(QStringLiteral("c")));
    action("Akce_UlozitSkript")->trigger();
    EXPECT_TRUE(prompts.fileDialogs.back().save);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("c.sql"))), QByteArray("select 2 from rdb$database;\n"));
    EXPECT_EQ(tabs()->tabText(1), QStringLiteral("c.sql"));

    // A failed save says so and keeps the change marked.
    sql(1)->insertAtCaret(QStringLiteral("-- x"));
    // A folder now stands at the file's path, so writing there fails.
    QFile::remove(dir.filePath(QStringLiteral("c.sql")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("c.sql")));
    action("Akce_UlozitSkript")->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("nelze uložit"))) << lastMessage().toStdString();
    // The "*" stays, so the change is still marked as unsaved.
    EXPECT_EQ(tabs()->tabText(1), QStringLiteral("c.sql*"));

    // The same file again shows its tab; an unreadable one is an error.
    prompts.chooseFile(a);
    action("Akce_OtevritSkript")->trigger();
    prompts.chooseFile(b);
    action("Akce_OtevritSkript")->trigger();
    EXPECT_EQ(tabs()->currentIndex(), 0);
    prompts.chooseFile(dir.filePath(QStringLiteral("missing.sql")));
    action("Akce_OtevritSkript")->trigger();
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Soubor skriptu "))) << lastMessage().toStdString();
}

// SET NAMES at the top of a file decides how it is read and saved. A character the set cannot hold
// is saved only as UTF-8 after the user agrees. Bytes that are not valid UTF-8 open a dialog that
// previews each encoding choice.
TEST_F(ScriptWindow, FilesInOtherSetsAndMixedBytesAreReadAsSaidOrChosen)
{
    TempDatabase db({QStringLiteral("create table T (ID integer, NAME varchar(40))")});
    connectNew(db);
    QTemporaryDir dir;

    // SET NAMES at the top: read in the set, run as written, saved back in it.
    const QString cyr = dir.filePath(QStringLiteral("cyr.sql"));
    // Bytes in the set named by SET NAMES; the editor check below gives the text they stand for.
    const QByteArray cyrBytes =
        "SET NAMES WIN1251;\r\ninsert into T values (1, '\xCD\xE0\xF7\xE0\xEB\xEE');\r\n";
    writeFile(cyr, cyrBytes);
    prompts.chooseFile(cyr);
    action("Akce_OtevritSkript")->trigger();
    ASSERT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();
    EXPECT_EQ(sql()->textCrLf(),
              QStringLiteral("SET NAMES WIN1251;\r\ninsert into T values (1, 'Начало');\r\n"));
    EXPECT_TRUE(tabs()->tabToolTip(0).contains(QStringLiteral("WIN1251")))
        << tabs()->tabToolTip(0).toStdString();
    action("Akce_SpustitSkript")->trigger();
    window->pockatNaPrikaz();
    ASSERT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();
    // The test database's own connection is opened only for this read and closed again afterwards.
    db.connection().open();
    EXPECT_EQ(TestSupport::tableRows(db.connection(), QStringLiteral("T")),
              (QList<QStringList>{{"1", "Начало"}}));
    db.connection().close();
    action("Akce_UlozitSkript")->trigger();
    // Saving unchanged text writes the original bytes back in WIN1251.
    EXPECT_EQ(readFile(cyr), cyrBytes);

    // A character the set cannot hold: named, and written only in UTF-8 when the user takes it.
    sql()->setCursorPosition(2, 0);
    sql()->insertAtCaret(QStringLiteral("-- Žluť"));
    // The answer is queued before the save that asks the question. "No" leaves the file untouched
    // and the tab still marked.
    prompts.answerMessage(Prompts::No);
    action("Akce_UlozitSkript")->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(
        lastMessage().startsWith(QStringLiteral("Znak „Ž“ na řádku 3 nelze zapsat v kódování WIN1251")))
        << lastMessage().toStdString();
    EXPECT_EQ(readFile(cyr), cyrBytes) << "nothing was written";
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("cyr.sql*"));
    // "Yes" writes the whole text as UTF-8, including the SET NAMES line, with no line end after
    // the added comment.
    prompts.answerMessage(Prompts::Yes);
    action("Akce_UlozitSkript")->trigger();
    EXPECT_EQ(
        readFile(cyr),
        QStringLiteral("SET NAMES WIN1251;\r\ninsert into T values (1, 'Начало');\r\n-- Žluť").toUtf8());
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("cyr.sql"));
    prompts.messages.clear();

    // UTF-8 with a stray byte of Windows-1250: the user is asked, with a preview of each choice.
    const QString mixed = dir.filePath(QStringLiteral("mixed.sql"));
    const QByteArray mixedBytes = "select 'Žluťoučký' from rdb$database;\n-- caf\xE9\n";
    writeFile(mixed, mixedBytes);
    // Tab 1 is made current so that the file goes there. On this first try no dialog handler is
    // queued, and the dialog ends without opening anything.
    tabs()->setCurrentIndex(1);
    prompts.chooseFile(mixed);
    action("Akce_OtevritSkript")->trigger();
    ASSERT_EQ(prompts.dialogs.size(), 1u);
    EXPECT_EQ(prompts.dialogs.back(), QStringLiteral("ScriptEncodingDialog"));
    EXPECT_EQ(tabs()->tabText(1), QStringLiteral("SQL 2")) << "cancelled: nothing opened";
    QString preview1250;
    QString previewRepaired;
    // The handler chooses WIN1250 and records its preview, then chooses UTF-8 with Windows-1250
    // repair and records that one. It accepts with the last choice.
    prompts.handleDialog([&](QDialog &d) {
        auto &dialog = static_cast<ScriptEncodingDialog &>(d);
        EXPECT_TRUE(dialog.choose(QStringLiteral("WIN1250")));
        preview1250 = dialog.preview();
        EXPECT_TRUE(dialog.choose(ScriptFile::utf8WithWindows1250()));
        previewRepaired = dialog.preview();
        return int(QDialog::Accepted);
    });
    prompts.chooseFile(mixed);
    action("Akce_OtevritSkript")->trigger();
    ASSERT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();
    EXPECT_TRUE(preview1250.contains(QStringLiteral("Ĺ˝luĹĄouÄŤkĂ˝"))) << preview1250.toStdString();
    EXPECT_TRUE(previewRepaired.contains(QStringLiteral(">     2 -- café"))) << previewRepaired.toStdString();
    EXPECT_EQ(sql(1)->textCrLf(), QStringLiteral("select 'Žluťoučký' from rdb$database;\r\n-- café\r\n"));
    EXPECT_EQ(tabs()->tabText(1), QStringLiteral("mixed.sql"));
    sql(1)->insertAtCaret(QStringLiteral(" "));
    action("Akce_UlozitSkript")->trigger();
    // After opening, the caret is at the start, so the space leads the file. The save keeps LF and
    // writes the repaired character as UTF-8.
    EXPECT_EQ(readFile(mixed), QStringLiteral(" select 'Žluťoučký' from rdb$database;\n-- café\n").toUtf8());
}

// An INPUT name resolves against the folder of the file that holds the INPUT, or against the
// current folder for an unsaved tab. All included files are read before the first statement runs.
TEST_F(ScriptWindow, InputReadsFilesBesideTheScriptBeforeAnythingRuns)
{
    TempDatabase db({QStringLiteral("create table T (ID integer)")});
    connectNew(db);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    writeFile(dir.filePath(QStringLiteral("main.sql")), "insert into T values (1);\nINPUT 'sub/one.sql';\n");
    writeFile(dir.filePath(QStringLiteral("sub/one.sql")), "insert into T values (2);\nINPUT two.sql;\n");
    writeFile(dir.filePath(QStringLiteral("sub/two.sql")), "insert into T values (3);\n");
    writeFile(dir.filePath(QStringLiteral("sub/bad.sql")),
              "insert into T values (4);\n\ninsert into NIC values (5);\n");
    writeFile(dir.filePath(QStringLiteral("sub/mixed.sql")),
              "-- Žluť\ninsert into T values (6); -- caf\xE9\n");

    // A saved tab: names are taken from the folder of its file.
    prompts.chooseFile(dir.filePath(QStringLiteral("main.sql")));
    action("Akce_OtevritSkript")->trigger();
    action("Akce_SpustitSkript")->trigger();
    window->pockatNaPrikaz();
    ASSERT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();
    // 1, 2 and 3 are committed: the nested INPUT two.sql was resolved in sub, the folder of
    // one.sql, and not in the folder of main.sql.
    EXPECT_EQ(committedIds(db.path()), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(
        log().contains(QStringLiteral("-- Čte se soubor %1.")
                           .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("sub/two.sql"))))))
        << log().toStdString();

    // An unsaved tab: the current folder, which the log names.
    db.connection().open();
    db.exec({QStringLiteral("delete from T")});
    db.connection().close();
    // The current folder is restored right after the run and before any assertion, so a failing
    // check cannot leave it changed for later tests.
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("sub"))));
    tabs()->setCurrentIndex(1);
    const QString before = log();
    runScriptIn(1, QStringLiteral("INPUT two.sql;\r\nINPUT 'bad.sql';\r\n"));
    QDir::setCurrent(current);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(lastMessage().startsWith(
        QStringLiteral("Chyba v příkazu 5 (soubor %1, řádek 3):\r\n")
            .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("sub/bad.sql"))))))
        << lastMessage().toStdString();
    const QString added = log().mid(before.size());
    EXPECT_TRUE(added.contains(
        QStringLiteral("-- Skript není uložen v souboru: příkaz INPUT hledá soubory v aktuální "
                       "složce %1.")
            .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("sub"))))))
        << added.toStdString();
    EXPECT_TRUE(
        added.contains(QStringLiteral("Skript ukončen chybou v příkazu 5 (soubor %1, řádek 3)")
                           .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("sub/bad.sql"))))))
        << added.toStdString();
    // The error rolled back everything, including the insert read from two.sql.
    EXPECT_TRUE(committedIds(db.path()).isEmpty());

    // A file that cannot be read as a whole stops the script before its first statement.
    prompts.messages.clear();
    // An absolute path is passed to INPUT, so no folder lookup is involved.
    runScriptIn(1, QStringLiteral("insert into T values (7);\r\nINPUT '%1';\r\n")
                       .arg(dir.filePath(QStringLiteral("sub/mixed.sql"))));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("(první na řádku 2)"))) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().endsWith(QStringLiteral("Nic se nespustilo."))) << lastMessage().toStdString();
    EXPECT_TRUE(log().endsWith(QStringLiteral("-- ***  Skript nelze přečíst, nic se nespustilo  ***")))
        << log().toStdString();
    // insert 7 comes before the INPUT, yet it did not run, because mixed.sql could not be read as
    // a whole.
    EXPECT_TRUE(committedIds(db.path()).isEmpty());
}

// Changed files are offered for saving on disconnect and on close. Each answer is applied, and a
// failed save keeps the window open.
TEST_F(ScriptWindow, ChangedFilesAreOfferedForSavingBeforeTheyGo)
{
    TempDatabase db;
    connectNew(db);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.sql"));
    const QString b = dir.filePath(QStringLiteral("b.sql"));
    writeFile(a, "select 1 from rdb$database;\n");
    writeFile(b, "select 2 from rdb$database;\n");
    auto openIn = [&](int tab, const QString &path) {
        tabs()->setCurrentIndex(tab);
        prompts.chooseFile(path);
        action("Akce_OtevritSkript")->trigger();
        sql(tab)->setCursorPosition(1, 0);
        sql(tab)->insertAtCaret(QStringLiteral("-- změna\n"));
    };

    // Disconnecting: "Ano" saves, then the tabs hold no files.
    openIn(0, a);
    prompts.answerMessage(Prompts::Yes);
    action("Akce_OdpojitDatabazi")->trigger();
    EXPECT_FALSE(window->pripojeni().isOpen());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(lastMessage(), QStringLiteral("Uložit změny ve skriptu „a.sql“?"));
    EXPECT_EQ(readFile(a), QByteArray("select 1 from rdb$database;\n-- změna\n"));
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("SQL 1"));
    EXPECT_TRUE(scripts().files().filePath(0).isEmpty());

    // Closing: one question per changed file; "Ne" leaves the file as it was.
    connectTo(db.path());
    prompts.messages.clear();
    openIn(0, a);
    openIn(1, b);
    // The answers are used in the order the questions come: "No" for a.sql (tab 0), then "Yes" for
    // b.sql (tab 1).
    prompts.answerMessage(Prompts::No);
    prompts.answerMessage(Prompts::Yes);
    QCloseEvent close;
    QCoreApplication::sendEvent(window.get(), &close);
    EXPECT_TRUE(close.isAccepted());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Uložit změny ve skriptu „a.sql“?"));
    EXPECT_TRUE(prompts.messages[0].saveDiscardCancel) << "Uložit / Neukládat / Zrušit";
    // a.sql still holds what the first save wrote; the second change was discarded by "No".
    EXPECT_EQ(readFile(a), QByteArray("select 1 from rdb$database;\n-- změna\n"));
    EXPECT_EQ(readFile(b), QByteArray("select 2 from rdb$database;\n-- změna\n"));

    // A save that fails keeps the window open.
    window = std::make_unique<THlavni>(prompts, programFolder.path());
    connectTo(db.path());
    prompts.messages.clear();
    openIn(0, a);
    // A folder at a.sql's path makes the save fail.
    QFile::remove(a);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a.sql")));
    prompts.answerMessage(Prompts::Yes);
    QCloseEvent refused;
    QCoreApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    // Two messages: the question, then the failed save. The change and the connection both remain.
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("nelze uložit"))) << lastMessage().toStdString();
    EXPECT_TRUE(sql()->textCrLf().contains(QStringLiteral("-- změna")));
    EXPECT_TRUE(window->pripojeni().isOpen());
}

// Completion lists columns after an alias and a point, both on Ctrl+Space and on typing the point.
// It also lists names made by statements the window ran, quoted where needed, and narrows the list
// as the word grows.
TEST_F(ScriptWindow, CompletionListsInTheEditor)
{
    TempDatabase db({QStringLiteral("create table KNIHY (ID integer, NAZEV varchar(40))")});
    connectNew(db);
    SqlCompleter &completer = scripts().completer();
    tabs()->setCurrentIndex(0);
    SqlEditor *e = sql();

    // Ctrl+Space after the alias and the point.
    e->setTextCrLf(QStringLiteral("select k. from KNIHY k"));
    // Column 9 is right after "k.".
    e->setCursorPosition(0, 9);
    action("Akce_DoplnitNazev")->trigger();
    ASSERT_TRUE(e->isListActive());
    EXPECT_EQ(completer.shownItems(), (QStringList{"ID", "NAZEV"}));
    // Down moves past the first item, so Return inserts NAZEV.
    QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_FALSE(e->isListActive());
    EXPECT_EQ(e->textCrLf(), QStringLiteral("select k.NAZEV from KNIHY k"));

    // Typing the point opens the list by itself.
    e->setTextCrLf(QStringLiteral("select  from KNIHY kn"));
    // Column 7 lies between the two spaces; typing the point after the alias kn opens the list.
    e->setCursorPosition(0, 7);
    QTest::keyClicks(e, QStringLiteral("kn."));
    ASSERT_TRUE(e->isListActive());
    EXPECT_EQ(completer.shownItems(), (QStringList{"ID", "NAZEV"}));
    e->cancelList();

    // A table made by F9 is offered, quoted, once the statement has ended.
    run(QStringLiteral("create table \"Mixed Case\" (A integer)"));
    e->setTextCrLf(QStringLiteral("select * from mi"));
    e->setCursorPosition(0, 16);
    action("Akce_DoplnitNazev")->trigger();
    ASSERT_TRUE(e->isListActive());
    // The prefix "mi" matches regardless of case. The table is offered quoted, because of its
    // mixed case and its space, ahead of the keywords.
    EXPECT_EQ(completer.shownItems(), (QStringList{"\"Mixed Case\"", "MIN", "MINUTE", "MINVALUE"}));
    // "mix" now matches the table alone, and Return replaces the whole typed word with the quoted
    // name.
    QTest::keyClicks(e, QStringLiteral("x")); // the list follows the word
    ASSERT_TRUE(e->isListActive());
    EXPECT_EQ(completer.shownItems(), QStringList{QStringLiteral("\"Mixed Case\"")});
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(e->textCrLf(), QStringLiteral("select * from \"Mixed Case\""));
}

// The history is written under the program folder and read again by a new window. A chosen entry
// goes into the editor on its own line below the caret's line.
TEST_F(ScriptWindow, HistoryPutsAChosenStatementIntoTheEditor)
{
    TempDatabase db;
    connectNew(db);
    run(QStringLiteral("select 1 from rdb$database"));
    run(QStringLiteral("select 2\r\nfrom rdb$database"));
    runScript(QStringLiteral("select 3 from rdb$database;\r\nselect 4 from rdb$database;"));

    // A new window finds the statements of the old one.
    window = std::make_unique<THlavni>(prompts, programFolder.path());
    connectTo(db.path());
    tabs()->setCurrentIndex(2);
    sql(2)->setTextCrLf(QStringLiteral("-- předtím\r\nselect 9 from rdb$database;"));
    sql(2)->setCursorPosition(0, 4);
    prompts.handleDialog([](QDialog &d) {
        auto &dialog = dynamic_cast<StatementHistoryDialog &>(d);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Historie příkazů"));
        QStringList shown;
        for (const StatementHistory::Entry &e : dialog.shown())
            shown << e.sql;
        // Newest first. The script is one entry and keeps its line ends.
        EXPECT_EQ(shown, (QStringList{"select 3 from rdb$database;\r\nselect 4 from rdb$database;",
                                      "select 2\r\nfrom rdb$database", "select 1 from rdb$database"}));
        auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("Statements"));
        EXPECT_EQ(list->topLevelItemCount(), 3);
        // Column 1 shows the database file name.
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("test.fdb"));
        // No statement contains "from 2" as one piece; only the second holds both "from" and "2".
        // The filter's words are therefore matched separately, regardless of case and leading
        // spaces.
        dialog.findChild<QLineEdit *>(QStringLiteral("Filter"))->setText(QStringLiteral("  FROM 2"));
        EXPECT_EQ(list->topLevelItemCount(), 1);
        // Column 2 shows the statement with its line break turned into a space.
        EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("select 2 from rdb$database"));
        dialog.accept();
        return dialog.result();
    });
    action("Akce_HistoriePrikazu")->trigger();
    EXPECT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();
    // On a line of its own after the caret's.
    EXPECT_EQ(sql(2)->textCrLf(),
              QStringLiteral("-- předtím\r\nselect 2\r\nfrom rdb$database\r\nselect 9 from rdb$database;"));
    // The inserted statement stays selected.
    EXPECT_EQ(sql(2)->selectedTextCrLf(), QStringLiteral("select 2\r\nfrom rdb$database"));
}

} // namespace

// On quit, the text of every tab, the caret and the current tab are kept, and they come back at
// the next start. Cancel in the save question keeps the window open and writes nothing.
TEST_F(ScriptWindow, TabsTextKeptOnQuitAndBackAtTheNextStart)
{
    TempDatabase db;
    connectNew(db);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.sql"));
    writeFile(a, "select 1 from rdb$database;\n");
    tabs()->setCurrentIndex(0);
    prompts.chooseFile(a);
    action("Akce_OtevritSkript")->trigger();
    sql(0)->setCursorPosition(1, 0);
    // a.sql is changed but not saved, so closing asks about it.
    sql(0)->insertAtCaret(QStringLiteral("-- změna\n"));
    sql(1)->setTextCrLf(QStringLiteral("select 'dvě' from rdb$database\r\nwhere 1 = 1"));
    sql(1)->setCursorPosition(1, 4);
    sql(3)->setTextCrLf(QStringLiteral("-- čtyři"));
    tabs()->setCurrentIndex(3);
    const QString kept = EditorTabsFile::defaultPath(programFolder.path());
    ASSERT_TRUE(prompts.messages.empty()) << lastMessage().toStdString();

    // Konec, then Esc in the question: nothing closes, nothing is lost, nothing is written.
    prompts.answerMessage(Prompts::Cancel);
    QCloseEvent esc;
    QCoreApplication::sendEvent(window.get(), &esc);
    EXPECT_FALSE(esc.isAccepted());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Uložit změny ve skriptu „a.sql“?"));
    EXPECT_TRUE(prompts.messages[0].saveDiscardCancel);
    EXPECT_TRUE(sql(0)->textCrLf().contains(QStringLiteral("-- změna")));
    EXPECT_FALSE(QFileInfo::exists(kept));

    // "Neukládat": the file stays as it was; the untitled text needs no question, it is kept.
    prompts.answerMessage(Prompts::No);
    QCloseEvent close;
    QCoreApplication::sendEvent(window.get(), &close);
    EXPECT_TRUE(close.isAccepted());
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(readFile(a), QByteArray("select 1 from rdb$database;\n"));
    ASSERT_TRUE(QFileInfo::exists(kept));
    // The kept text may hold statements with logins: for its owner only.
    EXPECT_EQ(QFile::permissions(kept) &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());

    // The next start: every tab as it was left, the caret too.
    window = std::make_unique<THlavni>(prompts, programFolder.path());
    // The new window asks nothing and reports nothing.
    EXPECT_EQ(prompts.messages.size(), 2u) << lastMessage().toStdString();
    // Tab 0 reloads a.sql from disk, so the discarded change is gone, while the tab still refers
    // to the file.
    EXPECT_EQ(sql(0)->textCrLf(), QStringLiteral("select 1 from rdb$database;\r\n"));
    EXPECT_EQ(QFileInfo(scripts().files().filePath(0)), QFileInfo(a));
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("a.sql"));
    EXPECT_EQ(sql(1)->textCrLf(), QStringLiteral("select 'dvě' from rdb$database\r\nwhere 1 = 1"));
    int line = -1;
    int index = -1;
    sql(1)->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(sql(2)->textCrLf(), QString());
    EXPECT_EQ(sql(3)->textCrLf(), QStringLiteral("-- čtyři"));
    // Restored text counts as unchanged.
    EXPECT_FALSE(sql(3)->isModified());
    EXPECT_EQ(tabs()->currentIndex(), 3);
}

// A kept-tabs file that cannot be read leaves every tab empty and gives one message. The file is
// moved aside with its bytes intact, so it is not read again.
TEST_F(ScriptWindow, DamagedKeptTabsStartEmptyAndSaySo)
{
    const QString kept = EditorTabsFile::defaultPath(programFolder.path());
    const QByteArray damaged[] = {"{\"version\": 1, \"tabs\": [{\"text\": \"sel", "\x00\xff garbage",
                                  "{\"version\": 1, \"tabs\": [1, 2]}", "[]"};
    // Each entry is written in turn to the same path. The window is rebuilt after the messages are
    // cleared, so only the message from its own start counts.
    for (const QByteArray &bytes : damaged) {
        writeFile(kept, bytes);
        prompts.messages.clear();
        window = std::make_unique<THlavni>(prompts, programFolder.path());
        for (int tab = 0; tab < 4; ++tab)
            EXPECT_EQ(sql(tab)->textCrLf(), QString()) << bytes.toStdString();
        ASSERT_EQ(prompts.messages.size(), 1u) << bytes.toStdString();
        EXPECT_TRUE(
            lastMessage().startsWith(QStringLiteral("Text záložek z minulého spuštění nelze obnovit")))
            << lastMessage().toStdString();
        // Kept aside, never read again nor lost.
        EXPECT_FALSE(QFileInfo::exists(kept));
        // The bytes are kept unchanged under the ".poskozeny" suffix.
        EXPECT_EQ(readFile(kept + QStringLiteral(".poskozeny")), bytes);
    }
}

// With Akce_ZachovatEditory off, untitled text is asked about on close. A stale kept-tabs file is
// removed, and the option stays off for the next window.
TEST_F(ScriptWindow, WithoutKeepingTheTextOfUntitledTabsIsAskedAbout)
{
    action("Akce_ZachovatEditory")->setChecked(false);
    sql(2)->setTextCrLf(QStringLiteral("select 3 from rdb$database"));
    const QString kept = EditorTabsFile::defaultPath(programFolder.path());
    // Text left as if from an earlier run; it must not come back.
    writeFile(kept, "{\"version\": 1, \"tabs\": [{\"text\": \"stale\"}]}");

    prompts.answerMessage(Prompts::Cancel);
    QCloseEvent esc;
    QCoreApplication::sendEvent(window.get(), &esc);
    EXPECT_FALSE(esc.isAccepted());
    ASSERT_EQ(prompts.messages.size(), 1u);
    // The question names the tab by its label: editor index 2 is "SQL 3".
    EXPECT_EQ(lastMessage(), QStringLiteral("Text v záložce „SQL 3“ není uložen v souboru. Uložit jej?"));
    EXPECT_TRUE(prompts.messages[0].saveDiscardCancel);

    prompts.answerMessage(Prompts::No);
    QCloseEvent close;
    QCoreApplication::sendEvent(window.get(), &close);
    EXPECT_TRUE(close.isAccepted());
    // With the option off, closing removes the kept file rather than rewriting it.
    EXPECT_FALSE(QFileInfo::exists(kept)) << "nothing is restored from an older run";

    window = std::make_unique<THlavni>(prompts, programFolder.path());
    EXPECT_FALSE(action("Akce_ZachovatEditory")->isChecked()) << "the choice is kept in Volby";
    // Tab 2 starts empty; neither the discarded text nor the stale text is restored.
    EXPECT_EQ(sql(2)->textCrLf(), QString());
}
