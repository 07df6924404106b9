#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Connection;
class PasswordStore;
class Prompts;
class QAction;
class QMenu;
class QWidget;
class ServerAttach;
class ServerLoginFlow;
struct ServerChoice;

// "Připojit k serveru…" and the server entries of the history and the command line in the main
// window: the login asked for through ServerLoginFlow, the window's connection attached, a Czech
// message for each way that fails (the window left as it was), and a successful attachment handed
// to the window's own steps under its "host/port:path". The password lives only in the login while
// attaching and in the system's keychain.
class ServerConnections : public QObject
{
    Q_OBJECT

public:
    // attached: the window's steps after an attachment, given the name to show, log and remember.
    ServerConnections(Connection &connection, Prompts &prompts, const QString &settingsPath,
                      const QString &defaultUser, QWidget *window,
                      std::function<void(const QString &)> attached);
    ~ServerConnections() override;

    // "Připojit k serveru…" (Ctrl+Shift+N).
    QAction *action() const { return m_action; }
    // The attaching beside the window, with its waiting window.
    ServerAttach &attacher() const { return *m_attach; }
    // Puts the action into the menu right after the other one, and keeps it enabled exactly when that
    // one is.
    void addToMenu(QMenu *menu, QAction *after);

    // The dialog, then the attachment; nothing happens when it is cancelled. After a failure or a
    // stop the dialog comes back with what was typed, so one thing can be corrected.
    void connectNew();
    // A history entry or a name on the command line: for a server address, the stored password or
    // the one asked for, then the attachment; returns false for a local file, which the caller opens.
    bool openAddress(const QString &text);

private:
    enum class Outcome { Attached, Failed, Stopped, StoredPasswordRefused };
    // retryStored: a stored password the server refuses is reported as StoredPasswordRefused, with
    // no message, for the caller to ask for it.
    Outcome attach(const ServerChoice &choice, bool retryStored);
    void showError(const QString &message);

    Connection &m_connection;
    Prompts &m_prompts;
    QWidget *m_window;
    std::function<void(const QString &)> m_attached;
    std::unique_ptr<PasswordStore> m_store;
    std::unique_ptr<ServerLoginFlow> m_flow;
    ServerAttach *m_attach;
    QAction *m_action;
};
