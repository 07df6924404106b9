#pragma once

#include "database/DatabaseAddress.h"
#include "database/ServerLogin.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace TestSupport {

// A Firebird 3 server of the test's own (/usr/sbin/firebird of firebird3.0-server), run as a plain
// child process on 127.0.0.1 and a free port. Its configuration, lock folder, temporary files and a
// copy of the security database live in a temporary folder; the server holds one user with a
// password and one database that user owns. The test process keeps its own client settings, so
// the embedded engine goes on working beside it. The destructor stops the server by its process
// id (SIGTERM, then SIGKILL) and removes the folder.
class FirebirdServer
{
public:
    struct Options
    {
        QString wireCrypt = QStringLiteral("Enabled"); // Disabled, Enabled or Required
        // The user may manage the server's users when attached with the role RDB$ADMIN.
        bool administrator = false;
    };

    // Throws std::runtime_error saying why when the server cannot be set up or does not start.
    FirebirdServer();
    explicit FirebirdServer(const Options &options);
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    static QString host() { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    qint64 processId() const;
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // Everything the server and its tests write lives below this folder.
    QString folder() const { return m_dir.path(); }
    // The server's database, created through the server by the user.
    DatabaseAddress database() const;
    // Another database path on the server (not created).
    DatabaseAddress address(const QString &fileName) const;
    // The user's login to the database.
    ServerLogin login() const;

    // The folder the client configuration of clientRoot() lives in: a root the client library reads
    // through FIREBIRD in a child process, with WireCrypt set as given.
    QString clientRoot(const QString &wireCrypt);

    // Makes the server know path under the alias name (its databases.conf, read again at the next
    // attachment); false when the file cannot be written.
    bool addAlias(const QString &name, const QString &path);

    // Mirrors the installed engine into root, for a process run with FIREBIRD=root; databasesConf
    // becomes root's databases.conf. False when a file cannot be made.
    static bool makeEngineRoot(const QString &root, const QByteArray &databasesConf = {});

    // A TCP port on 127.0.0.1 that nothing listens on at the moment of the call.
    static int freePort();

    // Path of the folder holding firebird.msg, plugins and intl of the installed engine.
    static QString engineFolder();

private:
    void prepareRoot();
    void writeConfig();
    void createUser();
    void start();
    void waitUntilListening();
    void createDatabase();
    void stop();
    QProcessEnvironment serverEnvironment() const;
    [[noreturn]] void fail(const QString &why) const;

    Options m_options;
    QTemporaryDir m_dir;
    QString m_root;
    int m_port = 0;
    QString m_user;
    QString m_password;
    std::unique_ptr<QProcess> m_process;
};

} // namespace TestSupport
