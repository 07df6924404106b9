#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include "workbench/StatementSession.h"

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
class QWidget;

// The script commands of the main window, each an action of its own in the window's menus:
// running the whole script or the statement under the caret, opening and saving script files in
// the SQL tabs, completing names, and recalling statements run before. The window lends its
// widgets and its statement session, which runs the statements; this listens to how they end.
class ScriptActions : public QObject
{
    Q_OBJECT

public:
    // What the window lends.
    struct Parts
    {
        QTabWidget *tabs = nullptr;
        QList<SqlEditor *> editors; // one per page of tabs
        QMenu *fileMenu = nullptr;
        QAction *fileMenuEnd = nullptr; // the file commands go before it
        QMenu *toolsMenu = nullptr;
        QAction *runAction = nullptr;  // the run commands go after it
        QAction *listAction = nullptr; // completion and the history after it
        QBoxLayout *toolbar = nullptr;
        QToolButton *runButton = nullptr; // "Spustit skript" goes after it
    };

    ScriptActions(QWidget &window, Prompts &prompts, Connection &connection, StatementSession &session,
                  const Parts &parts);

    // Enables the commands as the window's state allows; forgets the names to complete once the
    // window is disconnected.
    void updateState(bool connected, bool running);
    // Before the window closes: asks whether to save each changed script file (with untitled, the
    // text of each tab without a file too); false keeps the window open (cancelled, a save failed).
    bool saveBeforeClosing(bool untitled);
    // Before the editors are emptied: asks as saveBeforeClosing() does, then no tab holds a file.
    bool closeFiles();

    ScriptTabs &files() { return *m_files; }
    SqlCompleter &completer() { return *m_completer; }
    StatementHistory &history() { return *m_session.history(); }

    // The commands.
    void openFile();
    void saveFile();
    void saveFileAs();
    void runScript();
    void runStatementAtCaret();
    void showHistory();
    void completeHere();

private:
    QAction *addAction(const char *name, const QString &text, const QKeySequence &key, const QString &tip,
                       void (ScriptActions::*handler)());
    int currentTab() const;
    void scriptFinished(const StatementSession::Result &result);
    void placeCaret(int tab, int offset);
    void showError(const QString &text);

    QWidget &m_window;
    Prompts &m_prompts;
    Connection &m_connection;
    StatementSession &m_session;
    Parts m_parts;
    ScriptTabs *m_files;
    SqlCompleter *m_completer;
    QList<QAction *> m_whenIdle;       // connected and nothing running
    QList<QAction *> m_whenNotRunning; // nothing running, with or without a database
    QList<QAction *> m_always;         // whenever the window is up
    // The script that runs: its tab and statements, for the caret after an error.
    int m_scriptTab = -1;
};
