/*
 * Lists the server's users and manages them over one Connection. Each user gets one read-only row:
 * name, full name, active, administrator, and roles in this database. The combo lists the roles.
 * reload() fetches users and roles through UserAdmin, rebuilds the table and restores the
 * selection. Each action takes the selected user and runs its UserAdmin call inside attempt(),
 * which shows the wait cursor and turns any exception into a warning. Most actions reload on
 * success. The buttons that need a user are enabled only while a row is selected.
 */
#include "admin/ui/UsersDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "admin/ui/UserDialog.h"
#include "database/Connection.h"
#include "database/Error.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"
#include "ui/Zpravy.h"

namespace {
const QString kTitle = QStringLiteral("Uživatelé a role");

// Makes a push button with an object name and a tooltip.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    return b;
}
} // namespace

UsersDialog::UsersDialog(Connection &connection, Prompts &prompts, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_prompts(prompts), m_users(new QTableWidget(0, 5, this)),
      m_roles(new QComboBox(this))
{
    setObjectName(QStringLiteral("UzivateleARole"));
    setWindowTitle(kTitle);
    resize(720, 420);
    m_users->setObjectName(QStringLiteral("Uzivatele"));
    m_users->setAccessibleName(QStringLiteral("Uživatelé serveru"));
    m_users->setHorizontalHeaderLabels({QStringLiteral("Uživatel"), QStringLiteral("Jméno"),
                                        QStringLiteral("Aktivní"), QStringLiteral("Správce"),
                                        QStringLiteral("Role v této databázi")});
    m_users->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_users->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_users->setSelectionMode(QAbstractItemView::SingleSelection);
    m_users->verticalHeader()->hide();
    m_users->horizontalHeader()->setStretchLastSection(true);
    m_roles->setObjectName(QStringLiteral("Role"));
    m_roles->setAccessibleName(QStringLiteral("Role"));

    QPushButton *add =
        button(this, "Tl_NovyUzivatel", QStringLiteral("Nový…"), QStringLiteral("Vytvořit uživatele"));
    QPushButton *password = button(this, "Tl_ZmenitHeslo", QStringLiteral("Změnit heslo…"),
                                   QStringLiteral("Změnit heslo vybraného uživatele"));
    QPushButton *drop = button(this, "Tl_SmazatUzivatele", QStringLiteral("Smazat…"),
                               QStringLiteral("Smazat vybraného uživatele"));
    QPushButton *grant = button(this, "Tl_PridelitRoli", QStringLiteral("Přidělit roli"),
                                QStringLiteral("Přidělit vybranému uživateli zvolenou roli"));
    QPushButton *revoke = button(this, "Tl_OdebratRoli", QStringLiteral("Odebrat roli"),
                                 QStringLiteral("Odebrat vybranému uživateli zvolenou roli"));
    // updateButtons enables or disables these four together, following the selection.
    m_userButtons = {password, drop, grant, revoke};
    connect(add, &QPushButton::clicked, this, &UsersDialog::addUser);
    connect(password, &QPushButton::clicked, this, &UsersDialog::changePassword);
    connect(drop, &QPushButton::clicked, this, &UsersDialog::dropUser);
    connect(grant, &QPushButton::clicked, this, &UsersDialog::grantRole);
    connect(revoke, &QPushButton::clicked, this, &UsersDialog::revokeRole);
    connect(m_users, &QTableWidget::itemSelectionChanged, this, &UsersDialog::updateButtons);

    auto *userRow = new QHBoxLayout;
    userRow->addWidget(add);
    userRow->addWidget(password);
    userRow->addWidget(drop);
    userRow->addStretch();
    auto *roleRow = new QHBoxLayout;
    roleRow->addWidget(new QLabel(QStringLiteral("Role:"), this));
    roleRow->addWidget(m_roles, 1);
    roleRow->addWidget(grant);
    roleRow->addWidget(revoke);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zavřít"));
    // The Close button has the reject role, so it emits rejected and closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_users, 1);
    layout->addLayout(userRow);
    layout->addLayout(roleRow);
    layout->addWidget(buttons);
    // Fills the table before the dialog is shown. If fetching fails, a warning appears and the
    // table stays empty.
    reload();
}

// Returns true only when the action ran without throwing, so callers skip their reload or message
// on failure. The WaitCursor lives inside the try block, so unwinding ends it before the warning
// is shown. catch (...) turns every exception into that warning.
bool UsersDialog::attempt(const std::function<void()> &action)
{
    try {
        const WaitCursor wait;
        action();
        return true;
    } catch (...) {
        ZobrazitVarovani(m_prompts, kTitle, QStringLiteral("Chyba"), currentErrorMessage(), QString(), this);
        return false;
    }
}

void UsersDialog::reload()
{
    // The name is saved first because the rebuild below replaces every item and loses the
    // selection.
    const QString selected = selectedUser();
    // If the fetch throws, m_list keeps its previous contents, and the table below is rebuilt from
    // them.
    attempt([&] {
        m_list = UserAdmin::users(m_connection);
        // The role is remembered by text. setCurrentText picks it again only if it is still in the
        // new list.
        const QString role = m_roles->currentText();
        m_roles->clear();
        m_roles->addItems(UserAdmin::roles(m_connection));
        if (!role.isEmpty())
            m_roles->setCurrentText(role);
    });
    m_users->setRowCount(m_list.size());
    for (int r = 0; r < m_list.size(); ++r) {
        const UserAdmin::User &u = m_list[r];
        // Empty name parts leave double spaces, which simplified() removes. For example, "Jan", ""
        // and "Novák" become "Jan  Novák" and then "Jan Novák".
        const QString full =
            QStringList({u.firstName, u.middleName, u.lastName}).join(QLatin1Char(' ')).simplified();
        const QStringList texts = {u.name, full, u.active ? QStringLiteral("ano") : QStringLiteral("ne"),
                                   u.admin ? QStringLiteral("ano") : QStringLiteral("ne"),
                                   u.roles.join(QStringLiteral(", "))};
        for (int c = 0; c < texts.size(); ++c)
            m_users->setItem(r, c, new QTableWidgetItem(texts[c]));
    }
    // Resizing to contents is followed by stretching the last column again, so the roles column
    // fills the rest of the width.
    m_users->resizeColumnsToContents();
    m_users->horizontalHeader()->setStretchLastSection(true);
    // If the saved user is gone, for example after a drop, nothing is selected and updateButtons
    // disables the user buttons.
    selectUser(selected);
    updateButtons();
}

bool UsersDialog::selectUser(const QString &name)
{
    // Every row has an item in column 0, because reload fills all five columns of each row.
    for (int r = 0; r < m_users->rowCount(); ++r)
        if (m_users->item(r, 0)->text() == name) {
            m_users->selectRow(r);
            return true;
        }
    return false;
}

QString UsersDialog::selectedUser() const
{
    const QList<QTableWidgetItem *> items = m_users->selectedItems();
    // Rows are selected whole and one at a time, so the first selected item gives the row, and
    // column 0 gives the name.
    return items.isEmpty() ? QString() : m_users->item(items.first()->row(), 0)->text();
}

void UsersDialog::updateButtons()
{
    const bool selected = !selectedUser().isEmpty();
    for (QPushButton *b : m_userButtons)
        b->setEnabled(selected);
}

void UsersDialog::addUser()
{
    UserDialog dialog(UserDialog::Purpose::NewUser, QString(), this);
    // UserDialog has already checked the name and passwords. A cancelled dialog changes nothing.
    if (m_prompts.execDialog(dialog) != QDialog::Accepted)
        return;
    QString stored;
    if (attempt([&] {
            // The new row is later found by UserAdmin::storedName of the typed name, not by the
            // typed text itself.
            stored = UserAdmin::storedName(dialog.userName());
            UserAdmin::createUser(m_connection, dialog.userName(), dialog.password(), dialog.firstName(),
                                  dialog.lastName());
        })) {
        // reload first restores the old selection, then selectUser moves it to the new user.
        reload();
        selectUser(stored);
    }
}

void UsersDialog::changePassword()
{
    const QString user = selectedUser();
    if (user.isEmpty())
        return;
    UserDialog dialog(UserDialog::Purpose::NewPassword, user, this);
    if (m_prompts.execDialog(dialog) != QDialog::Accepted)
        return;
    // There is no reload here, because a password does not appear in the table. Success is
    // confirmed with a message instead.
    if (attempt([&] { UserAdmin::changePassword(m_connection, user, dialog.password()); }))
        ZobrazitInformaci(m_prompts, kTitle, QStringLiteral("Heslo uživatele %1 je změněno.").arg(user),
                          this);
}

void UsersDialog::dropUser()
{
    const QString user = selectedUser();
    if (user.isEmpty())
        return;
    // Only an explicit Yes goes on to drop the user.
    if (PolozitOtazku(
            m_prompts, kTitle, QStringLiteral("Smazat uživatele"),
            QStringLiteral("Smazat uživatele %1 ze serveru?\r\nPřipojit se pod ním už nepůjde.").arg(user),
            QString(), this) != Prompts::Yes)
        return;
    if (attempt([&] { UserAdmin::dropUser(m_connection, user); }))
        reload();
}

void UsersDialog::grantRole()
{
    const QString user = selectedUser();
    const QString role = m_roles->currentText();
    // Both a selected user and a chosen role are needed. Otherwise nothing happens.
    if (user.isEmpty() || role.isEmpty())
        return;
    // The reload shows the changed roles column. It keeps the user selected and the role chosen.
    if (attempt([&] { UserAdmin::grantRole(m_connection, role, user); }))
        reload();
}

void UsersDialog::revokeRole()
{
    const QString user = selectedUser();
    const QString role = m_roles->currentText();
    if (user.isEmpty() || role.isEmpty())
        return;
    // As with granting, the reload brings the roles column up to date.
    if (attempt([&] { UserAdmin::revokeRole(m_connection, role, user); }))
        reload();
}
