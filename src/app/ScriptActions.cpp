/*
 * Adds the script commands to the main window: opening and saving editor tabs through ScriptTabs,
 * running the whole editor or its selection as a script, running the statement under the caret,
 * recalling earlier statements, and completing names. The constructor creates each action, puts
 * them into the File and Tools menus and the toolbar, and removes the editors' own bindings for
 * their keys. updateState takes the connection and run state and enables the actions by group.
 * runScript remembers which tab a run started from, and when the session reports that a script has
 * finished, scriptFinished shows any error and moves the caret to the failing statement.
 */
#include "app/ScriptActions.h"

#include <memory>
#include <optional>

#include <QAction>
#include <QBoxLayout>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include "app/ScriptTabs.h"
#include "app/TextEndCheck.h"
#include "app/SqlCompleter.h"
#include "app/StatementHistoryDialog.h"
#include "database/Connection.h"
#include "database/Error.h"
#include "database/Query.h"
#include "ui/Prompts.h"
#include "ui/SqlEditor.h"
#include "ui/Zpravy.h"
#include "workbench/CompletionCatalog.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptSource.h"
#include "workbench/ScriptSplitter.h"
#include "workbench/StatementHistory.h"
#include "workbench/ui/ParameterPrompt.h"

namespace {

// Scintilla's positions are bytes of UTF-8; the splitter's offsets characters of the text.
int offsetOf(const QByteArray &bytes, long position)
{
    // Decodes the first position bytes and counts UTF-16 units; e.g. in "čx" byte position 2 gives
    // offset 1, because č takes two bytes.
    return int(QString::fromUtf8(bytes.left(position)).size());
}

long positionOf(const QString &text, int offset)
{
    // The inverse: offset 1 in "čx" gives byte position 2.
    return long(text.left(offset).toUtf8().size());
}

} // namespace

ScriptActions::ScriptActions(QWidget &window, Prompts &prompts, Connection &connection,
                             StatementSession &session, const Parts &parts)
    : QObject(&window), m_window(window), m_prompts(prompts), m_connection(connection), m_session(session),
      m_parts(parts), m_files(new ScriptTabs(prompts, parts.tabs, parts.editors, &window)),
      m_completer(new SqlCompleter(parts.editors, this))
{
    QStyle *style = window.style();
    // File notes from the tabs go into the session's log.
    connect(m_files, &ScriptTabs::note, this, [this](const QString &text) { m_session.logNote(text); });

    // Soubor: the file commands before the end of the program.
    QAction *open =
        addAction("Akce_OtevritSkript", QStringLiteral("Otevřít skript…"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
                  QStringLiteral("Otevřít soubor skriptu SQL v záložce editoru"), &ScriptActions::openFile);
    // The theme's icon is used first, and the style's standard icon when the theme has none.
    open->setIcon(
        QIcon::fromTheme(QStringLiteral("document-open"), style->standardIcon(QStyle::SP_DialogOpenButton)));
    QAction *save =
        addAction("Akce_UlozitSkript", QStringLiteral("Uložit skript"), QKeySequence(Qt::CTRL | Qt::Key_S),
                  QStringLiteral("Uložit skript aktivní záložky do jeho souboru"), &ScriptActions::saveFile);
    save->setIcon(
        QIcon::fromTheme(QStringLiteral("document-save"), style->standardIcon(QStyle::SP_DialogSaveButton)));
    QAction *saveAs = addAction(
        "Akce_UlozitSkriptJako", QStringLiteral("Uložit skript jako…"), QKeySequence(),
        QStringLiteral("Uložit skript aktivní záložky do jiného souboru"), &ScriptActions::saveFileAs);
    // Inserted before fileMenuEnd, with a separator after them, so they come ahead of that entry.
    m_parts.fileMenu->insertActions(m_parts.fileMenuEnd, {open, save, saveAs});
    m_parts.fileMenu->insertSeparator(m_parts.fileMenuEnd);

    // Nástroje: running after "Spustit SQL", recalling and completing after "Výpis tabulek".
    QAction *script =
        addAction("Akce_SpustitSkript", QStringLiteral("Spustit skript"), QKeySequence(Qt::CTRL | Qt::Key_F9),
                  QStringLiteral("Spustit postupně všechny příkazy editoru nebo jeho výběru (Ctrl+F9)"),
                  &ScriptActions::runScript);
    script->setIcon(QIcon::fromTheme(QStringLiteral("media-seek-forward"),
                                     style->standardIcon(QStyle::SP_MediaSeekForward)));
    QAction *caret = addAction("Akce_SpustitPrikazPodKurzorem", QStringLiteral("Spustit příkaz pod kurzorem"),
                               QKeySequence(Qt::CTRL | Qt::Key_Return),
                               QStringLiteral("Spustit jen příkaz, ve kterém stojí kurzor (Ctrl+Enter)"),
                               &ScriptActions::runStatementAtCaret);
    // The main Return key and the keypad Enter both run the statement at the caret.
    caret->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    QAction *history = addAction(
        "Akce_HistoriePrikazu", QStringLiteral("Historie příkazů"), QKeySequence(Qt::CTRL | Qt::Key_H),
        QStringLiteral("Vybrat dříve spuštěný příkaz a vložit jej do editoru (Ctrl+H)"),
        &ScriptActions::showHistory);
    QAction *complete = addAction(
        "Akce_DoplnitNazev", QStringLiteral("Doplnit název"), QKeySequence(Qt::CTRL | Qt::Key_Space),
        QStringLiteral("Nabídnout klíčová slova a názvy z databáze (Ctrl+Mezerník)"),
        &ScriptActions::completeHere);
    // Positions are found in this snapshot, but each insertion goes before a following action, so
    // the first insertion does not shift the second.
    const QList<QAction *> tools = m_parts.toolsMenu->actions();
    // indexOf gives -1 when runAction is absent, so afterRun is 0 and the actions go first; when
    // runAction is last, the null before-action appends them at the end.
    const int afterRun = int(tools.indexOf(m_parts.runAction)) + 1;
    m_parts.toolsMenu->insertActions(afterRun < tools.size() ? tools.at(afterRun) : nullptr, {script, caret});
    const int afterList = int(tools.indexOf(m_parts.listAction)) + 1;
    m_parts.toolsMenu->insertActions(afterList < tools.size() ? tools.at(afterList) : nullptr,
                                     {history, complete});

    auto *button = new QToolButton(m_parts.runButton->parentWidget());
    button->setObjectName(QStringLiteral("Tl_SpustitSkript"));
    button->setDefaultAction(script);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setAccessibleName(script->text());
    // The button goes into the toolbar right after the run button, with the same parent widget.
    m_parts.toolbar->insertWidget(m_parts.toolbar->indexOf(m_parts.runButton) + 1, button);

    // Scripts are prepared without a database: only running them needs one. Nothing replaces the
    // text of a tab while a script runs from it.
    m_whenIdle = {script, caret};
    m_whenNotRunning = {open, history};
    m_always = {save, saveAs, complete};

    // The editor's own key bindings would take these keys before the window's actions see them.
    for (SqlEditor *editor : m_parts.editors) {
        for (QAction *a : {open, save, script, caret, history, complete}) {
            for (const QKeySequence &shortcut : a->shortcuts()) {
                // Only the first key of each sequence is matched against the editor's bindings,
                // e.g. Ctrl+S as one combined key code.
                const int key = shortcut[0].toCombined();
                // boundTo is asked again until nothing holds the key, because a primary and an
                // alternate binding may both use it; whichever one matched is set to 0.
                while (QsciCommand *bound = editor->standardCommands()->boundTo(key)) {
                    if (bound->key() == key)
                        bound->setKey(0);
                    else
                        bound->setAlternateKey(0);
                }
            }
        }
    }

    // Only script results reach scriptFinished; results of single statements are ignored here.
    connect(&m_session, &StatementSession::finished, this, [this](const StatementSession::Result &result) {
        if (result.script)
            scriptFinished(result);
    });
}

QAction *ScriptActions::addAction(const char *name, const QString &text, const QKeySequence &key,
                                  const QString &tip, void (ScriptActions::*handler)())
{
    // Each action starts disabled until updateState enables it, and its shortcut works anywhere in
    // the window.
    auto *a = new QAction(text, &m_window);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(tip);
    a->setStatusTip(tip);
    a->setEnabled(false);
    // An exception from any handler becomes an error box instead of leaving the slot.
    connect(a, &QAction::triggered, this, [this, handler] {
        try {
            (this->*handler)();
        } catch (...) {
            showError(currentErrorMessage());
        }
    });
    m_window.addAction(a);
    return a;
}

int ScriptActions::currentTab() const
{
    const int i = m_parts.tabs->currentIndex();
    // An index outside the editors, such as -1 when no tab is current, falls back to the first
    // editor.
    return i >= 0 && i < m_parts.editors.size() ? i : 0;
}

void ScriptActions::updateState(bool connected, bool running)
{
    // Running needs a connection and no run in progress, while opening and history need only no
    // run in progress.
    for (QAction *a : m_whenIdle)
        a->setEnabled(connected && !running);
    for (QAction *a : m_whenNotRunning)
        a->setEnabled(!running);
    for (QAction *a : m_always)
        a->setEnabled(true);
    // Without a connection the completer's catalog is emptied, so it offers no names from a
    // database that is gone.
    if (!connected)
        m_completer->setCatalog(CompletionCatalog());
}

void ScriptActions::showError(const QString &text)
{
    ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Chyba"), text, QString(), &m_window);
}

bool ScriptActions::saveBeforeClosing(bool untitled)
{
    return m_files->saveModified(untitled);
}

bool ScriptActions::closeFiles()
{
    // When saving the modified files is declined, this returns false and the tabs keep their file
    // paths.
    if (!m_files->saveModified())
        return false;
    m_files->forgetFiles();
    return true;
}

void ScriptActions::openFile()
{
    m_files->open();
}

void ScriptActions::saveFile()
{
    m_files->save();
}

void ScriptActions::saveFileAs()
{
    m_files->saveAs();
}

void ScriptActions::runScript()
{
    if (m_session.isRunning())
        return;
    const int tab = currentTab();
    SqlEditor *editor = m_parts.editors.at(tab);
    const QString whole = editor->text();
    const QByteArray bytes = whole.toUtf8();
    // Both bounds are byte positions, and equal bounds mean no selection, so the whole text runs
    // with the origin's defaults.
    const long from = editor->SendScintilla(SqlEditor::SCI_GETSELECTIONSTART);
    const long to = editor->SendScintilla(SqlEditor::SCI_GETSELECTIONEND);
    QString script = whole;
    ScriptSplitter::Origin origin;
    if (to > from) {
        // A selection is a script of its own that starts where it starts, under the terminator in
        // force there.
        script = QString::fromUtf8(bytes.mid(from, to - from));
        origin.offset = offsetOf(bytes, from);
        origin.line =
            int(editor->SendScintilla(SqlEditor::SCI_LINEFROMPOSITION, static_cast<unsigned long>(from))) + 1;
        origin.terminator = ScriptSplitter::terminatorAt(whole, origin.offset);
    }
    // For a selection, its editor position is passed so the message can point into the editor;
    // when the text is refused, nothing runs.
    if (refuseTextEndingEarly(m_prompts, &m_window, script,
                              to > from ? editorPosition(editor, from) : SqlText::Position{}))
        return;
    // INPUT names are taken from the folder of the tab's file.
    ScriptSource::Options reading;
    if (!m_files->filePath(tab).isEmpty())
        reading.folder = QFileInfo(m_files->filePath(tab)).absolutePath();
    // Splitting here only tells whether there is anything to run and lets the parameter prompt see
    // every statement; the session receives the script itself.
    const QList<ScriptStatement> statements = ScriptSplitter::split(script, origin);
    if (statements.isEmpty()) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Není zadán SQL dotaz."), &m_window);
        return;
    }
    const std::optional<ParameterValues> parameters =
        askScriptParameters(m_prompts, &m_window, m_session, statements);
    if (!parameters)
        return;
    // An Empty answer from the session gets the same message as an empty split.
    if (m_session.runScript(script, origin, reading, toCrLf(script), *parameters) ==
        StatementSession::Start::Empty) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Není zadán SQL dotaz."), &m_window);
        return;
    }
    // The tab is set only once the run has started, so scriptFinished knows where to place the
    // caret.
    m_scriptTab = tab;
}

void ScriptActions::scriptFinished(const StatementSession::Result &result)
{
    // exchange resets the tab to -1, so a later result that has no run of its own moves no caret.
    const int tab = std::exchange(m_scriptTab, -1);
    // Success, or a stop by the user, needs no message.
    if (result.ok || result.stopped)
        return;
    if (!result.scriptError) {
        // The script (or a file it includes) could not be read through: none of it ran.
        showError(QStringLiteral("Chyba: ") + result.error);
        return;
    }
    const ScriptError &e = *result.scriptError;
    // A statement number above 0 points into the script; 0 means the failure came at the commit
    // after the last statement.
    if (e.statement() > 0) {
        // The caret moves only for an error in this tab's own text (not in an included file) that
        // has a known start offset.
        if (tab >= 0 && e.file().isEmpty() && e.start() >= 0)
            placeCaret(tab, e.start());
        showError(QString(e.message()).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    } else {
        showError(QStringLiteral("Chyba při potvrzení transakce na konci skriptu:\r\n") + e.detail());
    }
}

void ScriptActions::placeCaret(int tab, int offset)
{
    SqlEditor *editor = m_parts.editors.at(tab);
    const QString text = editor->text();
    m_parts.tabs->setCurrentIndex(tab);
    editor->SendScintilla(SqlEditor::SCI_GOTOPOS,
                          static_cast<unsigned long>(positionOf(text, qMin(offset, int(text.size())))));
    editor->SendScintilla(SqlEditor::SCI_SCROLLCARET);
    editor->setFocus();
}

void ScriptActions::runStatementAtCaret()
{
    if (m_session.isRunning())
        return;
    SqlEditor *editor = m_parts.editors.at(currentTab());
    const QString text = editor->text();
    // The caret's byte position becomes a character offset for the splitter.
    const int caret = offsetOf(text.toUtf8(), editor->SendScintilla(SqlEditor::SCI_GETCURRENTPOS));
    const std::optional<ScriptStatement> s = ScriptSplitter::statementAt(text, caret);
    if (!s) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Není zadán SQL dotaz."), &m_window);
        return;
    }
    using Kind = ScriptStatement::Kind;
    // Only SQL and DDL statements run alone; a script-control command gets its note, or else its
    // first line, with a hint to run the whole script.
    if (s->kind != Kind::Sql && s->kind != Kind::Ddl) {
        ZobrazitZpravu(
            m_prompts,
            s->note.isEmpty()
                ? QStringLiteral("Pod kurzorem je příkaz „%1“, který řídí běh skriptu. Spusťte jej jako "
                                 "součást skriptu (Ctrl+F9).")
                      .arg(s->text.section(QLatin1Char('\n'), 0, 0).trimmed())
                : s->note,
            &m_window);
        return;
    }
    // The text before the statement is advanced over to get its starting position for the message.
    if (refuseTextEndingEarly(m_prompts, &m_window, s->text,
                              SqlText::advance({}, QStringView(text).left(s->start))))
        return;
    const QString sql = toCrLf(s->text);
    // Parameters are asked about the same CRLF text that then runs.
    const std::optional<ParameterValues> parameters =
        askStatementParameters(m_prompts, &m_window, m_session, sql);
    if (!parameters)
        return;
    if (m_session.runStatement(sql, *parameters) == StatementSession::Start::Empty)
        ZobrazitZpravu(m_prompts, QStringLiteral("Není zadán SQL dotaz."), &m_window);
}

void ScriptActions::showHistory()
{
    QList<StatementHistory::Entry> entries;
    try {
        // The runs so far are appended beside the window; the list shows every one of them.
        m_session.waitForHistory();
        entries = history().entries();
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    // The database name is passed only while connected; otherwise it is empty.
    StatementHistoryDialog dialog(entries, m_connection.isOpen() ? m_connection.databaseName() : QString(),
                                  &m_window);
    // Nothing is inserted on a cancel or on an empty choice.
    if (m_prompts.execDialog(dialog) != Prompts::Ok || dialog.chosenSql().isEmpty())
        return;
    // The statement takes the place of the selection, or gets lines of its own: the caret's line
    // when it is empty, else a new line after it. It stays selected, so F9 runs just it.
    SqlEditor *editor = m_parts.editors.at(currentTab());
    QString text = toCrLf(dialog.chosenSql());
    // Trailing whitespace is cut, so the selection ends at the statement's last character.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    // One undo step covers both the removal and the insertion.
    editor->beginUndoAction();
    long at = 0;
    QByteArray before;
    if (editor->hasSelectedText()) {
        editor->removeSelectedText();
        at = editor->SendScintilla(SqlEditor::SCI_GETCURRENTPOS);
    } else {
        const long line = editor->SendScintilla(
            SqlEditor::SCI_LINEFROMPOSITION,
            static_cast<unsigned long>(editor->SendScintilla(SqlEditor::SCI_GETCURRENTPOS)));
        at = editor->SendScintilla(SqlEditor::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        // A caret line with text gets a CRLF first; e.g. a line from byte 40 to 52 inserts "\r\n…"
        // at 52, while an empty line at 40 inserts at 40 with no break.
        if (at > editor->SendScintilla(SqlEditor::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)))
            before = "\r\n";
    }
    const QByteArray bytes = before + text.toUtf8();
    editor->SendScintilla(SqlEditor::SCI_INSERTTEXT, static_cast<unsigned long>(at), bytes.constData());
    // The selection skips the added line break and spans exactly the statement's bytes.
    editor->SendScintilla(SqlEditor::SCI_SETSEL, static_cast<unsigned long>(at + long(before.size())),
                          at + long(bytes.size()));
    editor->endUndoAction();
    editor->setFocus();
}

void ScriptActions::completeHere()
{
    SqlEditor *editor = m_parts.editors.at(currentTab());
    // Focus goes to the editor first, so the completion list opens there.
    editor->setFocus();
    m_completer->complete(editor, true);
}
