/*
 * Adds the administration menu to the main window and runs the actions behind it against the
 * program's shared Connection. Backup and restore run as a single AdminTask at a time. Each logs a
 * start line, stores in m_finish what to do with the outcome, shows m_progress and starts the task
 * with a closure. taskFinished hides the progress dialog, takes m_finish out and clears it before
 * calling it, then refreshes the menu. followConnection must run after anything that changes the
 * connection or the task state, because it sets which actions are enabled and moves the monitor
 * dock to the current database. The properties window is kept per database, and user
 * administration uses a separate connection that lasts only as long as its dialog.
 */
#include "admin/ui/AdminTools.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "admin/Backup.h"
#include "admin/Restore.h"
#include "admin/ui/DatabasePropertiesWindow.h"
#include "admin/ui/MonitorDock.h"
#include "admin/ui/RestoreDialog.h"
#include "admin/ui/TaskProgressDialog.h"
#include "admin/ui/UsersDialog.h"
#include "database/Connection.h"
#include "database/DatabaseAddress.h"
#include "database/Error.h"
#include "history/Settings.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"
#include "ui/Zpravy.h"

namespace {
const QString kBackupTitle = QStringLiteral("Záloha databáze");
const QString kRestoreTitle = QStringLiteral("Obnova ze zálohy");

// Log lines are SQL comments: "-- " followed by the local time with milliseconds.
QString stamp()
{
    return QStringLiteral("-- ") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd H:mm:ss.zzz"));
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Milliseconds as seconds with one decimal, so 12345 becomes "12.3".
QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

// File size in mebibytes with one decimal, so 5242880 bytes becomes "5.0". A missing file has size
// 0 and gives "0.0".
QString megabytes(const QString &file)
{
    return QString::number(double(QFileInfo(file).size()) / (1024.0 * 1024.0), 'f', 1);
}

// Gives the action an object name and uses the tip as both its tooltip and its status-bar text.
QAction *action(QMenu *menu, const char *name, const QString &text, const QString &tip)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(tip);
    a->setStatusTip(tip);
    return a;
}

// When both files exist, canonical paths are compared, which resolves links. Otherwise, as for a
// backup file not yet written, the cleaned absolute paths are compared as text.
bool sameLocalFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}
} // namespace

// Held through a shared_ptr so the task's closure and the finish handler share the same login,
// options and flag. A restart after the replace question reuses the same object.
struct AdminTools::Restoring
{
    ServiceLogin login;
    Restore::Options options;
    bool targetExists = false; // set on the task's thread, read after it ended
};

AdminTools::AdminTools(QMainWindow *window, Connection &connection, Prompts &prompts,
                       const QString &programFolder, Log log)
    : QObject(window), m_window(window), m_connection(connection), m_prompts(prompts),
      m_programFolder(programFolder), m_log(std::move(log)),
      m_menu(new QMenu(QStringLiteral("Správa"), window->menuBar())),
      m_progress(new TaskProgressDialog(m_task, window)), m_monitorDock(new MonitorDock(prompts, window))
{
    m_menu->setObjectName(QStringLiteral("HMenu_Sprava"));
    m_menu->setToolTipsVisible(true);
    // The menu goes in front of the help menu when one with that object name exists; otherwise it
    // goes at the end of the menu bar.
    QMenu *help = window->menuBar()->findChild<QMenu *>(QStringLiteral("HMenu_Napoveda"));
    window->menuBar()->insertMenu(help ? help->menuAction() : nullptr, m_menu);
    m_backup = action(m_menu, "Akce_ZalohovatDatabazi", QStringLiteral("Zálohovat databázi…"),
                      QStringLiteral("Uložit zálohu připojené databáze do souboru .fbk"));
    m_restore = action(m_menu, "Akce_ObnovitZeZalohy", QStringLiteral("Obnovit ze zálohy…"),
                       QStringLiteral("Vytvořit databázi ze souboru zálohy .fbk"));
    m_menu->addSeparator();
    m_properties = action(m_menu, "Akce_VlastnostiDatabaze", QStringLiteral("Vlastnosti databáze"),
                          QStringLiteral("Hlavička a statistika databáze, úklid, validace, odstavení"));
    m_monitor = action(m_menu, "Akce_Monitor", QStringLiteral("Monitor"),
                       QStringLiteral("Připojení k databázi, jejich transakce a běžící příkazy"));
    // Checkable so the action shows whether the monitor dock is shown.
    m_monitor->setCheckable(true);
    m_menu->addSeparator();
    m_users = action(m_menu, "Akce_UzivateleARole", QStringLiteral("Uživatelé a role…"),
                     QStringLiteral("Uživatelé serveru a jejich role v připojené databázi"));

    connect(m_backup, &QAction::triggered, this, &AdminTools::backupDatabase);
    connect(m_restore, &QAction::triggered, this, &AdminTools::restoreDatabase);
    connect(m_properties, &QAction::triggered, this, &AdminTools::showProperties);
    connect(m_monitor, &QAction::triggered, this, &AdminTools::toggleMonitor);
    connect(m_users, &QAction::triggered, this, &AdminTools::manageUsers);

    window->addDockWidget(Qt::BottomDockWidgetArea, m_monitorDock);
    m_monitorDock->hide();
    // Closing the dock itself leads to the same state as unchecking the action: unchecked and no
    // longer following.
    connect(m_monitorDock, &MonitorDock::closedByUser, this, [this] {
        m_monitor->setChecked(false);
        m_monitorDock->stopFollowing();
    });

    // Report lines arrive in batches and are logged as SQL comments, each prefixed with "-- ".
    connect(&m_task, &AdminTask::linesArrived, this, [this](const QStringList &lines) {
        QStringList comments;
        for (const QString &line : lines)
            comments << QStringLiteral("-- ") + line;
        if (m_log)
            m_log(comments);
    });
    connect(&m_task, &AdminTask::finished, this, &AdminTools::taskFinished);
    // Called once here so the actions start out in the right enabled state.
    followConnection();
}

AdminTools::~AdminTools() = default;

DatabasePropertiesWindow *AdminTools::propertiesWindow() const
{
    return m_propertiesWindow;
}

void AdminTools::log(const QString &line)
{
    // A multi-line message is logged as separate lines. Callers insert "\n-- " at each break so
    // every line stays a comment.
    if (m_log)
        m_log(line.split(QLatin1Char('\n')));
}

QString AdminTools::databaseName() const
{
    return m_connection.databaseName();
}

// Server addresses are compared as addresses, and two local ones as files. A database name that
// cannot be parsed counts as not open.
bool AdminTools::isOpenDatabase(const DatabaseAddress &target) const
{
    if (!m_connection.isOpen())
        return false;
    try {
        const DatabaseAddress open = DatabaseAddress::parse(m_connection.databaseName());
        if (open.isServer() || target.isServer())
            return open == target;
        return sameLocalFile(open.path(), target.path());
    } catch (const Error &) {
        return false;
    }
}

void AdminTools::followConnection()
{
    const bool connected = m_connection.isOpen();
    const bool running = m_task.isRunning();
    bool server = false;
    if (connected) {
        try {
            server = DatabaseAddress::parse(m_connection.databaseName()).isServer();
        } catch (const Error &) {
        }
    }
    // Backup needs a connection and no running task. Restore needs only no running task, since it
    // can target a new database without a connection. The monitor stays enabled while checked so
    // it can still be switched off after disconnecting. User administration is offered only for a
    // database on a server.
    m_backup->setEnabled(connected && !running);
    m_restore->setEnabled(!running);
    m_properties->setEnabled(connected);
    m_monitor->setEnabled(connected || m_monitor->isChecked());
    m_users->setEnabled(connected && server);
    m_users->setToolTip(connected && !server
                            ? QStringLiteral("Uživatele lze spravovat jen na serveru Firebird")
                            : QStringLiteral("Uživatelé serveru a jejich role v připojené databázi"));

    const QString current = connected ? m_connection.databaseName() : QString();
    // The rest runs only when the connected database has changed, including a change to or from
    // none (an empty string), so repeated calls do not restart the dock.
    if (current == m_followed)
        return;
    m_followed = current;
    if (m_monitor->isChecked()) {
        if (connected)
            m_monitorDock->follow(m_connection);
        else
            m_monitorDock->stopFollowing();
    }
}

bool AdminTools::mayClose()
{
    if (!m_task.isRunning())
        return true;
    if (PolozitOtazku(
            m_prompts, m_task.title(), QStringLiteral("Dotaz"),
            QStringLiteral("%1 ještě běží. Zastavit ji a ukončit program?\r\nRozpracovaný soubor se smaže.")
                .arg(m_task.title()),
            QString(), m_window) != Prompts::Yes)
        return false;
    // After a Yes, it stops the task and blocks until the task has ended before allowing the
    // window to close.
    m_task.stop();
    m_task.waitForFinished();
    return true;
}

void AdminTools::taskFinished(const AdminTask::Outcome &outcome)
{
    m_progress->hide();
    // Taken out and cleared before it runs, because the restore handler may call startRestore,
    // which sets a new m_finish; clearing it afterwards would erase that.
    const auto finish = std::move(m_finish);
    m_finish = nullptr;
    if (finish)
        finish(outcome);
    followConnection();
}

void AdminTools::backupDatabase()
{
    if (!m_connection.isOpen() || m_task.isRunning())
        return;
    try {
        const ServiceLogin login = ServiceLogin::of(m_connection);
        const QString database = login.database.path();
        const QString base = QFileInfo(database).completeBaseName() + QStringLiteral(".fbk");
        QString folder = m_lastFolder;
        // The first backup starts in the home folder for a server database and in the database's
        // own folder for a local one. Later backups start in the folder of the last backup.
        if (folder.isEmpty())
            folder = login.database.isServer() ? QDir::homePath() : QFileInfo(database).absolutePath();
        Prompts::FileDialog d;
        d.title = QStringLiteral("Zálohovat databázi");
        d.directory = folder;
        d.fileName = QDir(folder).filePath(base);
        d.filter = QStringLiteral("Záloha Firebird (*.fbk)|*.fbk|Všechny soubory|*");
        d.defaultSuffix = QStringLiteral("fbk");
        d.overwritePrompt = true;
        const Prompts::FileChoice chosen = m_prompts.saveFile(m_window, d);
        if (!chosen.accepted)
            return;
        const QString file = QDir::fromNativeSeparators(chosen.fileName);
        // Only a local database is checked: a backup file chosen on top of the database file
        // itself is refused.
        if (!login.database.isServer() && sameLocalFile(file, database)) {
            ZobrazitZpravu(m_prompts, QStringLiteral("Zálohu nelze uložit přes soubor databáze."), m_window);
            return;
        }
        m_lastFolder = QFileInfo(file).absolutePath();
        log(stamp() +
            QStringLiteral(" Záloha databáze %1 do souboru %2").arg(native(databaseName()), native(file)));
        // On success the file becomes m_lastBackup, which the next restore dialog offers. On
        // failure, the lines after the first line of the error are logged as "-- " comments too.
        m_finish = [this, file](const AdminTask::Outcome &outcome) {
            if (outcome.ok) {
                m_lastBackup = file;
                log(stamp() + QStringLiteral(" Záloha dokončena za %1 s: %2 (%3 MB)")
                                  .arg(seconds(outcome.elapsedMs), native(file), megabytes(file)));
                ZobrazitInformaci(
                    m_prompts, kBackupTitle,
                    QStringLiteral("Záloha je hotová:\r\n%1 (%2 MB)").arg(native(file), megabytes(file)),
                    m_window);
            } else if (outcome.stopped) {
                log(stamp() + QStringLiteral(" Záloha zastavena uživatelem po %1 s; soubor nevznikl.")
                                  .arg(seconds(outcome.elapsedMs)));
            } else {
                log(stamp() + QStringLiteral(" Záloha selhala: ") +
                    QString(outcome.error).replace(QLatin1Char('\n'), QStringLiteral("\n-- ")));
                ZobrazitVarovani(m_prompts, kBackupTitle, QStringLiteral("Chyba"),
                                 QStringLiteral("Zálohu nelze dokončit; soubor nevznikl.\r\n") +
                                     outcome.error,
                                 QString(), m_window);
            }
        };
        m_progress->begin(
            kBackupTitle,
            QStringLiteral("Záloha databáze %1\ndo souboru %2").arg(native(databaseName()), native(file)));
        // The closure copies login and file, because it runs on the task's thread after this
        // method has returned.
        m_task.start(kBackupTitle, [login, file](TaskReport &report) { Backup(login, file).run(report); });
        followConnection();
    } catch (...) {
        ZobrazitVarovani(m_prompts, kBackupTitle, QStringLiteral("Chyba"), currentErrorMessage(), QString(),
                         m_window);
    }
}

void AdminTools::restoreDatabase()
{
    if (m_task.isRunning())
        return;
    try {
        auto restoring = std::make_shared<Restoring>();
        DatabaseAddress open;
        if (m_connection.isOpen())
            open = DatabaseAddress::parse(m_connection.databaseName());
        const QString server = open.isServer() ? open.serverName() : QString();
        RestoreDialog dialog(m_prompts, server, m_window);
        RestoreDialog::Choice defaults;
        defaults.backupFile = m_lastBackup;
        dialog.setChoice(defaults);
        if (m_prompts.execDialog(dialog) != QDialog::Accepted)
            return;
        const RestoreDialog::Choice choice = dialog.choice();
        // With a server database open, the target is a database name on the same host and port,
        // using the current login. Otherwise it is a local file path made absolute, with the
        // connection's user and password, or with the account saved in the settings when no
        // connection is open.
        if (open.isServer()) {
            restoring->login = ServiceLogin::of(m_connection);
            restoring->login.database = DatabaseAddress::server(open.host(), open.port(), choice.target);
        } else {
            const Settings::Account account = Settings(m_programFolder).account();
            restoring->login.database =
                DatabaseAddress::localFile(QFileInfo(choice.target).absoluteFilePath());
            restoring->login.user = m_connection.isOpen() ? m_connection.userName() : account.user;
            restoring->login.password = m_connection.isOpen() ? m_connection.password() : account.password;
        }
        // Restoring over the database the program has open is refused before anything starts.
        if (isOpenDatabase(restoring->login.database)) {
            ZobrazitZpravu(
                m_prompts,
                QStringLiteral("Databázi nelze obnovit přes otevřenou databázi %1.\r\nZvolte jiný cíl, nebo "
                               "se od databáze nejdřív odpojte.")
                    .arg(native(m_connection.databaseName())),
                m_window);
            return;
        }
        restoring->options.backupFile = choice.backupFile;
        restoring->options.pageSize = choice.pageSize;
        restoring->options.withoutIndexes = choice.withoutIndexes;
        restoring->options.withoutValidity = choice.withoutValidity;
        // For a local target, the file's existence is checked here and the user is asked up front;
        // a Yes sets replace. A server target is asked about only after the restore has reported
        // that the database exists.
        if (!open.isServer() && QFileInfo::exists(restoring->login.database.path())) {
            if (PolozitOtazku(
                    m_prompts, kRestoreTitle, QStringLiteral("Dotaz"),
                    QStringLiteral("Databáze %1 již existuje.\r\nNahradit ji databází obnovenou ze zálohy? "
                                   "Její dosavadní obsah se ztratí.")
                        .arg(native(restoring->login.database.path())),
                    QString(), m_window) != Prompts::Yes)
                return;
            restoring->options.replace = true;
        }
        // Remembered so the next restore dialog starts with the same backup file.
        m_lastBackup = choice.backupFile;
        startRestore(restoring);
    } catch (...) {
        ZobrazitVarovani(m_prompts, kRestoreTitle, QStringLiteral("Chyba"), currentErrorMessage(), QString(),
                         m_window);
    }
}

void AdminTools::startRestore(const std::shared_ptr<Restoring> &restoring)
{
    const QString target = restoring->login.database.toString();
    const QString backup = restoring->options.backupFile;
    log(stamp() + QStringLiteral(" Obnova databáze %1 ze zálohy %2").arg(native(target), native(backup)));
    m_finish = [this, restoring, target](const AdminTask::Outcome &outcome) {
        if (outcome.ok) {
            log(stamp() + QStringLiteral(" Obnova dokončena za %1 s: %2")
                              .arg(seconds(outcome.elapsedMs), native(target)));
            ZobrazitInformaci(m_prompts, kRestoreTitle,
                              QStringLiteral("Databáze je obnovena:\r\n%1").arg(native(target)), m_window);
        } else if (outcome.stopped) {
            log(stamp() + QStringLiteral(" Obnova zastavena uživatelem po %1 s; databáze nevznikla.")
                              .arg(seconds(outcome.elapsedMs)));
        } else if (restoring->targetExists && !restoring->options.replace) {
            // Only the server knows whether its database exists: asked after it said so.
            log(stamp() + QStringLiteral(" Databáze %1 již existuje.").arg(native(target)));
            // On Yes, the same Restoring runs again with replace set and targetExists cleared; on
            // No, nothing more happens.
            if (PolozitOtazku(
                    m_prompts, kRestoreTitle, QStringLiteral("Dotaz"),
                    QStringLiteral("Databáze %1 již existuje.\r\nNahradit ji databází obnovenou ze zálohy? "
                                   "Její dosavadní obsah se ztratí.")
                        .arg(native(target)),
                    QString(), m_window) != Prompts::Yes)
                return;
            restoring->options.replace = true;
            restoring->targetExists = false;
            startRestore(restoring);
        } else {
            log(stamp() + QStringLiteral(" Obnova selhala: ") +
                QString(outcome.error).replace(QLatin1Char('\n'), QStringLiteral("\n-- ")));
            ZobrazitVarovani(
                m_prompts, kRestoreTitle, QStringLiteral("Chyba"),
                QStringLiteral("Databázi nelze obnovit; nezůstala po ní žádná rozpracovaná databáze.\r\n") +
                    outcome.error,
                QString(), m_window);
        }
    };
    m_progress->begin(kRestoreTitle,
                      QStringLiteral("Obnova databáze %1\nze zálohy %2").arg(native(target), native(backup)));
    // Sets targetExists when Restore throws TargetExists, then rethrows so the task still fails.
    // The finish handler runs after the task has ended and reads the flag.
    m_task.start(kRestoreTitle, [restoring](TaskReport &report) {
        try {
            Restore(restoring->login, restoring->options).run(report);
        } catch (const Restore::TargetExists &) {
            restoring->targetExists = true;
            throw;
        }
    });
    followConnection();
}

void AdminTools::showProperties()
{
    if (!m_connection.isOpen())
        return;
    try {
        const QString database = m_connection.databaseName();
        // The window is tagged with its database name. The same database brings the existing
        // window forward; a different one gets a new window.
        if (m_propertiesWindow && m_propertiesWindow->property("database").toString() == database) {
            m_propertiesWindow->show();
            m_propertiesWindow->raise();
            m_propertiesWindow->activateWindow();
            return;
        }
        // An old window that is busy is left open. m_propertiesWindow then refers only to the new
        // window.
        if (m_propertiesWindow && !m_propertiesWindow->isBusy())
            m_propertiesWindow->deleteLater();
        auto *window = new DatabasePropertiesWindow(ServiceLogin::of(m_connection), database, m_prompts,
                                                    m_log, m_window);
        window->setProperty("database", database);
        window->setAttribute(Qt::WA_DeleteOnClose);
        m_propertiesWindow = window;
        window->show();
        window->refresh();
    } catch (...) {
        ZobrazitVarovani(m_prompts, QStringLiteral("Vlastnosti databáze"), QStringLiteral("Chyba"),
                         currentErrorMessage(), QString(), m_window);
    }
}

void AdminTools::toggleMonitor(bool shown)
{
    // Setting the checked state keeps the action in step when this is called other than from the
    // action itself. Following starts only if a database is open.
    m_monitor->setChecked(shown);
    if (shown) {
        m_monitorDock->show();
        m_monitorDock->raise();
        if (m_connection.isOpen())
            m_monitorDock->follow(m_connection);
    } else {
        m_monitorDock->hide();
        m_monitorDock->stopFollowing();
    }
    followConnection();
}

void AdminTools::manageUsers()
{
    if (!m_connection.isOpen())
        return;
    try {
        // A separate Connection with the same settings, so the dialog's commits and rollbacks
        // never touch the shared connection's transaction. It is closed when this method returns.
        Connection connection;
        connection.copySettingsFrom(m_connection);
        // A user administrator has the rights only in this role; without it the engine ignores it.
        if (connection.role().isEmpty())
            connection.setRole(QStringLiteral("RDB$ADMIN"));
        {
            // The wait cursor is shown only while the connection opens, not while the dialog is
            // open.
            const WaitCursor wait;
            connection.open();
        }
        UsersDialog dialog(connection, m_prompts, m_window);
        m_prompts.execDialog(dialog);
    } catch (...) {
        ZobrazitVarovani(m_prompts, QStringLiteral("Uživatelé a role"), QStringLiteral("Chyba"),
                         currentErrorMessage(), QString(), m_window);
    }
}
