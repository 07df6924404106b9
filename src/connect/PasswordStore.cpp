/*
 * Keeps server passwords in the system keychain through QKeychain jobs, each run synchronously by
 * run(): a local event loop waits for either the job's finished signal or a single-shot timer,
 * whichever comes first. Before any store, read or remove, the keychain is probed once by reading
 * a dummy entry. A timeout, or any error other than a missing entry, sets m_unavailable, and every
 * later operation then fails with that text. Each operation clears m_lastError first, so it holds
 * only the latest call's failure.
 */
#include "connect/PasswordStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "database/DatabaseAddress.h"

// finished stays false when the timer ran out before the job answered.
struct PasswordStore::Outcome
{
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

PasswordStore::PasswordStore(const QString &service) : m_service(service) {}

QString PasswordStore::failureText(const QString &what, int error, const QString &detail)
{
    QString reason;
    switch (error) {
    case QKeychain::AccessDeniedByUser:
        reason = QStringLiteral("přístup k němu uživatel odmítl");
        break;
    case QKeychain::AccessDenied:
        reason = QStringLiteral("přístup byl odepřen, úložiště je nejspíš zamčené");
        break;
    case QKeychain::NoBackendAvailable:
        reason = QStringLiteral("v systému žádné není (například GNOME Keyring nebo KWallet)");
        break;
    case QKeychain::NotImplemented:
        reason = QStringLiteral("úložiště tuto operaci neumí");
        break;
    case QKeychain::CouldNotDeleteEntry:
        reason = QStringLiteral("záznam nelze odstranit");
        break;
    default:
        reason = QStringLiteral("úložiště ohlásilo chybu");
        break;
    }
    // The Czech sentence first, the keychain's own words below it.
    QString text = what + QStringLiteral(": ") + reason + QLatin1Char('.');
    // For example, a detail of "  locked\n" adds the line "locked"; a detail of only spaces adds
    // nothing.
    if (!detail.trimmed().isEmpty())
        text += QLatin1Char('\n') + detail.trimmed();
    return text;
}

PasswordStore::~PasswordStore() = default;

void PasswordStore::setTimeouts(int probeMilliseconds, int operationMilliseconds)
{
    m_probeMs = probeMilliseconds;
    m_operationMs = operationMilliseconds;
}

QString PasswordStore::key(const DatabaseAddress &address, const QString &user)
{
    const QString name = user.trimmed();
    // The engine folds a user name to upper case unless it is quoted.
    const QString folded = name.startsWith(QLatin1Char('"')) ? name : name.toUpper();
    return folded + QLatin1Char('@') + address.serverName();
}

PasswordStore::Outcome PasswordStore::run(QKeychain::Job *job, int milliseconds)
{
    Outcome outcome;
    // The job must outlive its finished signal so that run can read the result; run decides below
    // when the job is deleted.
    job->setAutoDelete(false);
    // Never the library's plain-text file in place of a keychain.
    job->setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        outcome.finished = true;
        outcome.error = done->error();
        outcome.errorString = done->errorString();
        if (auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            outcome.text = reading->textData();
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    timer.start(milliseconds);
    // Skips the loop when the job has already reported back during start().
    if (!outcome.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (outcome.finished) {
        job->deleteLater();
    } else {
        // Left to end on its own; it deletes itself if it ever does.
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->setAutoDelete(true);
    }
    return outcome;
}

void PasswordStore::probe()
{
    if (m_probed)
        return;
    // Set before the job runs, so a probe that timed out or failed is never retried; its result
    // stays for the object's whole life.
    m_probed = true;
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(QStringLiteral("velurion-probe"));
    const Outcome o = run(job, m_probeMs);
    if (!o.finished)
        m_unavailable =
            QStringLiteral("Úložiště hesel systému neodpovědělo do %1 s.").arg((m_probeMs + 999) / 1000);
    else if (o.error != QKeychain::NoError && o.error != QKeychain::EntryNotFound)
        m_unavailable =
            failureText(QStringLiteral("Úložiště hesel systému není k dispozici"), o.error, o.errorString);
}

bool PasswordStore::isAvailable()
{
    probe();
    return m_unavailable.isEmpty();
}

QString PasswordStore::unavailableReason()
{
    probe();
    return m_unavailable;
}

bool PasswordStore::store(const DatabaseAddress &address, const QString &user, const QString &password)
{
    m_lastError.clear();
    if (!isAvailable()) {
        // The probe's reason becomes this call's error.
        m_lastError = m_unavailable;
        return false;
    }
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key(address, user));
    job->setTextData(password);
    const Outcome o = run(job, m_operationMs);
    if (!o.finished)
        m_lastError = QStringLiteral("Úložiště hesel systému neodpovědělo.");
    else if (o.error != QKeychain::NoError)
        m_lastError =
            failureText(QStringLiteral("Heslo nelze uložit do úložiště hesel"), o.error, o.errorString);
    return m_lastError.isEmpty();
}

std::optional<QString> PasswordStore::read(const DatabaseAddress &address, const QString &user)
{
    m_lastError.clear();
    if (!isAvailable()) {
        m_lastError = m_unavailable;
        return std::nullopt;
    }
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key(address, user));
    const Outcome o = run(job, m_operationMs);
    // A timeout counts as an error, unlike a missing entry below, which returns nullopt with
    // lastError left empty.
    if (!o.finished) {
        m_lastError = QStringLiteral("Úložiště hesel systému neodpovědělo.");
        return std::nullopt;
    }
    if (o.error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (o.error != QKeychain::NoError) {
        m_lastError =
            failureText(QStringLiteral("Heslo nelze přečíst z úložiště hesel"), o.error, o.errorString);
        return std::nullopt;
    }
    return o.text;
}

bool PasswordStore::remove(const DatabaseAddress &address, const QString &user)
{
    m_lastError.clear();
    if (!isAvailable()) {
        m_lastError = m_unavailable;
        return false;
    }
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key(address, user));
    const Outcome o = run(job, m_operationMs);
    // A missing entry is not an error here, since there is nothing left to remove.
    if (!o.finished)
        m_lastError = QStringLiteral("Úložiště hesel systému neodpovědělo.");
    else if (o.error != QKeychain::NoError && o.error != QKeychain::EntryNotFound)
        m_lastError =
            failureText(QStringLiteral("Heslo nelze odstranit z úložiště hesel"), o.error, o.errorString);
    return m_lastError.isEmpty();
}
