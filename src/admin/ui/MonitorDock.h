#pragma once

#include <QDockWidget>
#include <memory>

#include "admin/MonitorSnapshot.h"

class Connection;
class MonitorSession;
class Prompts;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

// The dock "Monitor": the attachments to the open database (user, address, program, since when,
// state), their transactions (isolation, age; the oldest active one and its attachment
// highlighted) and their running statements (text, since when, records read), from the MON$
// tables on an attachment of its own, read every two seconds beside the window while the dock is
// open. "Zastavit příkaz" stops the selected statement and "Odpojit" ends the selected attachment,
// both after asking; the monitor's own attachment is never ended.
class MonitorDock : public QDockWidget
{
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 2000;

    MonitorDock(Prompts &prompts, QWidget *parent = nullptr);
    ~MonitorDock() override;

    // Watches the database of the connection (its settings only), or nothing when it is closed.
    void follow(const Connection &connection);
    void stopFollowing();

    void refresh();
    void stopStatement();
    void endAttachment();

    MonitorSession &session() const { return *m_session; }
    const MonitorSnapshot *snapshot() const { return m_snapshot.get(); }
    QTableWidget *attachmentsTable() const { return m_attachments; }
    QTableWidget *transactionsTable() const { return m_transactions; }
    QTableWidget *statementsTable() const { return m_statements; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *endButton() const { return m_end; }
    QLabel *statusLabel() const { return m_status; }

signals:
    // The dock's own close button hid it.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showSnapshot(const std::shared_ptr<const MonitorSnapshot> &snapshot);
    qint64 selectedId(QTableWidget *table) const;
    void select(QTableWidget *table, qint64 id);
    void updateButtons();

    Prompts &m_prompts;
    std::unique_ptr<MonitorSession> m_session;
    std::shared_ptr<const MonitorSnapshot> m_snapshot;
    QTimer *m_timer;
    QTableWidget *m_attachments;
    QTableWidget *m_transactions;
    QTableWidget *m_statements;
    QPushButton *m_stop;
    QPushButton *m_end;
    QLabel *m_status;
};
