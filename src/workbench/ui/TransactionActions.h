#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "workbench/StatementSession.h"

class Prompts;
class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class QWidget;
class SqlEditor;

// The window's commands for the user's transaction, kept in the session below the window: the
// mode ("Automatické potvrzování", kept in section "Volby" of the settings file), committing and
// rolling back (menu items, toolbar buttons, shortcuts), the transaction settings of each database,
// the status text of an open transaction and the question before one would end with the
// connection.
class TransactionActions : public QObject
{
    Q_OBJECT

public:
    // What the window lends.
    struct Parts
    {
        QMenu *toolsMenu = nullptr;
        QBoxLayout *toolbar = nullptr;
        QWidget *toolbarAfter = nullptr; // the buttons go after it
        QBoxLayout *statusBar = nullptr;
        QList<SqlEditor *> editors; // their own key bindings give way to the shortcuts
        QString programFolder;      // where the settings file is
    };

    TransactionActions(QWidget &window, Prompts &prompts, StatementSession &session, const Parts &parts);

    // The mode from the settings file; writable: changes are written back (not after the file could
    // not be read).
    void loadOptions(bool writable);
    // The settings kept for the database the window connected to (the name as the history has it).
    void databaseOpened(const QString &database);
    void databaseClosed();
    // Before the connection closes (disconnecting, closing the window, another database): with a
    // transaction open, asks "Potvrdit / Vrátit / Zrušit" and does it. False keeps everything as it
    // is: the user cancelled, or the commit failed (its error was shown).
    bool endBeforeLeaving();
    void updateState(bool connected, bool running);
    // The text of the status bar: empty in the automatic mode with nothing open.
    QString statusText() const;

    // The commands.
    void commit();
    void rollback();
    void editSettings();
    void setAutomatic(bool automatic);

    QAction *automaticAction() const { return m_automatic; }
    QAction *commitAction() const { return m_commit; }
    QAction *rollbackAction() const { return m_rollback; }
    QAction *settingsAction() const { return m_settings; }

    // "2 min 05 s": how long a transaction has been open.
    static QString age(qint64 seconds);

private:
    QAction *addAction(const char *name, const QString &text, const QString &tip);
    QToolButton *addButton(const char *name, QAction *action, int at);
    void refresh();
    void showError(const QString &text);
    // Ends the open transaction and waits for it; false when it is still open afterwards.
    bool endNow(bool commit);

    QWidget &m_window;
    Prompts &m_prompts;
    StatementSession &m_session;
    Parts m_parts;
    QString m_database;
    bool m_connected = false;
    bool m_running = false;
    bool m_writable = false;
    QAction *m_automatic;
    QAction *m_commit;
    QAction *m_rollback;
    QAction *m_settings;
    QToolButton *m_commitButton;
    QToolButton *m_rollbackButton;
    QLabel *m_status;
    QTimer *m_timer;
};
