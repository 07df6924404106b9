#pragma once

#include <QString>
#include <optional>

class DatabaseAddress;

namespace QKeychain {
class Job;
}

// Server passwords in the system's keychain, one per server and user. Never falls back to a file of
// its own and never logs or prints a password. Every call waits for the keychain in a local event
// loop that ignores user input, for a limited time; a QCoreApplication must exist.
class PasswordStore
{
public:
    // service: the name the keychain files the program's entries under.
    explicit PasswordStore(const QString &service = QStringLiteral("Velurion"));
    ~PasswordStore();
    PasswordStore(const PasswordStore &) = delete;
    PasswordStore &operator=(const PasswordStore &) = delete;

    // Whether the keychain answers. Probed on the first call by reading an entry that does not
    // exist, for at most probeMilliseconds (a missing or hung service must not hold the program).
    bool isAvailable();
    // Why it is not, in Czech for a tooltip; empty when it is.
    QString unavailableReason();

    // Each returns false (nullopt for read) on failure with lastError() saying why; an entry that
    // does not exist reads as nullopt with an empty lastError(), and removes as success.
    bool store(const DatabaseAddress &address, const QString &user, const QString &password);
    std::optional<QString> read(const DatabaseAddress &address, const QString &user);
    bool remove(const DatabaseAddress &address, const QString &user);
    QString lastError() const { return m_lastError; }

    // The entry's name: the user (upper case unless quoted) at the server's "host/port".
    static QString key(const DatabaseAddress &address, const QString &user);

    void setTimeouts(int probeMilliseconds, int operationMilliseconds);

    // The user's text of a failure: what could not be done and, in Czech, why (error: the
    // keychain's QKeychain::Error), then the keychain's own words on a line of their own.
    static QString failureText(const QString &what, int error, const QString &detail);

private:
    struct Outcome;
    Outcome run(QKeychain::Job *job, int milliseconds);
    void probe();

    QString m_service;
    int m_probeMs = 3000;
    // The keychain may ask the user to unlock it first.
    int m_operationMs = 60000;
    bool m_probed = false;
    QString m_unavailable;
    QString m_lastError;
};
