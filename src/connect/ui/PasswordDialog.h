#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// Asks for the password of a user on a server, with "Zapamatovat heslo"; the text is never shown.
class PasswordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PasswordDialog(QWidget *parent = nullptr);

    // server: "host/port" as the history shows it.
    void setPrompt(const QString &user, const QString &server);
    // Without a usable keychain "Zapamatovat heslo" is off and disabled, the reason its tooltip.
    void setPasswordStorage(bool available, const QString &reason);

    QString password() const;
    bool rememberPassword() const;

private:
    QLabel *m_prompt;
    QLineEdit *m_password;
    QCheckBox *m_remember;
};
