#pragma once

#include <QDialog>
#include <QList>

#include "database/ServerLogin.h"

class Prompts;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// "Připojit k serveru…": the logins used before to pick from, then server, port, database path or
// alias, user, password, role, character set, time limit, wire compression and whether to remember
// the password. Returns the decision; the caller connects. A field the engine could not take is
// reported through Prompts and the dialog stays.
class ServerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ServerDialog(Prompts &prompts, QWidget *parent = nullptr);

    // Fills every field; a local address leaves server and database empty.
    void setLogin(const ServerLogin &login);
    // The logins kept from earlier attachments, newest first; choosing one fills the fields with it
    // (the password left empty).
    void setSavedLogins(const QList<ServerLogin> &logins);
    // The login of the fields; valid after the dialog was accepted.
    ServerLogin login() const { return m_login; }

    // Without a usable keychain "Zapamatovat heslo" is off and disabled, the reason its tooltip.
    void setPasswordStorage(bool available, const QString &reason);
    void setRememberPassword(bool on);
    bool rememberPassword() const;

    void accept() override;

private:
    Prompts &m_prompts;
    ServerLogin m_login;
    QList<ServerLogin> m_saved;
    QComboBox *m_savedCombo;
    QLineEdit *m_server;
    QSpinBox *m_port;
    QLineEdit *m_database;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_role;
    QComboBox *m_charSet;
    QSpinBox *m_timeout;
    QCheckBox *m_compression;
    QCheckBox *m_remember;
};
