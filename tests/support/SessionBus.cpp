/*
 * Builds an isolated desktop session for keychain tests. The constructor points HOME and the XDG
 * folders at a temporary directory and drops the user's display and desktop variables. It then
 * sets DBUS_SESSION_BUS_ADDRESS to one of three targets: a socket that does not exist, a socket
 * that listens but never answers, or a private dbus-daemon with gnome-keyring-daemon on it. These
 * are process-wide environment variables, so runTests builds the bus after googletest has taken
 * its flags and before run(). It tears the bus down afterwards. current() exposes the one live
 * instance through a file-level pointer.
 */
#include "support/SessionBus.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace TestSupport {

namespace {
// Set at the end of the constructor and cleared first thing in the destructor, so it is non-null
// only while a fully set-up bus exists.
SessionBus *s_current = nullptr;

void stopProcess(std::unique_ptr<QProcess> &p)
{
    // Sends SIGTERM first and allows five seconds, then SIGKILL with another five. A process that
    // never started or has already ended is simply released.
    if (p && p->state() != QProcess::NotRunning) {
        ::kill(pid_t(p->processId()), SIGTERM);
        if (!p->waitForFinished(5000)) {
            ::kill(pid_t(p->processId()), SIGKILL);
            p->waitForFinished(5000);
        }
    }
    p.reset();
}

[[noreturn]] void fail(const QString &why)
{
    throw std::runtime_error(("The test's session bus cannot be set up: " + why).toStdString());
}
} // namespace

SessionBus *SessionBus::current()
{
    return s_current;
}

SessionBus::Kind SessionBus::fromArguments(int &argc, char **argv)
{
    Kind kind = Kind::Keyring;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // Matched arguments are dropped by moving the rest to the front, and argv[0] stays.
        // Example: {prog, --bus=silent, --x} becomes {prog, --x}, with argc 2 and Kind::Silent. A
        // later --bus option overrides an earlier one.
        if (std::strcmp(argv[i], "--bus=none") == 0)
            kind = Kind::None;
        else if (std::strcmp(argv[i], "--bus=silent") == 0)
            kind = Kind::Silent;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return kind;
}

int SessionBus::runTests(int &argc, char **argv, const std::function<std::string(Kind)> &suitesFor,
                         const std::function<int()> &run)
{
    ::testing::InitGoogleTest(&argc, argv);
    // googletest has already removed its own flags, so only the bus options and other leftovers
    // remain here.
    const Kind kind = fromArguments(argc, argv);
    std::unique_ptr<SessionBus> bus;
    try {
        bus = std::make_unique<SessionBus>(kind);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // "*" is googletest's default filter, so suites are narrowed to those suitesFor names only
    // when no filter was given.
    if (::testing::GTEST_FLAG(filter) == "*")
        ::testing::GTEST_FLAG(filter) = suitesFor(kind);
    const int result = run();
    bus.reset();
    return result;
}

SessionBus::SessionBus(Kind kind) : m_kind(kind)
{
    if (!m_home.isValid())
        fail(QStringLiteral("no temporary folder"));
    // Every XDG location and the runtime directory lie under the one temporary home, so whatever
    // libraries write goes away with it and can be searched by filesHolding.
    const QByteArray home = m_home.path().toLocal8Bit();
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home);
    // Removing these keeps libraries from finding the user's real display, desktop session or
    // keyring.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_KEYRING_CONTROL"})
        qunsetenv(name);

    switch (kind) {
    case Kind::None:
        // The socket path lies inside the fresh home and is never created, so every D-Bus
        // connection fails at once.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus");
        break;
    case Kind::Silent: {
        // Takes connections and never answers: a hung bus.
        const QByteArray path = home + "/silent-bus";
        m_silentSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        qstrncpy(a.sun_path, path.constData(), sizeof a.sun_path);
        // Connections complete into the listen backlog of 8, but nothing ever accepts or reads
        // them, so clients wait on the bus instead of failing.
        if (m_silentSocket < 0 || ::bind(m_silentSocket, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_silentSocket, 8) != 0)
            fail(QStringLiteral("cannot listen on %1").arg(QString::fromLocal8Bit(path)));
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
        break;
    }
    case Kind::Keyring:
        startKeyring();
        break;
    }
    // Only reached when every step succeeded, since fail() throws.
    s_current = this;
}

SessionBus::~SessionBus()
{
    s_current = nullptr;
    // The keyring daemon is stopped before the bus it is registered on.
    stopProcess(m_keyring);
    stopProcess(m_bus);
    if (m_silentSocket >= 0)
        ::close(m_silentSocket);
}

void SessionBus::startKeyring()
{
    m_bus = std::make_unique<QProcess>();
    m_bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address")});
    if (!m_bus->waitForStarted(10000))
        fail(QStringLiteral("dbus-daemon does not start (package dbus-daemon): ") + m_bus->errorString());
    // With --print-address the daemon writes its address as the first line of standard output;
    // waiting for that line also means the bus is up.
    if (!m_bus->waitForReadyRead(10000))
        fail(QStringLiteral("dbus-daemon printed no address"));
    // Set before the keyring daemon starts, so the child inherits it and registers on this private
    // bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->readLine().trimmed());

    m_keyring = std::make_unique<QProcess>();
    m_keyring->start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring->waitForStarted(10000))
        fail(QStringLiteral("gnome-keyring-daemon does not start (package gnome-keyring): ") +
             m_keyring->errorString());
    // The login keyring is created and unlocked with what comes on standard input.
    m_keyring->write("velurion-keyring-test");
    m_keyring->waitForBytesWritten(5000);
    // Closing standard input ends the unlock password the daemon reads.
    m_keyring->closeWriteChannel();
    // Polls up to 100 times, about 100 ms apart plus each probe's own run time, until
    // org.freedesktop.secrets has an owner on the bus.
    for (int i = 0; i < 100; ++i) {
        QProcess probe;
        probe.start(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                     QStringLiteral("string:org.freedesktop.secrets")});
        probe.waitForFinished(5000);
        if (probe.readAllStandardOutput().contains("boolean true"))
            return;
        // A keyring daemon that has exited will never register, so polling stops and its standard
        // error is reported.
        if (m_keyring->state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    fail(QStringLiteral("gnome-keyring-daemon did not offer org.freedesktop.secrets: ") +
         QString::fromLocal8Bit(m_keyring->readAllStandardError()));
}

QStringList SessionBus::filesHolding(const QString &text) const
{
    // Searches only below the temporary home.
    return TestSupport::filesHolding(m_home.path(), text);
}

} // namespace TestSupport
