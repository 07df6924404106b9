#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "database/ServerLogin.h"

class DatabaseError;
class PasswordStore;
class Prompts;
class QWidget;

// The user's decision for one attachment to a server.
struct ServerChoice
{
    ServerLogin login;
    bool rememberPassword = false;
    bool passwordFromStore = false;
};

// The steps around attaching to a server that are not the attachment itself: the dialog, the
// password of a history entry (stored or asked for), and afterwards remembering the login in the
// settings file and the password in the keychain. The window attaches between ask and
// succeeded/failed. Every prompt goes through Prompts.
class ServerLoginFlow
{
public:
    // settingsPath: the settings file; defaultUser: the user of section "Pripojeni".
    ServerLoginFlow(Prompts &prompts, PasswordStore &store, const QString &settingsPath,
                    const QString &defaultUser);

    // "Připojit k serveru…", offering the logins kept in the settings file and filled with the last
    // one, or with again (the attempt that failed, to be corrected); nullopt when cancelled. A
    // kept login given without a password takes the one the keychain holds.
    std::optional<ServerChoice> askNew(QWidget *parent,
                                       const std::optional<ServerChoice> &again = std::nullopt);
    // A server entry of the history: its last login with the stored password, or the password asked
    // for; nullopt when cancelled.
    std::optional<ServerChoice> askForHistory(const DatabaseAddress &address, QWidget *parent);

    // After a successful attachment: remembers the login without its password and stores the
    // password (or forgets a stored one when the user did not want it kept). Returns what could not
    // be done, for the user; empty when all went well.
    QStringList succeeded(const ServerChoice &choice);
    // After a failed attachment: a stored password the server refused is forgotten, so the next
    // attempt asks for it. Returns why it could not be forgotten, for the user; empty otherwise.
    QString failed(const ServerChoice &choice, const DatabaseError &error);

private:
    ServerLogin lastLogin(const DatabaseAddress &address) const;
    QList<ServerLogin> savedLogins() const;

    Prompts &m_prompts;
    PasswordStore &m_store;
    QString m_settingsPath;
    QString m_defaultUser;
};
