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
#include "app/THlavni.h"
#include "database/Connection.h"
#include "database/Error.h"
#include "database/Query.h"
#include "ui/Prompts.h"
#include "ui/SqlEditor.h"
#include "ui/Zpravy.h"
#include "workbench/CompletionCatalog.h"
#include "workbench/RunStatement.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptRunner.h"
#include "workbench/ScriptSource.h"
#include "workbench/ScriptSplitter.h"

namespace {

QString timeStamp(const QDateTime &time)
{
    return QStringLiteral("-- ") + time.toString(QStringLiteral("yyyy-MM-dd H:mm:ss.zzz"));
}

// The three lines F9 writes for a statement, then its note and its plan and counters.
QStringList statementLog(const ScriptRunner::Report &r, const QDateTime &started)
{
    QStringList lines{QString(),
                      timeStamp(started) + QStringLiteral(" ***  Zahájeno zpracování SQL dotazu  ***"),
                      r.statement->text, QStringLiteral("-- ***  Celkový čas: %1 ms  ***").arg(r.elapsedMs)};
    if (!r.statement->note.isEmpty())
        lines << QStringLiteral("-- ") + r.statement->note;
    return lines + reportLines(r.result);
}

// "řádek 3", or "soubor a.sql, řádek 3" for a statement of a file INPUT read.
QString placeOf(const ScriptError &e)
{
    return e.file().isEmpty() ? QStringLiteral("řádek %1").arg(e.line())
                              : QStringLiteral("soubor %1, řádek %2").arg(e.file()).arg(e.line());
}

// Scintilla's positions are bytes of UTF-8; the splitter's offsets characters of the text.
int offsetOf(const QByteArray &bytes, long position)
{
    return int(QString::fromUtf8(bytes.left(position)).size());
}

long positionOf(const QString &text, int offset)
{
    return long(text.left(offset).toUtf8().size());
}

// Passes everything on and counts the results begun, so that a result cut short is not left in
// the grid.
class CountingChannel : public WorkerChannel
{
public:
    CountingChannel(WorkerChannel &channel, int &begun) : m_channel(channel), m_begun(begun) {}

    void resultStarted(const QVector<FieldDef> &fields) override
    {
        ++m_begun;
        m_channel.resultStarted(fields);
    }
    void rows(ColumnTable &&rows) override { m_channel.rows(std::move(rows)); }
    void log(const QStringList &lines) override { m_channel.log(lines); }
    bool stopRequested() const override { return m_channel.stopRequested(); }

private:
    WorkerChannel &m_channel;
    int &m_begun;
};

} // namespace

// One script run: written by the job on the worker thread, read by the window once it has ended.
struct ScriptActions::Run
{
    int tab = 0;
    QList<ScriptStatement> statements;
    int resultsBegun = 0;
    int resultsEnded = 0;
    int statementsRun = 0;
    bool ddl = false;
    std::optional<ScriptError> error;
};

ScriptActions::ScriptActions(THlavni &window, Prompts &prompts, Connection &connection, Query &result,
                             StatementWorker &worker, const Parts &parts, const QString &folder)
    : QObject(&window), m_window(window), m_prompts(prompts), m_connection(connection), m_result(result),
      m_worker(worker), m_parts(parts), m_files(new ScriptTabs(prompts, parts.tabs, parts.editors, &window)),
      m_completer(new SqlCompleter(parts.editors, this)), m_history(StatementHistory::defaultPath(folder))
{
    QStyle *style = window.style();
    connect(m_files, &ScriptTabs::note, this,
            [this](const QString &text) { log({QStringLiteral("-- ") + text}); });

    // Soubor: the file commands before the end of the program.
    QAction *open =
        addAction("Akce_OtevritSkript", QStringLiteral("Otevřít skript…"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
                  QStringLiteral("Otevřít soubor skriptu SQL v záložce editoru"), &ScriptActions::openFile);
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
    caret->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    QAction *history = addAction(
        "Akce_HistoriePrikazu", QStringLiteral("Historie příkazů"), QKeySequence(Qt::CTRL | Qt::Key_H),
        QStringLiteral("Vybrat dříve spuštěný příkaz a vložit jej do editoru (Ctrl+H)"),
        &ScriptActions::showHistory);
    QAction *complete = addAction(
        "Akce_DoplnitNazev", QStringLiteral("Doplnit název"), QKeySequence(Qt::CTRL | Qt::Key_Space),
        QStringLiteral("Nabídnout klíčová slova a názvy z databáze (Ctrl+Mezerník)"),
        &ScriptActions::completeHere);
    const QList<QAction *> tools = m_parts.toolsMenu->actions();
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
    m_parts.toolbar->insertWidget(m_parts.toolbar->indexOf(m_parts.runButton) + 1, button);

    m_whenIdle = {script, caret, open, history};
    m_whenConnected = {save, saveAs, complete};

    // The editor's own key bindings would take these keys before the window's actions see them.
    for (SqlEditor *editor : m_parts.editors) {
        for (QAction *a : {open, save, script, caret, history, complete}) {
            for (const QKeySequence &shortcut : a->shortcuts()) {
                const int key = shortcut[0].toCombined();
                while (QsciCommand *bound = editor->standardCommands()->boundTo(key)) {
                    if (bound->key() == key)
                        bound->setKey(0);
                    else
                        bound->setAlternateKey(0);
                }
            }
        }
    }

    connect(&m_worker, &StatementWorker::logLines, this, [this](const QStringList &lines) {
        if (m_scriptRuns)
            log(lines);
    });
    connect(&m_worker, &StatementWorker::finished, this, [this](const StatementWorker::Outcome &outcome) {
        if (std::exchange(m_startedDdl, false) && outcome.ok)
            readCatalogue();
    });
}

QAction *ScriptActions::addAction(const char *name, const QString &text, const QKeySequence &key,
                                  const QString &tip, void (ScriptActions::*handler)())
{
    auto *a = new QAction(text, &m_window);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(tip);
    a->setStatusTip(tip);
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, handler] {
        try {
            (this->*handler)();
        } catch (...) {
            m_window.ZobrazitChybu(currentErrorMessage());
        }
    });
    m_window.addAction(a);
    return a;
}

int ScriptActions::currentTab() const
{
    const int i = m_parts.tabs->currentIndex();
    return i >= 0 && i < m_parts.editors.size() ? i : 0;
}

void ScriptActions::updateState(bool connected, bool running)
{
    for (QAction *a : m_whenIdle)
        a->setEnabled(connected && !running);
    for (QAction *a : m_whenConnected)
        a->setEnabled(connected);
    if (!connected) {
        m_catalogueRead = false;
        m_completer->setCatalog(CompletionCatalog());
    } else if (!running && (!m_catalogueRead || m_catalogueDatabase != m_connection.databaseName())) {
        readCatalogue();
    }
}

void ScriptActions::readCatalogue()
{
    if (!m_connection.isOpen() || m_window.prikazBezi()) {
        m_catalogueRead = false; // read once the statement has ended
        return;
    }
    m_catalogueRead = true;
    m_catalogueDatabase = m_connection.databaseName();
    try {
        m_completer->setCatalog(CompletionCatalog::read(m_connection));
    } catch (...) {
        m_completer->setCatalog(CompletionCatalog());
        log({QStringLiteral("-- Názvy z databáze pro doplňování nelze načíst: ") + currentErrorMessage()});
    }
}

void ScriptActions::log(const QStringList &lines)
{
    for (const QString &line : lines)
        m_parts.log->appendLine(line);
}

void ScriptActions::showError(const QString &text)
{
    ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Chyba"), text, QString(), &m_window);
}

void ScriptActions::remember(const QString &sql)
{
    try {
        m_history.append(m_connection.databaseName(), sql, QDateTime::currentDateTime());
    } catch (...) {
        // Running goes on; the user hears of it once, in the log.
        if (!m_historyFailed)
            log({QStringLiteral("-- ") + currentErrorMessage()});
        m_historyFailed = true;
    }
}

void ScriptActions::statementStarted(const QString &sql, bool ddl)
{
    m_startedDdl = ddl;
    remember(sql);
}

bool ScriptActions::saveBeforeClosing()
{
    return m_files->saveModified();
}

bool ScriptActions::closeFiles()
{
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
    if (m_window.prikazBezi())
        return;
    const int tab = currentTab();
    SqlEditor *editor = m_parts.editors.at(tab);
    const QString whole = editor->text();
    const QByteArray bytes = whole.toUtf8();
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
    if (refuseTextEndingEarly(m_prompts, &m_window, script,
                              to > from ? editorPosition(editor, from) : SqlText::Position{}))
        return;
    auto run = std::make_shared<Run>();
    run->tab = tab;
    run->statements = ScriptSplitter::split(script, origin);
    if (run->statements.isEmpty()) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Není zadán SQL dotaz."), &m_window);
        return;
    }
    remember(toCrLf(script));
    m_startedDdl = false;
    m_scriptRuns = true;
    log({QString(), timeStamp(QDateTime::currentDateTime()) +
                        QStringLiteral(" ***  Zahájeno zpracování skriptu, příkazů: %1  ***")
                            .arg(run->statements.size())});

    Connection *connection = &m_connection;
    const bool measure = m_parts.measure && m_parts.measure->isChecked();
    // INPUT names are taken from the folder of the tab's file.
    ScriptSource::Options reading;
    if (!m_files->filePath(tab).isEmpty())
        reading.folder = QFileInfo(m_files->filePath(tab)).absolutePath();
    m_window.spustitUlohu(
        [connection, run, measure, script, origin, reading](WorkerChannel &channel) {
            // The files INPUT names are read through once before anything runs.
            ScriptSource source(script, origin, reading);
            try {
                source.check();
            } catch (const ScriptTextError &e) {
                throw Error(e.message() + QStringLiteral("\r\nNic se nespustilo."));
            }
            QStringList notes;
            for (const QString &note : source.notes())
                notes << QStringLiteral("-- ") + note;
            if (!notes.isEmpty())
                channel.log(notes);
            CountingChannel counting(channel, run->resultsBegun);
            ScriptRunner runner(*connection);
            runner.setMeasure(measure);
            QDateTime started;
            runner.setStartedListener(
                [&](const ScriptRunner::Report &) { started = QDateTime::currentDateTime(); });
            runner.setFinishedListener([&](const ScriptRunner::Report &r) {
                ++run->statementsRun;
                if (r.result.returnedRows)
                    ++run->resultsEnded;
                if (r.statement->kind == ScriptStatement::Kind::Ddl)
                    run->ddl = true;
                channel.log(statementLog(r, started));
            });
            try {
                runner.run(source, counting);
            } catch (const ScriptError &e) {
                run->error = e;
                throw;
            }
        },
        [this, run](const StatementWorker::Outcome &outcome) { scriptFinished(*run, outcome); });
}

void ScriptActions::scriptFinished(const Run &run, const StatementWorker::Outcome &outcome)
{
    m_scriptRuns = false;
    // The window shows itself idle before any box is shown.
    m_window.NastavitStavOvladani();
    const QString undone = QStringLiteral("změny od posledního potvrzení byly vráceny zpět");
    // A result cut short by the error or the stop is not shown half.
    if (!outcome.ok && run.resultsBegun > run.resultsEnded)
        m_result.close();
    if (outcome.ok) {
        log({QStringLiteral("-- ***  Skript dokončen, příkazů: %1, celkový čas: %2 ms  ***")
                 .arg(run.statementsRun)
                 .arg(outcome.elapsedMs)});
    } else if (run.error && (run.error->cancelled() || outcome.stopped)) {
        log({QStringLiteral("-- ***  Zastaveno uživatelem u příkazu %1 (%2) po %3 ms, %4  ***")
                 .arg(run.error->statement())
                 .arg(placeOf(*run.error))
                 .arg(outcome.elapsedMs)
                 .arg(undone)});
    } else if (run.error && run.error->statement() > 0) {
        const ScriptError &e = *run.error;
        log({QStringLiteral("-- ***  Skript ukončen chybou v příkazu %1 (%2), %3  ***")
                 .arg(e.statement())
                 .arg(placeOf(e))
                 .arg(undone)});
        if (e.file().isEmpty() && e.start() >= 0)
            placeCaret(run.tab, e.start());
        showError(QString(e.message()).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    } else if (run.error) {
        log({QStringLiteral("-- ***  Skript ukončen chybou při potvrzení transakce, %1  ***").arg(undone)});
        showError(QStringLiteral("Chyba při potvrzení transakce na konci skriptu:\r\n") +
                  run.error->detail());
    } else {
        // The script (or a file it includes) could not be read through: none of it ran.
        log({QStringLiteral("-- ***  Skript nelze přečíst, nic se nespustilo  ***")});
        showError(QStringLiteral("Chyba: ") + outcome.error);
    }
    if (m_result.recordCount() > 0)
        m_result.last();
    // DDL committed before an error stays, so the names and the objects are read again either way.
    if (run.ddl) {
        readCatalogue();
        m_window.metadataChanged();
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
    if (m_window.prikazBezi())
        return;
    SqlEditor *editor = m_parts.editors.at(currentTab());
    const QString text = editor->text();
    const int caret = offsetOf(text.toUtf8(), editor->SendScintilla(SqlEditor::SCI_GETCURRENTPOS));
    const std::optional<ScriptStatement> s = ScriptSplitter::statementAt(text, caret);
    if (!s) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Není zadán SQL dotaz."), &m_window);
        return;
    }
    using Kind = ScriptStatement::Kind;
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
    if (refuseTextEndingEarly(m_prompts, &m_window, s->text,
                              SqlText::advance({}, QStringView(text).left(s->start))))
        return;
    m_window.spustitPrikaz(toCrLf(s->text));
}

void ScriptActions::showHistory()
{
    QList<StatementHistory::Entry> entries;
    try {
        entries = m_history.entries();
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    StatementHistoryDialog dialog(entries, m_connection.isOpen() ? m_connection.databaseName() : QString(),
                                  &m_window);
    if (m_prompts.execDialog(dialog) != Prompts::Ok || dialog.chosenSql().isEmpty())
        return;
    // The statement takes the place of the selection, or gets lines of its own: the caret's line
    // when it is empty, else a new line after it. It stays selected, so F9 runs just it.
    SqlEditor *editor = m_parts.editors.at(currentTab());
    QString text = toCrLf(dialog.chosenSql());
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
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
        if (at > editor->SendScintilla(SqlEditor::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)))
            before = "\r\n";
    }
    const QByteArray bytes = before + text.toUtf8();
    editor->SendScintilla(SqlEditor::SCI_INSERTTEXT, static_cast<unsigned long>(at), bytes.constData());
    editor->SendScintilla(SqlEditor::SCI_SETSEL, static_cast<unsigned long>(at + long(before.size())),
                          at + long(bytes.size()));
    editor->endUndoAction();
    editor->setFocus();
}

void ScriptActions::completeHere()
{
    SqlEditor *editor = m_parts.editors.at(currentTab());
    editor->setFocus();
    m_completer->complete(editor, true);
}
