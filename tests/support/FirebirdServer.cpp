/*
 * Builds and runs a private Firebird 3 server for tests inside a temporary folder. The constructor
 * mirrors the installed engine into a root folder, copies or builds a security database there,
 * writes firebird.conf and creates the user through isql on that copy, then picks a port, starts
 * the server and waits until it accepts connections, up to three attempts, and finally creates the
 * user's database through the server. Each isql run and the server get serverEnvironment, whose
 * FIREBIRD points at that root, so they read the private configuration. Any set-up failure throws
 * std::runtime_error through fail.
 */
#include "support/FirebirdServer.h"

#include <stdexcept>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include "database/Connection.h"
#include "database/Error.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace TestSupport {

namespace {
// Debian's install paths; the constructor checks that both executables exist, and when the system
// security database cannot be read it is built from the script.
const char kServerBinary[] = "/usr/sbin/firebird";
const char kIsql[] = "/usr/bin/isql-fb";
const char kSystemSecurityDb[] = "/var/lib/firebird/3.0/system/security3.fdb";
const char kSecuritySql[] = "/usr/share/firebird/3.0/security.sql";
// Limit for waitUntilListening, which polls every 50 ms, so about 400 tries.
constexpr int kStartSeconds = 20;

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // True only when the file opens, every byte is written and the flush succeeds; an existing
    // file is truncated.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size() && f.flush();
}

QByteArray readTail(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most the last 2000 bytes, for an error message; empty when the file cannot be read.
    return f.readAll().right(2000);
}

// The kernel hands out one of its ephemeral ports.
int unusedPort()
{
    // The socket is closed before returning, so the port is free only for the moment; 0 means a
    // step failed.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    // A completed connect means something listens on the port; a refusal or any other error gives
    // false.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Mirrors the engine's files a process reads below its root. The character set module must be a
// file of its own there: through a link the engine loads it but defines no character set.
bool mirrorEngine(const QString &engine, const QString &root)
{
    QDir dir(root);
    // Stops at the first step that fails; QFile::copy does not overwrite, so the root must not
    // hold these files yet, and plugins is linked rather than copied.
    return dir.mkpath(QStringLiteral("intl")) &&
           QFile::link(engine + QStringLiteral("/plugins"), root + QStringLiteral("/plugins")) &&
           QFile::copy(engine + QStringLiteral("/firebird.msg"), root + QStringLiteral("/firebird.msg")) &&
           QFile::copy(engine + QStringLiteral("/plugins.conf"), root + QStringLiteral("/plugins.conf")) &&
           QFile::copy(engine + QStringLiteral("/intl/libfbintl.so"),
                       root + QStringLiteral("/intl/libfbintl.so")) &&
           QFile::copy(engine + QStringLiteral("/intl/fbintl.conf"),
                       root + QStringLiteral("/intl/fbintl.conf"));
}
} // namespace

int FirebirdServer::freePort()
{
    return unusedPort();
}

QString FirebirdServer::engineFolder()
{
    // The common path is tried first, then firebird/3.0 below every folder under /usr/lib; the
    // first holding both firebird.msg and plugins wins, and none gives an empty text.
    QStringList candidates{QStringLiteral("/usr/lib/firebird/3.0")};
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString &arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates << lib.filePath(arch + QStringLiteral("/firebird/3.0"));
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c + QStringLiteral("/firebird.msg")) &&
            QFileInfo::exists(c + QStringLiteral("/plugins")))
            return c;
    }
    return {};
}

FirebirdServer::FirebirdServer() : FirebirdServer(Options{}) {}

// The password is Vt- and 20 hex digits of a fresh UUID, so each server gets its own.
FirebirdServer::FirebirdServer(const Options &options)
    : m_options(options), m_dir(QDir::temp().filePath(QStringLiteral("velurion-fbserver-XXXXXX"))),
      m_user(QStringLiteral("VELURION_TEST")),
      m_password(QStringLiteral("Vt-") + QUuid::createUuid().toString(QUuid::Id128).left(20))
{
    if (!m_dir.isValid())
        fail(QStringLiteral("cannot create a temporary folder: %1").arg(m_dir.errorString()));
    if (!QFileInfo(QString::fromLatin1(kServerBinary)).isExecutable())
        fail(QStringLiteral("%1 is missing; install the Debian package firebird3.0-server")
                 .arg(QString::fromLatin1(kServerBinary)));
    if (!QFileInfo(QString::fromLatin1(kIsql)).isExecutable())
        fail(QStringLiteral("%1 is missing; install the Debian package firebird3.0-utils")
                 .arg(QString::fromLatin1(kIsql)));
    prepareRoot();
    // Written once while the port is still 0, so the isql of createUser already finds
    // firebird.conf in the root naming the security database and the Srp user manager.
    writeConfig();
    createUser();
    // Another process may take the port between the look-up and the start: try a few.
    for (int attempt = 1;; ++attempt) {
        m_port = freePort();
        // This check is outside the try, so a missing port throws at once without another attempt.
        if (m_port == 0)
            fail(QStringLiteral("no free TCP port on 127.0.0.1"));
        // Rewritten on every attempt because the port in it changes.
        writeConfig();
        try {
            start();
            waitUntilListening();
            break;
        } catch (const std::runtime_error &) {
            stop();
            if (attempt == 3)
                throw;
        }
    }
    // Only once the server listens, since the database is created through it.
    createDatabase();
}

FirebirdServer::~FirebirdServer()
{
    stop();
}

qint64 FirebirdServer::processId() const
{
    // 0 before the first start and after stop.
    return m_process ? m_process->processId() : 0;
}

DatabaseAddress FirebirdServer::address(const QString &fileName) const
{
    return DatabaseAddress::server(host(), m_port, m_dir.filePath(QStringLiteral("data/") + fileName));
}

DatabaseAddress FirebirdServer::database() const
{
    return address(QStringLiteral("server.fdb"));
}

ServerLogin FirebirdServer::login() const
{
    ServerLogin l;
    l.address = database();
    l.user = m_user;
    l.password = m_password;
    return l;
}

void FirebirdServer::fail(const QString &why) const
{
    throw std::runtime_error(("The test's Firebird server cannot be started: " + why).toStdString());
}

QProcessEnvironment FirebirdServer::serverEnvironment() const
{
    // FIREBIRD makes the client library and server read the mirrored root; the lock and tmp
    // folders belong to this server alone, and ISC_USER and ISC_PASSWORD are removed so the
    // caller's settings do not supply credentials.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), m_root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_dir.filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), m_dir.filePath(QStringLiteral("tmp")));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

void FirebirdServer::prepareRoot()
{
    const QString engine = engineFolder();
    if (engine.isEmpty())
        fail(QStringLiteral("the engine's folder (firebird.msg, plugins) was not found below /usr/lib; "
                            "install firebird3.0-server-core and firebird3.0-common"));
    m_root = m_dir.filePath(QStringLiteral("root"));
    const QDir dir(m_dir.path());
    // lock and tmp must exist before any process uses FIREBIRD_LOCK and FIREBIRD_TMP; data holds
    // the databases.
    for (const char *sub : {"root", "lock", "tmp", "data"}) {
        if (!dir.mkpath(QString::fromLatin1(sub)))
            fail(QStringLiteral("cannot create %1").arg(dir.filePath(QString::fromLatin1(sub))));
    }
    if (!mirrorEngine(engine, m_root))
        fail(QStringLiteral("cannot mirror the engine's files of %1 into %2").arg(engine, m_root));

    // Debian keeps the server's security database here, readable by root and the firebird group;
    // anyone else builds a fresh one from the package's script.
    const QString security = m_root + QStringLiteral("/security3.fdb");
    // The copy fails when the system file cannot be read; isql then creates the database and runs
    // the package's script through standard input, and success also needs the file to exist
    // afterwards.
    if (!QFile::copy(QString::fromLatin1(kSystemSecurityDb), security)) {
        QProcess isql;
        isql.setProcessEnvironment(serverEnvironment());
        isql.start(QString::fromLatin1(kIsql),
                   {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
        isql.write("CREATE DATABASE '" + security.toUtf8() + "' DEFAULT CHARACTER SET UTF8;\nINPUT '" +
                   QByteArray(kSecuritySql) + "';\nCOMMIT;\nEXIT;\n");
        isql.closeWriteChannel();
        if (!isql.waitForFinished(60000) || isql.exitCode() != 0 || !QFileInfo::exists(security))
            fail(
                QStringLiteral("%1 is not readable and building one from %2 failed: %3")
                    .arg(QString::fromLatin1(kSystemSecurityDb), QString::fromLatin1(kSecuritySql),
                         QString::fromLocal8Bit(isql.readAllStandardError() + isql.readAllStandardOutput())));
    }
    // Only the owner may read or write the copy.
    QFile::setPermissions(security, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The alias security.db points at the copy and forbids attaching it remotely.
    const QByteArray aliases = "security.db = " + security.toUtf8() + "\n{\n    RemoteAccess = false\n}\n";
    if (!writeFile(m_root + QStringLiteral("/databases.conf"), aliases))
        fail(QStringLiteral("cannot write the configuration into %1").arg(m_root));
}

void FirebirdServer::writeConfig()
{
    const QByteArray conf = "# The test's own server: nothing of the system's service is used.\n"
                            "RemoteServicePort = " +
                            QByteArray::number(m_port) +
                            "\n"
                            "RemoteBindAddress = 127.0.0.1\n"
                            "ServerMode = Super\n"
                            "WireCrypt = " +
                            m_options.wireCrypt.toLatin1() +
                            "\n"
                            "SecurityDatabase = " +
                            m_root.toUtf8() +
                            "/security3.fdb\n"
                            "AuthServer = Srp\n"
                            "UserManager = Srp\n"
                            "UdfAccess = None\n";
    if (!writeFile(m_root + QStringLiteral("/firebird.conf"), conf))
        fail(QStringLiteral("cannot write the configuration into %1").arg(m_root));
}

void FirebirdServer::createUser()
{
    // Through the embedded engine on the copy, before the server holds it; the script goes through
    // standard input so the password is never in a file.
    QProcess isql;
    isql.setProcessEnvironment(serverEnvironment());
    isql.start(QString::fromLatin1(kIsql),
               {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), m_root + QStringLiteral("/security3.fdb")});
    // GRANT CREATE DATABASE lets createDatabase run as this user; the admin role is added only
    // when Options asks for it.
    isql.write("CREATE USER " + m_user.toLatin1() + " PASSWORD '" + m_password.toLatin1() + "'" +
               (m_options.administrator ? " GRANT ADMIN ROLE" : "") + ";\nGRANT CREATE DATABASE TO USER " +
               m_user.toLatin1() + ";\nCOMMIT;\nEXIT;\n");
    isql.closeWriteChannel();
    // -bail stops at the first failing statement, and a crash counts as failure whatever exit code
    // is read.
    if (!isql.waitForFinished(60000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        fail(QStringLiteral("creating the user through isql-fb failed: %1")
                 .arg(QString::fromLocal8Bit(isql.readAllStandardError() + isql.readAllStandardOutput())));
}

void FirebirdServer::start()
{
    // A fresh QProcess each attempt; stop has already reset the one before.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(serverEnvironment());
    m_process->setWorkingDirectory(m_dir.path());
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("server.out")));
    // Standard output truncates server.out and standard error appends to it, so both land in the
    // one log that waitUntilListening quotes.
    m_process->setStandardErrorFile(m_dir.filePath(QStringLiteral("server.out")), QIODevice::Append);
#ifdef __linux__
    // A test that dies must not leave its server running.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    m_process->start(QString::fromLatin1(kServerBinary), {});
    if (!m_process->waitForStarted(10000))
        fail(QStringLiteral("%1 did not start: %2")
                 .arg(QString::fromLatin1(kServerBinary), m_process->errorString()));
}

void FirebirdServer::waitUntilListening()
{
    QElapsedTimer timer;
    timer.start();
    // A process that already ended fails at once with the log's tail; otherwise polling goes on
    // until kStartSeconds pass.
    while (!accepts(m_port)) {
        if (m_process->state() == QProcess::NotRunning)
            fail(QStringLiteral("%1 ended with code %2 before listening on port %3: %4")
                     .arg(QString::fromLatin1(kServerBinary))
                     .arg(m_process->exitCode())
                     .arg(m_port)
                     .arg(QString::fromLocal8Bit(readTail(m_dir.filePath(QStringLiteral("server.out"))))));
        if (timer.elapsed() > kStartSeconds * 1000)
            fail(QStringLiteral("%1 (pid %2) does not listen on 127.0.0.1:%3 after %4 s")
                     .arg(QString::fromLatin1(kServerBinary))
                     .arg(m_process->processId())
                     .arg(m_port)
                     .arg(kStartSeconds));
        QThread::msleep(50);
    }
}

void FirebirdServer::createDatabase()
{
    Connection c;
    login().applyTo(c);
    try {
        c.createDatabase();
    } catch (const Error &e) {
        fail(QStringLiteral("creating %1 through the server failed: %2")
                 .arg(database().toString(), e.message()));
    }
}

QString FirebirdServer::clientRoot(const QString &wireCrypt)
{
    // One folder per WireCrypt value, made on the first call and returned as is afterwards;
    // failures of the folder, mirror or file steps are not reported.
    const QString root = m_dir.filePath(QStringLiteral("client-") + wireCrypt);
    if (QFileInfo::exists(root))
        return root;
    QDir().mkpath(root);
    mirrorEngine(engineFolder(), root);
    writeFile(root + QStringLiteral("/firebird.conf"), "WireCrypt = " + wireCrypt.toLatin1() + "\n");
    return root;
}

bool FirebirdServer::addAlias(const QString &name, const QString &path)
{
    QFile f(m_root + QStringLiteral("/databases.conf"));
    // Appends one line "name = path"; a write of zero bytes counts as failure.
    return f.open(QIODevice::Append) && f.write(name.toUtf8() + " = " + path.toUtf8() + "\n") > 0 &&
           f.flush();
}

bool FirebirdServer::makeEngineRoot(const QString &root, const QByteArray &databasesConf)
{
    const QString engine = engineFolder();
    // False when no engine folder is found, or when root already holds the mirrored files, since
    // mirrorEngine does not overwrite them.
    return !engine.isEmpty() && QDir().mkpath(root) && mirrorEngine(engine, root) &&
           writeFile(root + QStringLiteral("/databases.conf"), databasesConf);
}

void FirebirdServer::stop()
{
    // Called between start attempts and by the destructor; with no process there is nothing to
    // stop.
    if (!m_process)
        return;
    const qint64 pid = m_process->processId();
    // SIGTERM gives the server 15 s to shut down, then SIGKILL and 5 more seconds; the QProcess is
    // dropped in every case.
    if (pid > 0 && m_process->state() != QProcess::NotRunning) {
        ::kill(pid_t(pid), SIGTERM);
        if (!m_process->waitForFinished(15000)) {
            ::kill(pid_t(pid), SIGKILL);
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

} // namespace TestSupport
