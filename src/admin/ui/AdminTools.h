#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "admin/AdminTask.h"
#include "admin/ServiceManager.h"

class Connection;
class DatabasePropertiesWindow;
class MonitorDock;
class Prompts;
class QAction;
class QMainWindow;
class QMenu;
class TaskProgressDialog;

// The main window's upkeep of its database, built beside it in the menu "Správa": "Zálohovat
// databázi…" and "Obnovit ze zálohy…" (run beside the window by one AdminTask, with a small
// progress window, the engine's report in the log and "Zastavit"), "Vlastnosti databáze" (header,
// table statistics, sweep, validation, shutdown), the dock "Monitor" and "Uživatelé a role…" of a
// server. Each works on attachments of its own; the window's connection only says where and as whom.
class AdminTools : public QObject
{
    Q_OBJECT

public:
    using Log = std::function<void(const QStringList &lines)>;

    // log: lines for the window's log, already "-- " comments. The connection must outlive this.
    AdminTools(QMainWindow *window, Connection &connection, Prompts &prompts, const QString &programFolder,
               Log log);
    ~AdminTools() override;

    QMenu *menu() const { return m_menu; }
    QAction *backupAction() const { return m_backup; }
    QAction *restoreAction() const { return m_restore; }
    QAction *propertiesAction() const { return m_properties; }
    QAction *monitorAction() const { return m_monitor; }
    QAction *usersAction() const { return m_users; }
    MonitorDock *monitorDock() const { return m_monitorDock; }
    DatabasePropertiesWindow *propertiesWindow() const;
    AdminTask &task() { return m_task; }
    TaskProgressDialog *progressDialog() const { return m_progress; }

    // Follows the window's connection: enables the actions, points the monitor at the database
    // opened since, closes what belonged to one closed. Cheap enough for every control update.
    void followConnection();
    // Before the window closes: a backup or restore that runs is stopped after asking; false when
    // the user keeps it running.
    bool mayClose();

public slots:
    void backupDatabase();
    void restoreDatabase();
    void showProperties();
    void toggleMonitor(bool shown);
    void manageUsers();

private:
    struct Restoring;
    void startRestore(const std::shared_ptr<Restoring> &restoring);
    void taskFinished(const AdminTask::Outcome &outcome);
    void log(const QString &line);
    QString databaseName() const;
    bool isOpenDatabase(const DatabaseAddress &target) const;

    QMainWindow *m_window;
    Connection &m_connection;
    Prompts &m_prompts;
    QString m_programFolder;
    Log m_log;
    AdminTask m_task;
    std::function<void(const AdminTask::Outcome &)> m_finish;
    QMenu *m_menu;
    QAction *m_backup;
    QAction *m_restore;
    QAction *m_properties;
    QAction *m_monitor;
    QAction *m_users;
    TaskProgressDialog *m_progress;
    MonitorDock *m_monitorDock;
    QPointer<DatabasePropertiesWindow> m_propertiesWindow;
    QString m_followed;   // the database the monitor and the properties window belong to
    QString m_lastFolder; // where the last backup went
    QString m_lastBackup; // offered for the next restore
};
