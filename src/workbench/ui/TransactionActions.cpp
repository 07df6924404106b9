/*
 * Builds and drives the window's transaction commands: four window-wide actions added to the tools
 * menu, two icon-only toolbar buttons for commit and rollback, a status-bar label, and a
 * one-second timer that keeps the label's elapsed time current. State arrives from the session's
 * transactionChanged signal and from updateState, and both lead to refresh, which recomputes every
 * enabled flag, the button visibility and the label. The mode is read from the settings file in
 * loadOptions and written back only once that call has marked the file writable. Per-database
 * settings are loaded in databaseOpened and dropped in databaseClosed.
 */
#include "workbench/ui/TransactionActions.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateTime>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include "database/Error.h"
#include "history/Settings.h"
#include "history/TransactionSettingsStore.h"
#include "ui/Prompts.h"
#include "ui/SqlEditor.h"
#include "ui/Zpravy.h"
#include "workbench/ui/TransactionDialog.h"

namespace {
// Option name holding the automatic mode as a boolean; loadOptions reads it (default true) and
// setAutomatic writes it.
const char kAutomaticOption[] = "AutomatickePotvrzovani";
} // namespace

TransactionActions::TransactionActions(QWidget &window, Prompts &prompts, StatementSession &session,
                                       const Parts &parts)
    : QObject(&window), m_window(window), m_prompts(prompts), m_session(session), m_parts(parts)
{
    QStyle *style = window.style();
    m_automatic =
        addAction("Akce_AutomatickePotvrzovani", QStringLiteral("Automatické potvrzování"),
                  QStringLiteral("Potvrdit každý příkaz a skript hned po jeho skončení; vypnuto "
                                 "běží příkazy v jedné transakci až do jejího potvrzení nebo vrácení"));
    m_automatic->setCheckable(true);
    // Checked before any settings are read; loadOptions later sets the stored value with signals
    // blocked.
    m_automatic->setChecked(true);
    // Goes through setAutomatic so that switching back to automatic can first ask about an open
    // transaction.
    connect(m_automatic, &QAction::toggled, this, [this](bool on) { setAutomatic(on); });
    m_commit = addAction("Akce_PotvrditTransakci", QStringLiteral("Potvrdit transakci"),
                         QStringLiteral("Potvrdit změny otevřené transakce (Ctrl+Shift+C)"));
    m_commit->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    m_commit->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply"),
                                       style->standardIcon(QStyle::SP_DialogApplyButton)));
    connect(m_commit, &QAction::triggered, this, &TransactionActions::commit);
    m_rollback = addAction("Akce_VratitTransakci", QStringLiteral("Vrátit transakci"),
                           QStringLiteral("Vrátit zpět změny otevřené transakce (Ctrl+Shift+R)"));
    m_rollback->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    m_rollback->setIcon(
        QIcon::fromTheme(QStringLiteral("edit-undo"), style->standardIcon(QStyle::SP_DialogCancelButton)));
    connect(m_rollback, &QAction::triggered, this, &TransactionActions::rollback);
    m_settings =
        addAction("Akce_NastaveniTransakce", QStringLiteral("Nastavení transakce…"),
                  QStringLiteral("Izolace, jen pro čtení a čekání na zámky pro připojenou databázi"));
    connect(m_settings, &QAction::triggered, this, &TransactionActions::editSettings);

    m_parts.toolsMenu->addSeparator();
    m_parts.toolsMenu->addActions({m_automatic, m_commit, m_rollback, m_settings});

    // QBoxLayout::indexOf gives -1 for a widget it does not hold, so the buttons then go at index
    // 0 and 1, the start of the toolbar.
    const int at = m_parts.toolbar->indexOf(m_parts.toolbarAfter) + 1;
    m_commitButton = addButton("Tl_PotvrditTransakci", m_commit, at);
    m_rollbackButton = addButton("Tl_VratitTransakci", m_rollback, at + 1);

    // A layout cannot own widgets, so the label is parented to the widget that holds the
    // status-bar layout.
    m_status = new QLabel(m_parts.statusBar->parentWidget());
    m_status->setObjectName(QStringLiteral("La_Transakce"));
    m_status->setAccessibleName(QStringLiteral("Stav transakce"));
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_parts.statusBar->addWidget(m_status);
    m_timer = new QTimer(this);
    // Ticks once a second only to update the elapsed time in the label; refresh alone starts and
    // stops it.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TransactionActions::refresh);

    // The editors' own key bindings would take these keys before the window's actions see them.
    for (SqlEditor *editor : m_parts.editors) {
        for (QAction *a : {m_commit, m_rollback}) {
            // Each shortcut here is a single combination, so its first key is the whole binding.
            const int key = a->shortcut()[0].toCombined();
            // boundTo finds a command that has the key as either its primary or its alternate key;
            // clearing whichever one matches and looping until nothing is found frees the key even
            // when several commands use it.
            while (QsciCommand *bound = editor->standardCommands()->boundTo(key)) {
                if (bound->key() == key)
                    bound->setKey(0);
                else
                    bound->setAlternateKey(0);
            }
        }
    }

    connect(&m_session, &StatementSession::transactionChanged, this, &TransactionActions::refresh);
    // Sets the enabled flags, the button visibility and the label before any signal arrives.
    refresh();
}

QAction *TransactionActions::addAction(const char *name, const QString &text, const QString &tip)
{
    // Parented to and added to the window, so with the WindowShortcut context the shortcuts fire
    // wherever the focus is inside it.
    auto *a = new QAction(text, &m_window);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(tip);
    a->setStatusTip(tip);
    m_window.addAction(a);
    return a;
}

QToolButton *TransactionActions::addButton(const char *name, QAction *action, int at)
{
    auto *button = new QToolButton(m_parts.toolbarAfter->parentWidget());
    button->setObjectName(QString::fromLatin1(name));
    button->setDefaultAction(action);
    // Icons only: the toolbar keeps room for the captions of the buttons before them.
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setAccessibleName(action->text());
    m_parts.toolbar->insertWidget(at, button);
    return button;
}

void TransactionActions::loadOptions(bool writable)
{
    // Writing stays off while the stored mode is applied, so loading never writes the file back.
    m_writable = false;
    {
        const QSignalBlocker quiet(m_automatic);
        // The blocker keeps toggled from reaching setAutomatic, which would ask questions and
        // write the option.
        m_automatic->setChecked(Settings(m_parts.programFolder).option(kAutomaticOption, true));
    }
    // Applied directly because the blocked signal did not reach setAutomatic.
    m_session.setTransactionMode(m_automatic->isChecked() ? StatementSession::TransactionMode::AutoCommit
                                                          : StatementSession::TransactionMode::Manual);
    m_writable = writable;
    refresh();
}

void TransactionActions::setAutomatic(bool automatic)
{
    const auto mode =
        automatic ? StatementSession::TransactionMode::AutoCommit : StatementSession::TransactionMode::Manual;
    // The session already has this mode, for example when the checkbox is set to match it: nothing
    // to ask or store.
    if (mode == m_session.transactionMode())
        return;
    // Automatic again: what is open is ended first, as the user says.
    if (automatic && !endBeforeLeaving()) {
        const QSignalBlocker quiet(m_automatic);
        m_automatic->setChecked(false);
        return;
    }
    m_session.setTransactionMode(mode);
    // The mode changes even when storing it fails; the failure is only shown.
    if (m_writable) {
        try {
            Settings(m_parts.programFolder).setOption(kAutomaticOption, automatic);
        } catch (const Error &e) {
            showError(e.message());
        }
    }
    refresh();
}

void TransactionActions::databaseOpened(const QString &database)
{
    m_database = database;
    std::optional<TransactionSettings> kept;
    try {
        // An unset result reaches the session as nullopt, the state the dialog describes as
        // running with the defaults.
        kept = TransactionSettingsStore(Settings(m_parts.programFolder).path()).find(database);
    } catch (const Error &) {
        // An unreadable settings file was reported with the history; the defaults apply.
    }
    m_session.setTransactionSettings(kept);
    refresh();
}

void TransactionActions::databaseClosed()
{
    m_database.clear();
    m_session.setTransactionSettings(std::nullopt);
    refresh();
}

void TransactionActions::editSettings()
{
    // Checked here as well as through the disabled action, because the method is public and can be
    // called directly.
    if (!m_connected || m_running)
        return;
    TransactionDialog dialog(m_database, m_session.transactionSettings(), m_session.transactionState().open,
                             &m_window);
    if (m_prompts.execDialog(dialog) != QDialog::Accepted)
        return;
    const std::optional<TransactionSettings> chosen = dialog.chosen();
    // Applied to the session before storing, so the choice holds for this session even when it
    // cannot be kept or written.
    m_session.setTransactionSettings(chosen);
    if (!m_writable)
        return;
    try {
        TransactionSettingsStore store(Settings(m_parts.programFolder).path());
        // nullopt comes from "Výchozí": the stored settings of this database are removed.
        if (chosen)
            store.remember(m_database, *chosen);
        else
            store.forget(m_database);
    } catch (const Error &e) {
        showError(e.message());
    }
}

void TransactionActions::commit()
{
    // Only starts the commit; unlike endNow it does not wait for it.
    m_session.commitTransaction();
}

void TransactionActions::rollback()
{
    m_session.rollbackTransaction();
}

bool TransactionActions::endNow(bool commit)
{
    // Waits only when the session reports that the command started. The result is then read from
    // the transaction state, so a failed commit leaves it open and gives false.
    if ((commit ? m_session.commitTransaction() : m_session.rollbackTransaction()) ==
        StatementSession::Start::Started)
        m_session.waitForFinished();
    return !m_session.transactionState().open;
}

bool TransactionActions::endBeforeLeaving()
{
    const StatementSession::TransactionState state = m_session.transactionState();
    // Nothing open, or a statement still running: nothing is asked and leaving goes on.
    if (!state.open || m_session.isRunning())
        return true;
    // secsTo is negative when the start time lies ahead of the clock; qMax clamps that to 0.
    const qint64 seconds = qMax<qint64>(0, state.since.secsTo(QDateTime::currentDateTime()));
    const int answer =
        askToEndTransaction(m_prompts,
                            QStringLiteral("Transakce je otevřená %1, příkazů se změnou dat: %2.\r\n"
                                           "Potvrdit její změny, nebo je vrátit zpět?")
                                .arg(age(seconds))
                                .arg(state.changes),
                            &m_window);
    // Yes commits and No rolls back; any other answer, such as cancel, gives false and the
    // connection stays as it is.
    if (answer == Prompts::Yes)
        return endNow(true);
    if (answer == Prompts::No) {
        // The connection's end would roll it back anyway; a failure here loses nothing.
        endNow(false);
        return true;
    }
    return false;
}

void TransactionActions::updateState(bool connected, bool running)
{
    m_connected = connected;
    m_running = running;
    refresh();
}

QString TransactionActions::age(qint64 seconds)
{
    // 59 gives "59 s"; 125 gives "2 min 05 s"; 3725 gives 3725 / 3600 = 1 hour and 3725 / 60 % 60
    // = 2 minutes, "1 h 02 min", so seconds are dropped from an hour on.
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

QString TransactionActions::statusText() const
{
    const StatementSession::TransactionState state = m_session.transactionState();
    const bool manual = m_session.transactionMode() == StatementSession::TransactionMode::Manual;
    // An open transaction is reported only while connected; otherwise the text depends on the mode
    // alone.
    if (m_connected && state.open) {
        const qint64 seconds = qMax<qint64>(0, state.since.secsTo(QDateTime::currentDateTime()));
        return QStringLiteral("Transakce otevřená %1, příkazů se změnou dat: %2")
            .arg(age(seconds))
            .arg(state.changes);
    }
    if (manual)
        return QStringLiteral("Ruční potvrzování, transakce není otevřená");
    return QString();
}

void TransactionActions::refresh()
{
    const bool open = m_connected && m_session.transactionState().open;
    const bool manual = m_session.transactionMode() == StatementSession::TransactionMode::Manual;
    m_commit->setEnabled(open && !m_running);
    m_rollback->setEnabled(open && !m_running);
    m_settings->setEnabled(m_connected && !m_running);
    m_automatic->setEnabled(!m_running);
    // In manual mode the buttons are always shown; in automatic mode only while a transaction is
    // open.
    m_commitButton->setVisible(manual || open);
    m_rollbackButton->setVisible(manual || open);
    m_status->setText(statusText());
    // Started only when it is not yet active, so the repeated refreshes the timer itself causes do
    // not restart it.
    if (open && !m_timer->isActive())
        m_timer->start();
    else if (!open)
        m_timer->stop();
}

void TransactionActions::showError(const QString &text)
{
    ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Chyba"), text, QString(), &m_window);
}
