/*
 * Shows one database's header, table statistics and the engine's report in a non-modal dialog, and
 * runs reading, sweep, validation, shutdown and bringing online as jobs of one AdminTask. Each
 * button handler asks first where needed, then calls run with a work function that captures only a
 * copy of the login and a shared Result, plus a done callback. The task's signals feed the report
 * tab, the main log, the progress bar and the status line. The finished handler calls the stored
 * done callback only when the job ended neither stopped nor failed. Only one job runs at a time;
 * while it does, setBusy leaves only "Zastavit" enabled.
 */
#include "admin/ui/DatabasePropertiesWindow.h"

#include <QCloseEvent>
#include <algorithm>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "admin/AdminTask.h"
#include "admin/DatabaseStatistics.h"
#include "admin/Maintenance.h"
#include "admin/ui/ShutdownDialog.h"
#include "ui/Prompts.h"
#include "ui/Zpravy.h"

namespace {
// Serves both as the prefix of the window title and as the title of every prompt this window
// shows.
const QString kTitle = QStringLiteral("Vlastnosti databáze");
// Role the proxy sorts by, so the table's columns sort by raw values rather than by their shown
// text.
constexpr int kSortRole = Qt::UserRole + 1;

// Timestamp with milliseconds that opens the log lines for a stopped or failed job.
QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd H:mm:ss.zzz"));
}
} // namespace

// Filled by the work function while the task runs and read by the done callback afterwards. The
// optionals let a done callback show only the parts that were actually read. errors carries
// validation's count.
struct DatabasePropertiesWindow::Result
{
    std::optional<DatabaseHeader> header;
    std::optional<QVector<TableStatistics>> tables;
    int errors = 0;
};

// The task is owned here, so it lives exactly as long as the window. All widgets are parented to
// the dialog and are freed with it.
DatabasePropertiesWindow::DatabasePropertiesWindow(const ServiceLogin &login, const QString &databaseName,
                                                   Prompts &prompts, Log log, QWidget *parent)
    : QDialog(parent), m_login(login), m_databaseName(databaseName), m_prompts(prompts),
      m_log(std::move(log)), m_task(std::make_unique<AdminTask>()), m_warning(new QLabel(this)),
      m_tabs(new QTabWidget(this)), m_headerTable(new QTableWidget(0, 2, this)),
      m_tablesView(new QTableView(this)), m_tablesModel(new QStandardItemModel(this)),
      m_sorted(new QSortFilterProxyModel(this)), m_report(new QPlainTextEdit(this)),
      m_bar(new QProgressBar(this)), m_status(new QLabel(this)),
      m_stop(new QPushButton(QStringLiteral("Zastavit"), this))
{
    setObjectName(QStringLiteral("VlastnostiDatabaze"));
    setWindowTitle(kTitle + QStringLiteral(" – ") + QDir::toNativeSeparators(databaseName));
    // Non-modal, so the main window stays usable while a long sweep or validation runs here.
    setModal(false);
    resize(820, 560);

    auto *name = new QLabel(
        QStringLiteral("Databáze: <b>%1</b>").arg(QDir::toNativeSeparators(databaseName).toHtmlEscaped()),
        this);
    m_warning->setObjectName(QStringLiteral("UpozorneniTransakce"));
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(
        QStringLiteral("QLabel { background: #fff3cd; color: #5c4400; border: 1px solid #e0c060; "
                       "padding: 6px; }"));
    // Stays hidden until showHeader receives a header whose warning is not empty.
    m_warning->hide();

    m_headerTable->setObjectName(QStringLiteral("Hlavicka"));
    m_headerTable->setAccessibleName(QStringLiteral("Hlavička databáze"));
    m_headerTable->setHorizontalHeaderLabels({QStringLiteral("Údaj"), QStringLiteral("Hodnota")});
    m_headerTable->horizontalHeader()->setStretchLastSection(true);
    m_headerTable->verticalHeader()->hide();
    m_headerTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_headerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Row height is the font height plus 8 px of padding.
    m_headerTable->verticalHeader()->setDefaultSectionSize(m_headerTable->fontMetrics().height() + 8);

    m_tablesModel->setHorizontalHeaderLabels(TableStatistics::columnNames());
    m_sorted->setSourceModel(m_tablesModel);
    // Sorting goes through kSortRole, which showTables fills with lowercase text or with the raw
    // number.
    m_sorted->setSortRole(kSortRole);
    m_tablesView->setObjectName(QStringLiteral("StatistikaTabulek"));
    m_tablesView->setAccessibleName(QStringLiteral("Statistika tabulek"));
    m_tablesView->setModel(m_sorted);
    m_tablesView->setSortingEnabled(true);
    // Column -1 leaves rows in the order the statistics arrived until the user clicks a column
    // header.
    m_tablesView->sortByColumn(-1, Qt::AscendingOrder);
    m_tablesView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tablesView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tablesView->verticalHeader()->hide();
    m_tablesView->verticalHeader()->setDefaultSectionSize(m_tablesView->fontMetrics().height() + 8);
    m_tablesView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_report->setObjectName(QStringLiteral("ZpravaStroje"));
    m_report->setAccessibleName(QStringLiteral("Zpráva databázového stroje"));
    m_report->setReadOnly(true);
    m_report->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_tabs->addTab(m_headerTable, QStringLiteral("Hlavička"));
    m_tabs->addTab(m_tablesView, QStringLiteral("Tabulky"));
    m_tabs->addTab(m_report, QStringLiteral("Zpráva"));

    // Describes one action button: its object name, label, tooltip and the member function it
    // triggers.
    struct Button
    {
        const char *name;
        QString text;
        QString tip;
        void (DatabasePropertiesWindow::*slot)();
    };
    const Button buttons[] = {
        {"Tl_Obnovit", QStringLiteral("Načíst znovu"),
         QStringLiteral("Načíst hlavičku a statistiku tabulek znovu"), &DatabasePropertiesWindow::refresh},
        {"Tl_Sweep", QStringLiteral("Úklid (sweep)…"),
         QStringLiteral("Odstranit staré verze záznamů v celé databázi"), &DatabasePropertiesWindow::sweep},
        {"Tl_Validace", QStringLiteral("Validace…"),
         QStringLiteral("Zkontrolovat tabulky a indexy za provozu"), &DatabasePropertiesWindow::validate},
        {"Tl_Odstavit", QStringLiteral("Odstavit…"), QStringLiteral("Odstavit databázi pro údržbu"),
         &DatabasePropertiesWindow::shutdown},
        {"Tl_DoProvozu", QStringLiteral("Uvést do provozu…"),
         QStringLiteral("Vrátit odstavenou databázi do běžného provozu"),
         &DatabasePropertiesWindow::bringOnline},
    };
    auto *row = new QHBoxLayout;
    // Every button goes into m_actions, so setBusy can disable all of them together while a job
    // runs.
    for (const Button &b : buttons) {
        auto *button = new QPushButton(b.text, this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(b.tip);
        // The pointer to member is copied into the lambda, because the buttons array goes away
        // when the constructor ends.
        const auto slot = b.slot;
        connect(button, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        row->addWidget(button);
        m_actions << button;
    }
    row->addStretch();
    m_stop->setObjectName(QStringLiteral("Tl_ZastavitVlastnosti"));
    m_stop->setEnabled(false);
    // The button disables itself at once so the stop is not requested twice. The finished handler
    // then tears down the busy state once the task really ends.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        m_task->stop();
        m_stop->setEnabled(false);
    });
    row->addWidget(m_stop);
    auto *close = new QPushButton(QStringLiteral("Zavřít"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    row->addWidget(close);

    m_bar->setObjectName(QStringLiteral("PrubehVlastnosti"));
    m_bar->setAccessibleName(QStringLiteral("Průběh"));
    m_bar->setMaximumHeight(m_bar->fontMetrics().height());
    m_bar->setTextVisible(false);
    // Shown only while busy. setBusy makes it visible and starts it as an indeterminate bar.
    m_bar->hide();
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_bar);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(m_warning);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(statusRow);
    layout->addLayout(row);

    // Engine lines go into the report tab unchanged. When a log callback is set, the same lines go
    // to the main log with a "-- " prefix, matching the log's comment lines.
    connect(m_task.get(), &AdminTask::linesArrived, this, [this](const QStringList &lines) {
        for (const QString &line : lines)
            m_report->appendPlainText(line);
        if (m_log) {
            QStringList logLines;
            for (const QString &line : lines)
                logLines << QStringLiteral("-- ") + line;
            m_log(logLines);
        }
    });
    connect(m_task.get(), &AdminTask::progressChanged, this,
            [this](qint64 done, qint64 total, const QString &what) {
                // With a known total the bar runs from 0 to 1000, for example done 3 of total 8
                // gives 375. The value is clamped, so a done above total still shows full. A total
                // of 0 or less switches the bar back to indeterminate.
                if (total > 0) {
                    m_bar->setRange(0, 1000);
                    m_bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
                } else {
                    m_bar->setRange(0, 0);
                }
                // An empty description keeps the previous status text.
                if (!what.isEmpty())
                    m_status->setText(what);
            });
    connect(m_task.get(), &AdminTask::finished, this, [this](const AdminTask::Outcome &outcome) {
        // Buttons are re-enabled before done runs, so a done that starts another job, such as
        // refresh after a sweep, can mark the window busy again.
        setBusy(false);
        // The result and callback are moved into locals first, because done may call run, which
        // overwrites m_result and m_done. The locals keep this job's result and callback alive
        // until it returns.
        const std::shared_ptr<Result> result = std::move(m_result);
        const auto done = std::move(m_done);
        const QString title = m_task->title();
        // A stopped job never reaches done, so after a stopped sweep or shutdown the tables are
        // not read again.
        if (outcome.stopped) {
            m_status->setText(QStringLiteral("%1: zastaveno uživatelem.").arg(title));
            if (m_log)
                m_log({QStringLiteral("-- %1 %2: zastaveno uživatelem po %3 ms")
                           .arg(stamp(), title)
                           .arg(outcome.elapsedMs)});
            return;
        }
        // Each newline in the error gets a "-- " after it, so every line stays a comment in the
        // log. For example "a\nb" is logged as "-- a\n-- b".
        if (!outcome.ok) {
            m_status->setText(QStringLiteral("%1: chyba.").arg(title));
            if (m_log)
                m_log({QStringLiteral("-- %1 %2: chyba").arg(stamp(), title),
                       QStringLiteral("-- ") +
                           QString(outcome.error).replace(QLatin1Char('\n'), QStringLiteral("\n-- "))});
            ZobrazitVarovani(m_prompts, kTitle, QStringLiteral("Chyba"),
                             QStringLiteral("%1 se nepodařilo dokončit.\r\n").arg(title) + outcome.error,
                             QString(), this);
            return;
        }
        // The time is shown in seconds with one decimal, for example 1234 ms gives "1.2".
        m_status->setText(QStringLiteral("%1: hotovo za %2 s.")
                              .arg(title)
                              .arg(double(outcome.elapsedMs) / 1000.0, 0, 'f', 1));
        // done runs only when run supplied one and the job ended neither stopped nor failed.
        if (done && result)
            done(*result);
    });
}

DatabasePropertiesWindow::~DatabasePropertiesWindow() = default;

// Reports the task's running state, not the state of the buttons.
bool DatabasePropertiesWindow::isBusy() const
{
    return m_task->isRunning();
}

// While busy, only the stop button and the bar are active. When idle, every action button is
// enabled and the stop button is off.
void DatabasePropertiesWindow::setBusy(bool busy)
{
    for (QPushButton *b : m_actions)
        b->setEnabled(!busy);
    m_stop->setEnabled(busy);
    m_bar->setVisible(busy);
    if (busy)
        m_bar->setRange(0, 0);
}

bool DatabasePropertiesWindow::ask(const QString &text)
{
    // Only an explicit Yes counts. Any other answer from the prompt means no.
    return PolozitOtazku(m_prompts, kTitle, QStringLiteral("Dotaz"), text, QString(), this) == Prompts::Yes;
}

void DatabasePropertiesWindow::run(const QString &title,
                                   const std::function<void(TaskReport &, Result &)> &work,
                                   const std::function<void(const Result &)> &done)
{
    // A job started while another runs is dropped silently. This also covers refresh being called
    // from public code or from a done callback.
    if (m_task->isRunning())
        return;
    // A fresh Result for each job, shared between the work lambda and m_result, so it outlives
    // whichever side finishes first.
    auto result = std::make_shared<Result>();
    m_result = result;
    m_done = done;
    m_status->setText(title + QStringLiteral("…"));
    setBusy(true);
    m_task->start(title, [work, result](TaskReport &report) { work(report, *result); });
}

void DatabasePropertiesWindow::refresh()
{
    // The work function captures a copy of the login and not this, so it touches none of the
    // window's members while it runs.
    const ServiceLogin login = m_login;
    run(
        QStringLiteral("Načtení vlastností"),
        [login](TaskReport &report, Result &result) {
            report.progress(0, 0, QStringLiteral("Hlavička databáze"));
            result.header = DatabaseStatistics::readHeader(login);
            // The report is passed in so table reading can send progress and lines through the
            // task's signals.
            result.tables = DatabaseStatistics::readTables(login, report);
        },
        [this](const Result &result) {
            if (result.header)
                showHeader(*result.header);
            if (result.tables)
                showTables(*result.tables);
        });
}

void DatabasePropertiesWindow::sweep()
{
    if (!ask(QStringLiteral(
                 "Spustit úklid (sweep) databáze %1?\r\nÚklid projde celou databázi a odstraní staré verze "
                 "záznamů, které už žádná transakce nepotřebuje. U velké databáze trvá dlouho a zpomalí "
                 "práci ostatních uživatelů; lze jej zastavit.")
                 .arg(QDir::toNativeSeparators(m_databaseName))))
        return;
    const ServiceLogin login = m_login;
    // Switches to the report tab so the engine's lines are seen as they arrive.
    m_tabs->setCurrentWidget(m_report);
    run(
        QStringLiteral("Úklid (sweep)"),
        [login](TaskReport &report, Result &) { Maintenance::sweep(login, report); },
        [this](const Result &) { refresh(); });
}

void DatabasePropertiesWindow::validate()
{
    if (!ask(QStringLiteral(
                 "Spustit validaci databáze %1?\r\nValidace za provozu zkontroluje stránky tabulek a indexů; "
                 "databáze zůstává v provozu, kontrolovaná tabulka se ale na chvíli zamkne pro zápis.")
                 .arg(QDir::toNativeSeparators(m_databaseName))))
        return;
    const ServiceLogin login = m_login;
    m_tabs->setCurrentWidget(m_report);
    run(
        QStringLiteral("Validace"),
        [login](TaskReport &report, Result &result) { result.errors = Maintenance::validate(login, report); },
        [this](const Result &result) {
            // A count of 0 gives an information message. Any other count gives a warning that
            // points to the report tab.
            if (result.errors == 0)
                ZobrazitInformaci(m_prompts, kTitle, QStringLiteral("Validace nenašla žádné chyby."), this);
            else
                ZobrazitVarovani(
                    m_prompts, kTitle, QStringLiteral("Validace"),
                    QStringLiteral("Validace našla chyby: %1. Podrobnosti jsou na záložce Zpráva.")
                        .arg(result.errors),
                    QString(), this);
        });
}

void DatabasePropertiesWindow::shutdown()
{
    ShutdownDialog dialog(this);
    // Cancelling the mode dialog aborts before anything is asked or started.
    if (m_prompts.execDialog(dialog) != QDialog::Accepted)
        return;
    // Mode and wait time are read before the confirmation, so the question can show both.
    const Maintenance::ShutdownMode mode = dialog.mode();
    const int seconds = dialog.waitSeconds();
    if (!ask(QStringLiteral(
                 "Odstavit databázi %1 (%2)?\r\nZa %3 s budou ukončena všechna připojení k ní, i připojení "
                 "hlavního okna; jejich nepotvrzená práce se vrátí zpět.")
                 .arg(QDir::toNativeSeparators(m_databaseName), Maintenance::modeText(mode))
                 .arg(seconds)))
        return;
    const ServiceLogin login = m_login;
    m_tabs->setCurrentWidget(m_report);
    run(
        QStringLiteral("Odstavení databáze"),
        [login, mode, seconds](TaskReport &report, Result &) {
            Maintenance::shutdown(login, mode, seconds, report);
        },
        [this](const Result &) {
            ZobrazitInformaci(
                m_prompts, kTitle,
                QStringLiteral("Databáze je odstavena. Připojení hlavního okna bylo ukončeno; po "
                               "návratu databáze do provozu se připojte znovu."),
                this);
            // Reads the header again so it reflects the shutdown state.
            refresh();
        });
}

void DatabasePropertiesWindow::bringOnline()
{
    if (!ask(QStringLiteral("Uvést databázi %1 do běžného provozu?\r\nPřipojit se k ní opět budou moci "
                            "všichni uživatelé.")
                 .arg(QDir::toNativeSeparators(m_databaseName))))
        return;
    const ServiceLogin login = m_login;
    // Stays on the current tab, unlike sweep, validation and shutdown.
    run(
        QStringLiteral("Uvedení do provozu"),
        [login](TaskReport &report, Result &) { Maintenance::bringOnline(login, report); },
        [this](const Result &) { refresh(); });
}

void DatabasePropertiesWindow::showHeader(const DatabaseHeader &header)
{
    // Kept so header() returns what the table shows.
    m_header = header;
    const QList<QPair<QString, QString>> fields = header.fields();
    // The row count is set to the field count first, so rows left from an earlier header with more
    // fields are dropped.
    m_headerTable->setRowCount(fields.size());
    for (int r = 0; r < fields.size(); ++r) {
        m_headerTable->setItem(r, 0, new QTableWidgetItem(fields[r].first));
        m_headerTable->setItem(r, 1, new QTableWidgetItem(fields[r].second));
    }
    m_headerTable->resizeColumnToContents(0);
    const QString warning = header.warning();
    m_warning->setText(warning);
    // The warning label shows only when the header reports a warning.
    m_warning->setVisible(!warning.isEmpty());
}

void DatabasePropertiesWindow::showTables(const QVector<TableStatistics> &tables)
{
    m_tables = tables;
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // The model is emptied first, so a reload replaces rows instead of adding to them.
    m_tablesModel->removeRows(0, m_tablesModel->rowCount());
    const int columns = TableStatistics::columnNames().size();
    for (const TableStatistics &t : tables) {
        QList<QStandardItem *> row;
        for (int c = 0; c < columns; ++c) {
            const QVariant v = t.column(c);
            auto *item = new QStandardItem;
            // Text cells sort case-insensitively by their lowercase form. Every other value is
            // shown as a number, with two decimals for doubles, and sorts by the raw value. So 9
            // sorts before 10 even though the Czech formatted text would order them differently.
            if (v.typeId() == QMetaType::QString) {
                item->setText(v.toString());
                item->setData(v.toString().toLower(), kSortRole);
            } else {
                item->setText(v.typeId() == QMetaType::Double ? czech.toString(v.toDouble(), 'f', 2)
                                                              : czech.toString(v.toLongLong()));
                item->setData(v, kSortRole);
                // Numbers are right-aligned so digits line up.
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            row << item;
        }
        m_tablesModel->appendRow(row);
    }
}

void DatabasePropertiesWindow::closeEvent(QCloseEvent *event)
{
    // The window may go while a sweep runs; nothing half done stays behind a stop.
    if (m_task->isRunning()) {
        // Answering no ignores the close event, so the window stays open and the task keeps
        // running.
        if (!ask(QStringLiteral("%1 ještě běží. Zastavit ji a zavřít okno?").arg(m_task->title()))) {
            event->ignore();
            return;
        }
        m_task->stop();
        // Waits until the task has ended before the window closes, so the task does not outlive
        // the widgets it reports to.
        m_task->waitForFinished();
    }
    QDialog::closeEvent(event);
}
