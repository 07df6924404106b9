/*
 * Asks for a new server user, or a new password for one; the Purpose decides the title, the OK
 * text, which rows are shown and whether a name is required. Both password fields come from
 * secret(): they are masked, with no input method and no context menu, and the destructor clears
 * them. accept() reports any problem in the red label and keeps the dialog open. The getters trim
 * the name fields but not the password.
 */
#include "admin/ui/UserDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds a masked password edit with the given object name and accessible name.
QLineEdit *secret(QWidget *parent, const char *name, const QString &accessible)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(accessible);
    e->setEchoMode(QLineEdit::Password);
    // Neither the clipboard nor an input method gets to keep the text.
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    return e;
}
} // namespace

UserDialog::UserDialog(Purpose purpose, const QString &user, QWidget *parent)
    : QDialog(parent), m_purpose(purpose), m_name(new QLineEdit(this)), m_first(new QLineEdit(this)),
      m_last(new QLineEdit(this)), m_password(secret(this, "Heslo", QStringLiteral("Heslo"))),
      m_confirmation(secret(this, "HesloZnovu", QStringLiteral("Heslo znovu"))), m_problem(new QLabel(this))
{
    setObjectName(purpose == Purpose::NewUser ? QStringLiteral("NovyUzivatel")
                                              : QStringLiteral("ZmenaHesla"));
    setWindowTitle(purpose == Purpose::NewUser ? QStringLiteral("Nový uživatel")
                                               : QStringLiteral("Změnit heslo uživatele %1").arg(user));
    m_name->setObjectName(QStringLiteral("JmenoUzivatele"));
    m_name->setAccessibleName(QStringLiteral("Jméno uživatele"));
    // The name field takes at most 33 characters.
    m_name->setMaxLength(33);
    // For NewPassword the field is hidden but keeps the user, so userName() still returns it.
    m_name->setText(user);
    m_first->setObjectName(QStringLiteral("Jmeno"));
    m_first->setAccessibleName(QStringLiteral("Křestní jméno"));
    m_last->setObjectName(QStringLiteral("Prijmeni"));
    m_last->setAccessibleName(QStringLiteral("Příjmení"));
    m_problem->setObjectName(QStringLiteral("ProblemUzivatele"));
    m_problem->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_problem->setWordWrap(true);
    auto *form = new QFormLayout;
    if (purpose == Purpose::NewUser) {
        form->addRow(QStringLiteral("Uživatel:"), m_name);
        form->addRow(QStringLiteral("Křestní jméno:"), m_first);
        form->addRow(QStringLiteral("Příjmení:"), m_last);
    } else {
        // The hidden edits still exist, so their getters work for either purpose.
        m_name->hide();
        m_first->hide();
        m_last->hide();
    }
    form->addRow(QStringLiteral("Heslo:"), m_password);
    form->addRow(QStringLiteral("Heslo znovu:"), m_confirmation);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(purpose == Purpose::NewUser ? QStringLiteral("Vytvořit") : QStringLiteral("Změnit"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Storno"));
    connect(buttons, &QDialogButtonBox::accepted, this, &UserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &UserDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

UserDialog::~UserDialog()
{
    // This body runs before the base destructor deletes the child edits, so the texts are cleared
    // while the edits still exist.
    m_password->clear();
    m_confirmation->clear();
}

QString UserDialog::userName() const
{
    return m_name->text().trimmed();
}

QString UserDialog::firstName() const
{
    return m_first->text().trimmed();
}

QString UserDialog::lastName() const
{
    return m_last->text().trimmed();
}

QString UserDialog::password() const
{
    // The password is not trimmed, so leading and trailing spaces are part of it.
    return m_password->text();
}

void UserDialog::accept()
{
    // A name is required only for NewUser. For NewPassword, the name is the one given to the
    // constructor.
    if (m_purpose == Purpose::NewUser && userName().isEmpty()) {
        m_problem->setText(QStringLiteral("Zadejte jméno uživatele."));
        return;
    }
    if (m_password->text().isEmpty()) {
        m_problem->setText(QStringLiteral("Zadejte heslo."));
        return;
    }
    // Only the confirmation is cleared, so the user retypes it against the password that is kept.
    if (m_password->text() != m_confirmation->text()) {
        m_problem->setText(QStringLiteral("Hesla se neshodují."));
        m_confirmation->clear();
        return;
    }
    // Reached only with every check passed. A problem text from an earlier attempt stays in the
    // label but no longer matters.
    QDialog::accept();
}
