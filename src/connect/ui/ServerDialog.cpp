/*
 * Gathers every setting of a server login in one form and turns it into a ServerLogin only when
 * accepted. setSavedLogins() fills the combo of earlier logins; picking one copies it into the
 * fields through setLogin(). accept() validates the fields and stores the result in m_login, read
 * through login(). The remember box follows the same enabled-and-checked rule as in the password
 * prompt.
 */
#include "connect/ui/ServerDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "database/Error.h"
#include "ui/Zpravy.h"

ServerDialog::ServerDialog(Prompts &prompts, QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_savedCombo(new QComboBox(this)), m_server(new QLineEdit(this)),
      m_port(new QSpinBox(this)), m_database(new QLineEdit(this)), m_user(new QLineEdit(this)),
      m_password(new QLineEdit(this)), m_role(new QLineEdit(this)), m_charSet(new QComboBox(this)),
      m_timeout(new QSpinBox(this)), m_compression(new QCheckBox(QStringLiteral("&Komprese přenosu"), this)),
      m_remember(new QCheckBox(QStringLiteral("Zapa&matovat heslo"), this))
{
    setObjectName(QStringLiteral("ServerDialog"));
    setWindowTitle(QStringLiteral("Připojit k serveru"));
    m_savedCombo->setObjectName(QStringLiteral("savedCombo"));
    m_savedCombo->setToolTip(QStringLiteral("Připojení použitá dříve; výběr vyplní pole"));
    m_timeout->setObjectName(QStringLiteral("timeoutSpin"));
    // The timeout is given in whole seconds and limited to 1..600.
    m_timeout->setRange(1, 600);
    m_timeout->setSuffix(QStringLiteral(" s"));
    m_timeout->setToolTip(QStringLiteral("Jak dlouho čekat na odpověď serveru"));
    m_server->setObjectName(QStringLiteral("serverEdit"));
    m_server->setPlaceholderText(QStringLiteral("název nebo adresa"));
    m_port->setObjectName(QStringLiteral("portSpin"));
    m_port->setRange(1, 65535);
    // The initial port; setLogin() sets it again for every login.
    m_port->setValue(DatabaseAddress::kDefaultPort);
    m_database->setObjectName(QStringLiteral("databaseEdit"));
    m_database->setPlaceholderText(QStringLiteral("cesta na serveru nebo alias"));
    m_database->setMinimumWidth(320);
    m_user->setObjectName(QStringLiteral("userEdit"));
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_role->setObjectName(QStringLiteral("roleEdit"));
    m_role->setPlaceholderText(QStringLiteral("nepovinná"));
    m_charSet->setObjectName(QStringLiteral("charSetCombo"));
    m_charSet->addItems(ServerLogin::characterSets());
    m_compression->setObjectName(QStringLiteral("compressionCheck"));
    m_remember->setObjectName(QStringLiteral("rememberCheck"));

    auto *form = new QFormLayout;
    // Each field is named for screen readers by its caption without the access key; the character
    // set too, whose own name would otherwise be the set chosen.
    const QPair<QString, QWidget *> rows[] = {
        {QStringLiteral("U&ložená připojení:"), m_savedCombo},
        {QStringLiteral("&Server:"), m_server},
        {QStringLiteral("&Port:"), m_port},
        {QStringLiteral("&Databáze:"), m_database},
        {QStringLiteral("&Uživatel:"), m_user},
        {QStringLiteral("&Heslo:"), m_password},
        {QStringLiteral("&Role:"), m_role},
        {QStringLiteral("&Znaková sada:"), m_charSet},
        {QStringLiteral("Časový limi&t:"), m_timeout},
    };
    // Each caption also becomes the field's accessible name. "U&ložená připojení:" loses its '&'
    // to give "Uložená připojení:", and chop(1) drops the trailing colon, giving "Uložená
    // připojení".
    for (const auto &row : rows) {
        form->addRow(row.first, row.second);
        QString name = row.first;
        name.remove(QLatin1Char('&')).chop(1);
        row.second->setAccessibleName(name);
    }
    form->addRow(QString(), m_compression);
    form->addRow(QString(), m_remember);
    // activated fires only on a user's choice, not on programmatic changes. Index 0 is the
    // placeholder, so item i maps to m_saved[i - 1], and the range check keeps out the placeholder
    // and any stale index.
    connect(m_savedCombo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index > 0 && index <= m_saved.size()) {
            ServerLogin login = m_saved.at(index - 1);
            // The password of a saved login is never copied into the field.
            login.password.clear();
            setLogin(login);
        }
    });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *connectButton =
        buttons->addButton(QStringLiteral("Připo&jit"), QDialogButtonBox::AcceptRole);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    connectButton->setDefault(true);
    buttons->addButton(QStringLiteral("Zrušit"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ServerDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Starts with the "(žádná)" placeholder and a disabled combo, and with the defaults of an
    // empty ServerLogin.
    setSavedLogins({});
    setLogin(ServerLogin());
}

void ServerDialog::setSavedLogins(const QList<ServerLogin> &logins)
{
    m_saved = logins;
    m_savedCombo->clear();
    // The placeholder always occupies index 0, which is why the activation handler subtracts one.
    m_savedCombo->addItem(logins.isEmpty() ? QStringLiteral("(žádná)") : QStringLiteral("(vyberte)"));
    for (const ServerLogin &l : logins) {
        const QString text = l.address.toString() + QStringLiteral(" – ") + l.user;
        m_savedCombo->addItem(text);
        // The same text as a tooltip, so an entry cut short by the combo's width can still be read
        // whole.
        m_savedCombo->setItemData(m_savedCombo->count() - 1, text, Qt::ToolTipRole);
    }
    m_savedCombo->setEnabled(!logins.isEmpty());
}

void ServerDialog::setLogin(const ServerLogin &login)
{
    // A local address has no host or path to show: server and database stay empty and the port
    // falls back to the default.
    const bool server = login.address.isServer();
    m_server->setText(server ? login.address.host() : QString());
    m_port->setValue(server ? login.address.port() : DatabaseAddress::kDefaultPort);
    m_database->setText(server ? login.address.path() : QString());
    m_user->setText(login.user);
    m_password->setText(login.password);
    m_role->setText(login.role);
    // An empty character set selects UTF8; a name not in the list (findText gives -1) falls back
    // to the first entry.
    const int charSet = m_charSet->findText(login.charSet.isEmpty() ? QStringLiteral("UTF8") : login.charSet);
    m_charSet->setCurrentIndex(charSet < 0 ? 0 : charSet);
    m_compression->setChecked(login.wireCompression);
    // A timeout of zero or less, as in a default ServerLogin, shows kConnectTimeout instead.
    m_timeout->setValue(login.timeout > 0 ? login.timeout : ServerLogin::kConnectTimeout);
    // The first empty field gets the cursor.
    for (QLineEdit *e : {m_server, m_database, m_user, m_password}) {
        if (e->text().isEmpty()) {
            e->setFocus();
            break;
        }
    }
}

void ServerDialog::setPasswordStorage(bool available, const QString &reason)
{
    m_remember->setEnabled(available);
    m_remember->setToolTip(available ? QString() : reason);
    if (!available)
        m_remember->setChecked(false);
}

void ServerDialog::setRememberPassword(bool on)
{
    // Asking for "on" while storage is unavailable leaves the box unchecked.
    m_remember->setChecked(on && m_remember->isEnabled());
}

bool ServerDialog::rememberPassword() const
{
    return m_remember->isEnabled() && m_remember->isChecked();
}

// On any rejected field a message is shown and the method returns without closing the dialog.
// m_login changes only when every check passes.
void ServerDialog::accept()
{
    ServerLogin login;
    try {
        // The address is validated by DatabaseAddress::server; its Error message is shown as it
        // is.
        login.address = DatabaseAddress::server(m_server->text(), m_port->value(), m_database->text());
    } catch (const Error &e) {
        ZobrazitZpravu(m_prompts, e.message(), this);
        return;
    }
    // User and role are trimmed; the password is taken exactly as typed, spaces included.
    login.user = m_user->text().trimmed();
    if (login.user.isEmpty()) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Chybí jméno uživatele."), this);
        return;
    }
    login.password = m_password->text();
    login.role = m_role->text().trimmed();
    login.charSet = m_charSet->currentText();
    login.wireCompression = m_compression->isChecked();
    login.timeout = m_timeout->value();
    m_login = login;
    QDialog::accept();
}
