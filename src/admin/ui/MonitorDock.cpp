/*
 * Shows a database's attachments, transactions and running statements in a dock, rebuilt from each
 * snapshot the MonitorSession emits. follow starts the session on a connection and stopFollowing
 * ends it; both clear the tables. A timer calls refresh only while the dock is shown and the
 * session is started. Each row keeps its id in column 0, so the selection survives a rebuild and
 * the buttons know their target. Cancelling a statement or ending an attachment is asked about
 * first and sent to the session, whose actionDone triggers another refresh.
 */
#include "admin/ui/MonitorDock.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "admin/MonitorSession.h"
#include "database/Connection.h"
#include "ui/Prompts.h"
#include "ui/Zpravy.h"

namespace {
const QString kTitle = QStringLiteral("Monitor");
// Light background marking the oldest active transaction and the attachment that owns it.
const QColor kOldest(255, 226, 178);

// Shared setup for the three read-only tables. Single-row selection lets selectedId read exactly
// one row.
QTableWidget *table(QWidget *parent, const char *name, const QString &accessible, const QStringList &columns)
{
    auto *t = new QTableWidget(0, columns.size(), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setAccessibleName(accessible);
    t->setHorizontalHeaderLabels(columns);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setWordWrap(false);
    return t;
}

// Puts a caption above a table. Zero margins keep the splitter panes compact.
QWidget *titled(QWidget *parent, const QString &title, QWidget *content)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(title, box));
    layout->addWidget(content);
    return box;
}

// Only cells given an id of 0 or more carry it under Qt::UserRole. The callers pass it for column
// 0 only, which is where selectedId and select look for it.
QTableWidgetItem *cell(const QString &text, qint64 id = -1)
{
    auto *item = new QTableWidgetItem(text);
    if (id >= 0)
        item->setData(Qt::UserRole, id);
    return item;
}

// Day, month and time without the year.
QString time(const QDateTime &t)
{
    return t.toString(QStringLiteral("d.M. H:mm:ss"));
}
} // namespace

// The buttons and status label start as null and are created in the body below, before anything
// reads them.
MonitorDock::MonitorDock(Prompts &prompts, QWidget *parent)
    : QDockWidget(kTitle, parent), m_prompts(prompts), m_session(std::make_unique<MonitorSession>()),
      m_timer(new QTimer(this)), m_stop(nullptr), m_end(nullptr), m_status(nullptr)
{
    setObjectName(QStringLiteral("PanelMonitor"));
    auto *body = new QWidget(this);
    m_attachments = table(body, "MonitorPripojeni", QStringLiteral("Připojení"),
                          {QStringLiteral("ID"), QStringLiteral("Uživatel"), QStringLiteral("Adresa"),
                           QStringLiteral("Program"), QStringLiteral("Od"), QStringLiteral("Stav")});
    m_transactions = table(body, "MonitorTransakce", QStringLiteral("Transakce"),
                           {QStringLiteral("ID"), QStringLiteral("Připojení"), QStringLiteral("Izolace"),
                            QStringLiteral("Stáří"), QStringLiteral("Od"), QStringLiteral("Poznámka")});
    m_statements = table(body, "MonitorPrikazy", QStringLiteral("Příkazy"),
                         {QStringLiteral("ID"), QStringLiteral("Připojení"), QStringLiteral("Běží"),
                          QStringLiteral("Načteno záznamů"), QStringLiteral("SQL")});
    auto *split = new QSplitter(Qt::Vertical, body);
    split->addWidget(titled(split, QStringLiteral("Připojení"), m_attachments));
    split->addWidget(titled(split, QStringLiteral("Transakce"), m_transactions));
    split->addWidget(titled(split, QStringLiteral("Běžící příkazy"), m_statements));

    m_stop = new QPushButton(QStringLiteral("Zastavit příkaz"), body);
    m_stop->setObjectName(QStringLiteral("Tl_ZastavitPrikaz"));
    m_stop->setToolTip(QStringLiteral("Zastavit vybraný běžící příkaz jiného připojení"));
    m_end = new QPushButton(QStringLiteral("Odpojit"), body);
    m_end->setObjectName(QStringLiteral("Tl_OdpojitPripojeni"));
    m_end->setToolTip(QStringLiteral("Ukončit vybrané připojení; jeho nepotvrzená práce se vrátí zpět"));
    m_status = new QLabel(body);
    m_status->setObjectName(QStringLiteral("MonitorStav"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_stop);
    buttons->addWidget(m_end);
    buttons->addWidget(m_status, 1);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    setWidget(body);

    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &MonitorDock::refresh);
    connect(m_stop, &QPushButton::clicked, this, &MonitorDock::stopStatement);
    connect(m_end, &QPushButton::clicked, this, &MonitorDock::endAttachment);
    // Only these two tables have actions, so only their selection changes the buttons.
    for (QTableWidget *t : {m_attachments, m_statements})
        connect(t, &QTableWidget::itemSelectionChanged, this, &MonitorDock::updateButtons);
    connect(m_session.get(), &MonitorSession::snapshotReady, this,
            [this](const std::shared_ptr<const MonitorSnapshot> &s) { showSnapshot(s); });
    // On failure the last tables stay as they were; only the status line reports the error.
    connect(m_session.get(), &MonitorSession::failed, this, [this](const QString &message) {
        m_status->setText(QStringLiteral("Monitor nelze načíst: ") + message);
    });
    // Every finished action refreshes, whether it succeeded or not, so the tables show what
    // actually happened.
    connect(m_session.get(), &MonitorSession::actionDone, this, [this](bool ok, const QString &message) {
        if (!ok)
            ZobrazitVarovani(m_prompts, kTitle, QStringLiteral("Chyba"), message, QString(), this);
        refresh();
    });
    // Both buttons start disabled, because no snapshot exists yet.
    updateButtons();
}

MonitorDock::~MonitorDock() = default;

// The old snapshot and rows are cleared at once, so a previous database's data never shows under
// the new one. When the dock is hidden, polling waits until showEvent.
void MonitorDock::follow(const Connection &connection)
{
    m_session->start(connection);
    m_snapshot.reset();
    for (QTableWidget *t : {m_attachments, m_transactions, m_statements})
        t->setRowCount(0);
    m_status->setText(QStringLiteral("Načítá se…"));
    if (isVisible()) {
        m_timer->start();
        refresh();
    }
    updateButtons();
}

void MonitorDock::stopFollowing()
{
    // The timer stops before the session, so no tick reaches a stopped session.
    m_timer->stop();
    m_session->stop();
    m_snapshot.reset();
    for (QTableWidget *t : {m_attachments, m_transactions, m_statements})
        t->setRowCount(0);
    m_status->setText(QStringLiteral("Žádná databáze není připojena."));
    updateButtons();
}

// Called by the timer, by follow, by showEvent and after each action.
void MonitorDock::refresh()
{
    // A read still running on a slow server is not asked for twice.
    m_session->refresh();
}

// Returns 0 when nothing is selected or the row has no column-0 item. 0 therefore stands for no
// selection. The id comes from column 0 of the row of the first selected cell, whichever column
// was clicked.
qint64 MonitorDock::selectedId(QTableWidget *table) const
{
    const QList<QTableWidgetItem *> items = table->selectedItems();
    if (items.isEmpty())
        return 0;
    const QTableWidgetItem *first = table->item(items.first()->row(), 0);
    return first ? first->data(Qt::UserRole).toLongLong() : 0;
}

// Selects the first row whose column-0 id matches. When the id is 0 or its row is gone from the
// new snapshot, nothing is selected.
void MonitorDock::select(QTableWidget *table, qint64 id)
{
    if (id == 0)
        return;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) && table->item(r, 0)->data(Qt::UserRole).toLongLong() == id) {
            table->selectRow(r);
            return;
        }
}

void MonitorDock::showSnapshot(const std::shared_ptr<const MonitorSnapshot> &snapshot)
{
    // The selected ids are read before the rows are rebuilt, because replacing the items drops the
    // selection. They are restored by id at the end.
    const qint64 attachment = selectedId(m_attachments);
    const qint64 statement = selectedId(m_statements);
    m_snapshot = snapshot;
    const MonitorSnapshot &s = *snapshot;
    const qint64 oldest = s.oldestActiveTransaction();
    qint64 oldestAttachment = 0;
    // If the oldest active transaction is not among the listed ones, oldestAttachment stays 0 and
    // no attachment row is highlighted.
    for (const MonitorSnapshot::Transaction &t : s.transactions)
        if (t.id == oldest)
            oldestAttachment = t.attachmentId;

    m_attachments->setRowCount(s.attachments.size());
    for (int r = 0; r < s.attachments.size(); ++r) {
        const MonitorSnapshot::Attachment &a = s.attachments[r];
        const QString address = a.remoteAddress.isEmpty() ? QStringLiteral("(místní)") : a.remoteAddress;
        QString program = a.program;
        // A positive process id is appended to the program, for example "app" with process 4120
        // shows "app [4120]".
        if (a.processId > 0)
            program += QStringLiteral(" [%1]").arg(a.processId);
        // The monitor's own attachment is marked first. The others show as working or idle.
        const QString state = a.own ? QStringLiteral("tento monitor")
                                    : (a.active ? QStringLiteral("pracuje") : QStringLiteral("nečinné"));
        const QStringList texts = {QString::number(a.id), a.user, address, program, time(a.since), state};
        for (int c = 0; c < texts.size(); ++c) {
            QTableWidgetItem *item = cell(texts[c], c == 0 ? a.id : -1);
            if (a.id == oldestAttachment)
                item->setBackground(kOldest);
            m_attachments->setItem(r, c, item);
        }
    }
    m_transactions->setRowCount(s.transactions.size());
    for (int r = 0; r < s.transactions.size(); ++r) {
        const MonitorSnapshot::Transaction &t = s.transactions[r];
        // A read-only oldest transaction reads "nejstarší aktivní, jen pro čtení". A read-only one
        // that is not the oldest reads just "jen pro čtení".
        QString note = t.id == oldest ? QStringLiteral("nejstarší aktivní") : QString();
        if (t.readOnly)
            note += (note.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("jen pro čtení");
        const QStringList texts = {QString::number(t.id),
                                   QString::number(t.attachmentId),
                                   MonitorSnapshot::isolationText(t.isolation),
                                   MonitorSnapshot::ageText(t.since, s.taken),
                                   time(t.since),
                                   note};
        for (int c = 0; c < texts.size(); ++c) {
            QTableWidgetItem *item = cell(texts[c], c == 0 ? t.id : -1);
            if (t.id == oldest)
                item->setBackground(kOldest);
            m_transactions->setItem(r, c, item);
        }
    }
    m_statements->setRowCount(s.statements.size());
    for (int r = 0; r < s.statements.size(); ++r) {
        const MonitorSnapshot::Statement &st = s.statements[r];
        // The SQL is collapsed to one line for the cell. The last column's tooltip keeps the full
        // text.
        const QStringList texts = {QString::number(st.id), QString::number(st.attachmentId),
                                   MonitorSnapshot::ageText(st.since, s.taken),
                                   QString::number(st.recordsFetched), st.sql.simplified()};
        for (int c = 0; c < texts.size(); ++c) {
            QTableWidgetItem *item = cell(texts[c], c == 0 ? st.id : -1);
            if (c == texts.size() - 1)
                item->setToolTip(st.sql);
            m_statements->setItem(r, c, item);
        }
    }
    for (QTableWidget *t : {m_attachments, m_transactions, m_statements}) {
        t->resizeColumnsToContents();
        t->horizontalHeader()->setStretchLastSection(true);
    }
    select(m_attachments, attachment);
    select(m_statements, statement);
    m_status->setText(
        QStringLiteral("Obnoveno %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("H:mm:ss"))));
    updateButtons();
}

void MonitorDock::updateButtons()
{
    // Each button needs both a snapshot and a selected row in its own table.
    m_stop->setEnabled(m_snapshot && selectedId(m_statements) != 0);
    m_end->setEnabled(m_snapshot && selectedId(m_attachments) != 0);
}

void MonitorDock::stopStatement()
{
    const qint64 id = selectedId(m_statements);
    if (!m_snapshot || id == 0)
        return;
    QString sql;
    qint64 attachment = 0;
    // The statement is looked up only for the question's text. If it is missing from the snapshot,
    // the question shows attachment 0 and no SQL.
    for (const MonitorSnapshot::Statement &st : m_snapshot->statements)
        if (st.id == id) {
            sql = st.sql.simplified();
            attachment = st.attachmentId;
        }
    // SQL longer than 200 characters is cut to 200 plus an ellipsis, so the question stays
    // readable.
    if (sql.size() > 200)
        sql = sql.left(200) + QStringLiteral("…");
    if (PolozitOtazku(m_prompts, kTitle, QStringLiteral("Zastavit příkaz"),
                      QStringLiteral("Zastavit příkaz připojení %1?\r\n%2\r\nPříkaz skončí chybou „zrušeno“; "
                                     "připojení zůstane otevřené.")
                          .arg(attachment)
                          .arg(sql),
                      QString(), this) != Prompts::Yes)
        return;
    // The outcome arrives later through actionDone.
    m_session->cancelStatement(id);
}

void MonitorDock::endAttachment()
{
    const qint64 id = selectedId(m_attachments);
    if (!m_snapshot || id == 0)
        return;
    const MonitorSnapshot::Attachment *a = m_snapshot->attachment(id);
    // Ending the monitor's own attachment is refused before any question is asked.
    if (a && a->own) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Monitor nemůže odpojit své vlastní připojení."), this);
        return;
    }
    // Shows the id with the user and the address, or "místní" for an empty address. When the
    // attachment is not in the snapshot, only the bare id is shown.
    const QString who =
        a ? QStringLiteral("%1 (%2, %3)")
                .arg(id)
                .arg(a->user, a->remoteAddress.isEmpty() ? QStringLiteral("místní") : a->remoteAddress)
          : QString::number(id);
    if (PolozitOtazku(
            m_prompts, kTitle, QStringLiteral("Odpojit"),
            QStringLiteral("Ukončit připojení %1?\r\nJeho nepotvrzená práce se vrátí zpět.").arg(who),
            QString(), this) != Prompts::Yes)
        return;
    m_session->endAttachment(id);
}

void MonitorDock::showEvent(QShowEvent *event)
{
    QDockWidget::showEvent(event);
    // Polling resumes with an immediate read, but only once follow has started the session.
    if (m_session->isStarted()) {
        m_timer->start();
        refresh();
    }
}

void MonitorDock::hideEvent(QHideEvent *event)
{
    QDockWidget::hideEvent(event);
    // Nothing is read while nobody looks.
    m_timer->stop();
}

void MonitorDock::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    // Emitted only for an accepted close, so a listener can tell a close by the user from a plain
    // hide.
    if (event->isAccepted())
        emit closedByUser();
}
