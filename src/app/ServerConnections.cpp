/*
 * Adds the window action that attaches to a database on a Firebird server, and runs the attach
 * flow both for it and for server addresses given as text. ServerLoginFlow asks for the login and
 * learns each outcome through failed() and succeeded(). ServerAttach performs the attach on the
 * shared Connection. After a success, the attached callback receives the address string. Errors
 * thrown from the action's handler are caught in its slot and shown as warnings.
 */
#include "app/ServerConnections.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QWidget>

#include "database/ConnectError.h"
#include "database/Connection.h"
#include "database/DatabaseAddress.h"
#include "database/DatabaseError.h"
#include "connect/ui/ServerAttach.h"
#include "connect/ui/ServerLoginFlow.h"
#include "connect/PasswordStore.h"
#include "ui/Zpravy.h"

ServerConnections::ServerConnections(Connection &connection, Prompts &prompts, const QString &settingsPath,
                                     const QString &defaultUser, QWidget *window,
                                     std::function<void(const QString &)> attached)
    : QObject(window), m_connection(connection), m_prompts(prompts), m_window(window),
      m_attached(std::move(attached)), m_store(std::make_unique<PasswordStore>()),
      m_flow(std::make_unique<ServerLoginFlow>(prompts, *m_store, settingsPath, defaultUser)),
      m_attach(new ServerAttach(this)), m_action(new QAction(QStringLiteral("Připojit k serveru…"), this))
{
    m_action->setObjectName(QStringLiteral("Akce_PripojitServer"));
    m_action->setToolTip(QStringLiteral("Připojit k databázi na serveru Firebird (Ctrl+Shift+N)"));
    m_action->setStatusTip(QStringLiteral("Připojit k databázi na serveru Firebird"));
    m_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    m_action->setShortcutContext(Qt::WindowShortcut);
    m_action->setIcon(QIcon::fromTheme(QStringLiteral("network-server"),
                                       window->style()->standardIcon(QStyle::SP_DriveNetIcon)));
    window->addAction(m_action);
    connect(m_action, &QAction::triggered, this, [this] {
        // No error leaves a slot into the event loop.
        try {
            connectNew();
        } catch (...) {
            showError(currentErrorMessage());
        }
    });
}

ServerConnections::~ServerConnections() = default;

void ServerConnections::addToMenu(QMenu *menu, QAction *after)
{
    const QList<QAction *> actions = menu->actions();
    const int at = int(actions.indexOf(after));
    // insertAction inserts before its first argument, so the action after `after` is passed. When
    // `after` is last or not in the menu, nullptr appends the action at the end.
    menu->insertAction(at >= 0 && at + 1 < actions.size() ? actions.at(at + 1) : nullptr, m_action);
    // Copies `after`'s enabled state now and follows each later change through enabledChanged.
    m_action->setEnabled(after->isEnabled());
    connect(after, &QAction::enabledChanged, m_action, &QAction::setEnabled);
}

void ServerConnections::connectNew()
{
    // Repeats until an attach succeeds or the flow returns no choice. A failed or stopped attach
    // asks again with the last choice passed back to askNew. With retryStored false,
    // StoredPasswordRefused is never returned here.
    std::optional<ServerChoice> choice = m_flow->askNew(m_window);
    while (choice && attach(*choice, false) != Outcome::Attached)
        choice = m_flow->askNew(m_window, choice);
}

bool ServerConnections::openAddress(const QString &text)
{
    const DatabaseAddress address = DatabaseAddress::parse(text);
    // False only for an address that is not a server one, left to the caller. A cancelled or
    // failed attach still returns true.
    if (!address.isServer())
        return false;
    std::optional<ServerChoice> choice = m_flow->askForHistory(address, m_window);
    // A stored password the server refuses is forgotten; the user is asked for it once.
    if (choice && attach(*choice, true) == Outcome::StoredPasswordRefused) {
        choice = m_flow->askForHistory(address, m_window);
        // The second attach runs only with a password the user typed, so a refused stored password
        // is not tried again.
        if (choice && !choice->passwordFromStore)
            attach(*choice, true);
    }
    return true;
}

ServerConnections::Outcome ServerConnections::attach(const ServerChoice &choice, bool retryStored)
{
    const DatabaseAddress &address = choice.login.address;
    std::optional<DatabaseError> error;
    // The Failed branch below dereferences error, so attach is expected to set it whenever it
    // reports Failed.
    const ServerAttach::Result result = m_attach->attach(m_connection, choice.login, m_window, error);
    if (result == ServerAttach::Result::Stopped)
        return Outcome::Stopped;
    if (result == ServerAttach::Result::Failed) {
        const DatabaseError &e = *error;
        // A refused stored password is asked for again, once it is forgotten; one that cannot be
        // forgotten would be read again, so the refusal is shown instead.
        const QString keychainProblem = m_flow->failed(choice, e);
        if (retryStored && choice.passwordFromStore && connectFailure(e) == ConnectFailure::LoginRefused &&
            keychainProblem.isEmpty())
            return Outcome::StoredPasswordRefused;
        // Line breaks in the message become CRLF before it is shown.
        QString message = connectErrorMessage(e, address, choice.login.timeout);
        message.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        ZobrazitZpravu(m_prompts, message, m_window);
        if (!keychainProblem.isEmpty())
            showError(keychainProblem);
        return Outcome::Failed;
    }
    // succeeded() runs before the callback. The problems it returns are shown after the callback,
    // and the attach still counts as Attached.
    const QStringList problems = m_flow->succeeded(choice);
    m_attached(address.toString());
    for (const QString &problem : problems)
        showError(problem);
    return Outcome::Attached;
}

void ServerConnections::showError(const QString &message)
{
    ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Chyba"), message, QString(), m_window);
}
