/*
 * Asks for one password and reports it with whether to remember it. The caller sets the prompt and
 * the keychain state, runs the dialog, then reads password() and rememberPassword(). The remember
 * answer is true only while its box is enabled, so when storage is unavailable it is always false.
 */
#include "connect/ui/PasswordDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(QWidget *parent)
    : QDialog(parent), m_prompt(new QLabel(this)), m_password(new QLineEdit(this)),
      m_remember(new QCheckBox(QStringLiteral("Zapamatovat heslo"), this))
{
    setObjectName(QStringLiteral("PasswordDialog"));
    setWindowTitle(QStringLiteral("Heslo k serveru"));
    m_prompt->setObjectName(QStringLiteral("promptLabel"));
    // Plain text, so a user or server name containing markup characters is shown literally rather
    // than interpreted.
    m_prompt->setTextFormat(Qt::PlainText);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumWidth(260);
    // Screen readers name the field by its prompt.
    m_prompt->setBuddy(m_password);
    m_remember->setObjectName(QStringLiteral("rememberCheck"));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Připojit"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("connectButton"));
    // Default button, so Enter in the password field accepts the dialog.
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Zrušit"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_password);
    layout->addWidget(m_remember);
    layout->addWidget(buttons);
    m_password->setFocus();
}

void PasswordDialog::setPrompt(const QString &user, const QString &server)
{
    // The two-argument arg fills %1 and %2 in one pass, so a '%' inside the user name is not
    // substituted again; user "SYSDBA" and server "db/3050" give "Heslo uživatele SYSDBA na
    // serveru db/3050:".
    m_prompt->setText(QStringLiteral("Heslo uživatele %1 na serveru %2:").arg(user, server));
}

void PasswordDialog::setPasswordStorage(bool available, const QString &reason)
{
    m_remember->setEnabled(available);
    m_remember->setToolTip(available ? QString() : reason);
    // Unchecked as well as disabled, so a tick set earlier cannot survive into a state where it
    // could not be acted on.
    if (!available)
        m_remember->setChecked(false);
}

QString PasswordDialog::password() const
{
    return m_password->text();
}

bool PasswordDialog::rememberPassword() const
{
    return m_remember->isEnabled() && m_remember->isChecked();
}
