/*
 * Wraps one server attachment in the steps before and after it. askNew() and askForHistory() build
 * a ServerChoice from the dialogs, the settings history and the keychain. After the attempt the
 * caller passes that choice to succeeded() or failed(), which update the history and the keychain.
 * The passwordFromStore flag, set only when the keychain supplied the password, decides what those
 * two methods do with it.
 */
#include "connect/ui/ServerLoginFlow.h"

#include <QDialog>

#include "database/ConnectError.h"
#include "database/DatabaseError.h"
#include "connect/ui/PasswordDialog.h"
#include "connect/ui/ServerDialog.h"
#include "history/ServerLogins.h"
#include "connect/PasswordStore.h"
#include "ui/Prompts.h"

ServerLoginFlow::ServerLoginFlow(Prompts &prompts, PasswordStore &store, const QString &settingsPath,
                                 const QString &defaultUser)
    : m_prompts(prompts), m_store(store), m_settingsPath(settingsPath), m_defaultUser(defaultUser)
{
}

// The kept login for the address, or one with just the address and the default user when none is
// found or the history cannot be read.
ServerLogin ServerLoginFlow::lastLogin(const DatabaseAddress &address) const
{
    std::optional<ServerLogin> found;
    try {
        // A fresh ServerLogins per call, so every lookup reads the settings file as it is now.
        found = ServerLogins(m_settingsPath).find(address);
    } catch (const std::exception &) {
        // An unreadable settings file was reported when the history was read.
    }
    if (found)
        return *found;
    ServerLogin login;
    login.address = address;
    login.user = m_defaultUser;
    return login;
}

QList<ServerLogin> ServerLoginFlow::savedLogins() const
{
    try {
        return ServerLogins(m_settingsPath).all();
    } catch (const std::exception &) {
        // An unreadable settings file was reported when the history was read.
        return {};
    }
}

std::optional<ServerChoice> ServerLoginFlow::askNew(QWidget *parent, const std::optional<ServerChoice> &again)
{
    ServerDialog dialog(m_prompts, parent);
    const QList<ServerLogin> saved = savedLogins();
    dialog.setSavedLogins(saved);
    ServerLogin start;
    // A failed attempt takes priority over the history, so the user corrects what was just tried.
    if (again) {
        start = again->login;
        // A stored password stays where it is: the field shows only what the user typed.
        if (again->passwordFromStore)
            start.password.clear();
    } else if (!saved.isEmpty()) {
        start = saved.first();
    }
    if (start.user.isEmpty())
        start.user = m_defaultUser;
    dialog.setLogin(start);
    dialog.setPasswordStorage(m_store.isAvailable(), m_store.unavailableReason());
    // Only a retried choice restores the remember box; otherwise it keeps the dialog's default.
    if (again)
        dialog.setRememberPassword(again->rememberPassword);
    if (m_prompts.execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    ServerChoice choice;
    choice.login = dialog.login();
    choice.rememberPassword = dialog.rememberPassword();
    // An empty password with a keychain present is looked up under the address and user as
    // entered. If one is found it is used, marked as from the store, and counted as remembered, so
    // succeeded() does not write it back.
    if (choice.login.password.isEmpty() && m_store.isAvailable()) {
        if (const std::optional<QString> stored = m_store.read(choice.login.address, choice.login.user)) {
            choice.login.password = *stored;
            choice.passwordFromStore = true;
            choice.rememberPassword = true;
        }
    }
    return choice;
}

std::optional<ServerChoice> ServerLoginFlow::askForHistory(const DatabaseAddress &address, QWidget *parent)
{
    ServerChoice choice;
    choice.login = lastLogin(address);
    // A stored password skips the prompt entirely; only without one is the user asked.
    if (m_store.isAvailable()) {
        if (const std::optional<QString> stored = m_store.read(address, choice.login.user)) {
            choice.login.password = *stored;
            choice.passwordFromStore = true;
            choice.rememberPassword = true;
            return choice;
        }
    }
    PasswordDialog dialog(parent);
    dialog.setPrompt(choice.login.user, address.serverName());
    dialog.setPasswordStorage(m_store.isAvailable(), m_store.unavailableReason());
    if (m_prompts.execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    choice.login.password = dialog.password();
    choice.rememberPassword = dialog.rememberPassword();
    return choice;
}

QStringList ServerLoginFlow::succeeded(const ServerChoice &choice)
{
    QStringList problems;
    try {
        ServerLogins(m_settingsPath).remember(choice.login);
    } catch (const std::exception &) {
        problems << currentErrorMessage();
    }
    // Without a keychain only the history is updated, so a stored password is neither written nor
    // removed.
    if (!m_store.isAvailable())
        return problems;
    const ServerLogin &l = choice.login;
    // Three cases: a remembered password that was typed is stored; a password that is not to be
    // remembered is removed; a remembered one that came from the store is left as it is.
    if (choice.rememberPassword && !choice.passwordFromStore) {
        if (!m_store.store(l.address, l.user, l.password))
            problems << m_store.lastError();
    } else if (!choice.rememberPassword) {
        if (!m_store.remove(l.address, l.user))
            problems << m_store.lastError();
    }
    return problems;
}

QString ServerLoginFlow::failed(const ServerChoice &choice, const DatabaseError &error)
{
    // Only a stored password that the server refused as a login is removed; other failures, or a
    // password typed by hand, keep the keychain unchanged. The result is empty both on success and
    // when nothing had to be done.
    if (choice.passwordFromStore && connectFailure(error) == ConnectFailure::LoginRefused &&
        !m_store.remove(choice.login.address, choice.login.user))
        return m_store.lastError();
    return QString();
}
