#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "database/DatabaseError.h"

class Connection;
class QThread;
class QWidget;
struct ServerLogin;

// Attaching to a server beside the window, with "Připojuji k serveru…" and a "Zastavit" button
// (Esc too) shown over it: the window keeps drawing, and the user can give up waiting at once. The
// engine's own attempt cannot be interrupted; a stopped one ends by itself within its time limit
// and whatever it attached is closed then.
class ServerAttach : public QObject
{
    Q_OBJECT

public:
    enum class Result { Attached, Failed, Stopped };

    explicit ServerAttach(QObject *parent = nullptr);
    // Waits for the attempts that were stopped (each within its time limit) and closes their
    // attachments.
    ~ServerAttach() override;

    // Attaches the login into target (closed first). Attached: target is open with the login's
    // settings. Failed: error holds why. Stopped: target stays closed.
    Result attach(Connection &target, const ServerLogin &login, QWidget *window,
                  std::optional<DatabaseError> &error);

    // Stopped attempts that have not ended yet.
    int pendingCount() const { return int(m_abandoned.size()); }

signals:
    // The waiting window is shown (its object name "ConnectingDialog").
    void waiting(QWidget *dialog);

private:
    struct Attempt;
    void forget(QThread *thread);

    QList<std::pair<QThread *, std::shared_ptr<Attempt>>> m_abandoned;
};
