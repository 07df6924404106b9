/*
 * Opens a Connection on a QThread of its own while a local event loop keeps the window drawing and
 * shows a busy dialog with a stop button. Worker and caller share an Attempt through a shared_ptr:
 * the worker fills its connection or error, and the caller reads it only after the thread has
 * ended. If the user stops before the thread ends, the thread and its Attempt go into m_abandoned.
 * forget() closes them when the thread finishes, and the destructor closes any still pending.
 */
#include "connect/ui/ServerAttach.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "database/Connection.h"
#include "database/FbClient.h"
#include "database/ServerLogin.h"

// Shared by the worker lambda and attach(), so it outlives attach() when an attempt is abandoned.
struct ServerAttach::Attempt
{
    Connection connection;
    // Written only by the worker; read only after the thread has finished.
    std::optional<DatabaseError> error;
};

namespace {

QDialog *connectingDialog(const ServerLogin &login, QWidget *window)
{
    auto *dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("ConnectingDialog"));
    dialog->setWindowTitle(QStringLiteral("Připojení k serveru"));
    // Application-modal, so the rest of the application takes no input while the local loop runs.
    dialog->setWindowModality(Qt::ApplicationModal);
    auto *label = new QLabel(QStringLiteral("Připojuji k serveru %1…\nČekám nejvýše %2 s.")
                                 .arg(login.address.serverName())
                                 .arg(login.timeout),
                             dialog);
    label->setObjectName(QStringLiteral("connectingLabel"));
    auto *bar = new QProgressBar(dialog);
    bar->setObjectName(QStringLiteral("connectingProgress"));
    // A range of 0..0 makes the bar a busy indicator with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setAccessibleName(QStringLiteral("Připojování"));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *stop = buttons->addButton(QStringLiteral("&Zastavit"), QDialogButtonBox::RejectRole);
    stop->setObjectName(QStringLiteral("stopButton"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(buttons);
    dialog->setMinimumWidth(360);
    return dialog;
}

} // namespace

ServerAttach::ServerAttach(QObject *parent) : QObject(parent) {}

ServerAttach::~ServerAttach()
{
    // Blocks until each abandoned attempt ends by itself, then closes whatever it attached.
    for (const auto &[thread, attempt] : m_abandoned) {
        thread->wait();
        attempt->connection.close();
        delete thread;
    }
}

ServerAttach::Result ServerAttach::attach(Connection &target, const ServerLogin &login, QWidget *window,
                                          std::optional<DatabaseError> &error)
{
    // Cleared first, so a value from an earlier call never reaches a caller that gets Attached or
    // Stopped.
    error.reset();
    if (target.isOpen())
        target.close();
    // The library is loaded here, not by two threads at once; a missing one fails at once.
    try {
        FbClient::provider();
    } catch (const DatabaseError &e) {
        error = e;
        return Result::Failed;
    }
    auto attempt = std::make_shared<Attempt>();
    login.applyTo(attempt->connection);
    // A thread of its own per attempt rather than a JobThread: a stopped attempt may still wait
    // for a server that does not answer, and the next one must not queue behind it.
    QThread *thread = QThread::create([attempt] {
        try {
            attempt->connection.open();
        } catch (const DatabaseError &e) {
            attempt->error = e;
        } catch (...) {
            // Any other exception becomes a DatabaseError, so nothing escapes the thread function.
            attempt->error = DatabaseError(currentErrorMessage());
        }
    });
    thread->setObjectName(QStringLiteral("ServerAttach"));

    std::unique_ptr<QDialog> dialog(connectingDialog(login, window));
    QEventLoop loop;
    bool stopped = false;
    // Connected before start() so the finish cannot be missed.
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    connect(dialog.get(), &QDialog::rejected, &loop, [&] {
        stopped = true;
        loop.quit();
    });
    thread->start();
    dialog->show();
    // The slots run before the loop starts and may already reject the dialog; the check below then
    // skips exec().
    emit waiting(dialog.get());
    if (!thread->isFinished() && !stopped)
        loop.exec();
    dialog->hide();

    // Still running after a stop: the thread is kept with its Attempt and released by forget()
    // once it finishes.
    if (stopped && !thread->isFinished()) {
        // Left to end by itself; what it attached then is closed.
        m_abandoned.append({thread, attempt});
        // Context object this: if ServerAttach is destroyed first, the connection drops and the
        // destructor waits instead.
        connect(thread, &QThread::finished, this, [this, thread] { forget(thread); });
        return Result::Stopped;
    }
    thread->wait();
    delete thread;
    // Stopped, but the thread finished in the meantime: a connection it may have opened is closed,
    // not handed over.
    if (stopped) {
        attempt->connection.close();
        return Result::Stopped;
    }
    if (attempt->error) {
        error = attempt->error;
        return Result::Failed;
    }
    // Moves the open attachment into target; the Attempt is released at return.
    target.takeAttachment(attempt->connection);
    return Result::Attached;
}

// Runs from the thread's finished signal. It removes the entry, joins the thread, closes its
// connection and defers the QThread's deletion to the event loop. A thread not in the list is
// ignored.
void ServerAttach::forget(QThread *thread)
{
    for (qsizetype i = 0; i < m_abandoned.size(); ++i) {
        if (m_abandoned.at(i).first == thread) {
            const std::shared_ptr<Attempt> attempt = m_abandoned.at(i).second;
            m_abandoned.removeAt(i);
            thread->wait();
            attempt->connection.close();
            thread->deleteLater();
            return;
        }
    }
}
