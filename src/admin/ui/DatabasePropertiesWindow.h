#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

#include "admin/DatabaseHeader.h"
#include "admin/ServiceManager.h"
#include "admin/TableStatistics.h"

class AdminTask;
class TaskReport;
class Prompts;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QTableWidget;
class QTabWidget;

// "Vlastnosti databáze": the header as gstat -h gives it with the transaction gaps and a warning
// when the oldest active transaction lags far behind, the tables' statistics as gstat -a -r gives
// them in a sortable table, and sweep, validation, shutdown and bringing the database back, each
// asked about first, its report shown here and in the main window's log. Everything is read and
// done beside the window, on the engine's services, and can be stopped.
class DatabasePropertiesWindow : public QDialog
{
    Q_OBJECT

public:
    using Log = std::function<void(const QStringList &lines)>;

    DatabasePropertiesWindow(const ServiceLogin &login, const QString &databaseName, Prompts &prompts,
                             Log log, QWidget *parent = nullptr);
    ~DatabasePropertiesWindow() override;

    // Reads the header and the tables again.
    void refresh();
    void sweep();
    void validate();
    void shutdown();
    void bringOnline();

    bool isBusy() const;
    AdminTask &task() const { return *m_task; }
    const DatabaseHeader &header() const { return m_header; }
    const QVector<TableStatistics> &tables() const { return m_tables; }
    QTableWidget *headerTable() const { return m_headerTable; }
    QTableView *tablesView() const { return m_tablesView; }
    QLabel *warningLabel() const { return m_warning; }
    QPlainTextEdit *reportView() const { return m_report; }
    QTabWidget *tabs() const { return m_tabs; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Result;
    void run(const QString &title, const std::function<void(TaskReport &, Result &)> &work,
             const std::function<void(const Result &)> &done);
    void showHeader(const DatabaseHeader &header);
    void showTables(const QVector<TableStatistics> &tables);
    void setBusy(bool busy);
    bool ask(const QString &text);

    ServiceLogin m_login;
    QString m_databaseName;
    Prompts &m_prompts;
    Log m_log;
    std::unique_ptr<AdminTask> m_task;
    std::shared_ptr<Result> m_result;
    std::function<void(const Result &)> m_done;
    DatabaseHeader m_header;
    QVector<TableStatistics> m_tables;

    QLabel *m_warning;
    QTabWidget *m_tabs;
    QTableWidget *m_headerTable;
    QTableView *m_tablesView;
    QStandardItemModel *m_tablesModel;
    QSortFilterProxyModel *m_sorted;
    QPlainTextEdit *m_report;
    QProgressBar *m_bar;
    QLabel *m_status;
    QList<QPushButton *> m_actions;
    QPushButton *m_stop;
};
