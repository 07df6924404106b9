#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include "workbench/StatementHistory.h"
#include "workbench/StatementWorker.h"

class Connection;
class Prompts;
class QAction;
class QBoxLayout;
class QMenu;
class QTabWidget;
class QToolButton;
class Query;
class ScriptTabs;
class SqlCompleter;
class SqlEditor;
class THlavni;

// The script commands of the main window, each an action of its own in the window's menus:
// running the whole script or the statement under the caret, opening and saving script files in
// the SQL tabs, completing names, and recalling statements run before. The window lends its
// widgets and its statement worker; a script runs as one job of the worker.
class ScriptActions : public QObject
{
    Q_OBJECT

public:
    // What the window lends.
    struct Parts
    {
        QTabWidget *tabs = nullptr;
        QList<SqlEditor *> editors; // one per page of tabs
        SqlEditor *log = nullptr;
        QMenu *fileMenu = nullptr;
        QAction *fileMenuEnd = nullptr; // the file commands go before it
        QMenu *toolsMenu = nullptr;
        QAction *runAction = nullptr;  // the run commands go after it
        QAction *listAction = nullptr; // completion and the history after it
        QBoxLayout *toolbar = nullptr;
        QToolButton *runButton = nullptr; // "Spustit skript" goes after it
        QAction *measure = nullptr;       // whether plans and counters go to the log
    };

    // folder: the folder of the settings file, where the statement history is kept when it can be.
    ScriptActions(THlavni &window, Prompts &prompts, Connection &connection, Query &result,
                  StatementWorker &worker, const Parts &parts, const QString &folder);

    // Enables the commands as the window's state allows; reads the names to complete once the
    // window is connected and nothing runs.
    void updateState(bool connected, bool running);
    // F9 or the caret command starts sql: kept in the statement history; once it ends, a DDL
    // statement makes the names to complete be read again.
    void statementStarted(const QString &sql, bool ddl);
    // Before the window closes: asks whether to save each changed script file; false keeps the
    // window open (a save failed).
    bool saveBeforeClosing();
    // Before the editors are emptied: asks as saveBeforeClosing() does, then no tab holds a file.
    bool closeFiles();

    ScriptTabs &files() { return *m_files; }
    SqlCompleter &completer() { return *m_completer; }
    StatementHistory &history() { return m_history; }

    // The commands.
    void openFile();
    void saveFile();
    void saveFileAs();
    void runScript();
    void runStatementAtCaret();
    void showHistory();
    void completeHere();

private:
    struct Run;
    QAction *addAction(const char *name, const QString &text, const QKeySequence &key, const QString &tip,
                       void (ScriptActions::*handler)());
    int currentTab() const;
    void remember(const QString &sql);
    void readCatalogue();
    void scriptFinished(const Run &run, const StatementWorker::Outcome &outcome);
    void placeCaret(int tab, int offset);
    void log(const QStringList &lines);
    void showError(const QString &text);

    THlavni &m_window;
    Prompts &m_prompts;
    Connection &m_connection;
    Query &m_result;
    StatementWorker &m_worker;
    Parts m_parts;
    ScriptTabs *m_files;
    SqlCompleter *m_completer;
    StatementHistory m_history;
    bool m_historyFailed = false;     // the failure to keep a statement was reported once
    QList<QAction *> m_whenIdle;      // connected and nothing running
    QList<QAction *> m_whenConnected; // connected
    bool m_catalogueRead = false;
    QString m_catalogueDatabase;
    bool m_startedDdl = false; // F9 or the caret command runs DDL
    bool m_scriptRuns = false;
};
