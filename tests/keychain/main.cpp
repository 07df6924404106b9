#include "KeychainEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
KeychainEnvironment::Bus g_bus = KeychainEnvironment::Bus::Keyring;
QString g_home;

// A process of the test's own, stopped by its id.
struct Child
{
    std::unique_ptr<QProcess> process;
    ~Child()
    {
        if (process && process->state() != QProcess::NotRunning) {
            ::kill(pid_t(process->processId()), SIGTERM);
            if (!process->waitForFinished(5000)) {
                ::kill(pid_t(process->processId()), SIGKILL);
                process->waitForFinished(5000);
            }
        }
    }
};

// A socket that takes connections and never answers: a session bus that hangs.
int silentSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    qstrncpy(a.sun_path, p.constData(), sizeof a.sun_path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0)
        return -1;
    return fd;
}

QString startBusAndKeyring(Child &bus, Child &keyring)
{
    bus.process = std::make_unique<QProcess>();
    bus.process->start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!bus.process->waitForStarted(10000))
        return QStringLiteral("dbus-daemon does not start (package dbus-daemon): ") +
               bus.process->errorString();
    if (!bus.process->waitForReadyRead(10000))
        return QStringLiteral("dbus-daemon printed no address");
    const QByteArray address = bus.process->readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    keyring.process = std::make_unique<QProcess>();
    keyring.process->start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!keyring.process->waitForStarted(10000))
        return QStringLiteral("gnome-keyring-daemon does not start (package gnome-keyring): ") +
               keyring.process->errorString();
    // The login keyring's password; created and unlocked with it.
    keyring.process->write("velurion-keyring-test");
    keyring.process->waitForBytesWritten(5000);
    keyring.process->closeWriteChannel();
    // Ready once it owns the Secret Service name on the bus.
    for (int i = 0; i < 100; ++i) {
        QProcess probe;
        probe.start(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                     QStringLiteral("string:org.freedesktop.secrets")});
        probe.waitForFinished(5000);
        if (probe.readAllStandardOutput().contains("boolean true"))
            return {};
        if (keyring.process->state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    return QStringLiteral("gnome-keyring-daemon did not offer org.freedesktop.secrets: ") +
           QString::fromLocal8Bit(keyring.process->readAllStandardError());
}
} // namespace

namespace KeychainEnvironment {
Bus bus()
{
    return g_bus;
}
QString home()
{
    return g_home;
}
} // namespace KeychainEnvironment

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--bus=none")
        g_bus = KeychainEnvironment::Bus::None;
    else if (mode == "--bus=silent")
        g_bus = KeychainEnvironment::Bus::Silent;

    // Nothing of the user's own session: no desktop, no display, a home of the test's own.
    QTemporaryDir home;
    g_home = home.path();
    qputenv("HOME", g_home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (g_home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (g_home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (g_home + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", g_home.toLocal8Bit());
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_KEYRING_CONTROL"})
        qunsetenv(name);

    Child bus;
    Child keyring;
    int silent = -1;
    QString failure;
    switch (g_bus) {
    case KeychainEnvironment::Bus::None:
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                ("unix:path=" + g_home + QStringLiteral("/no-bus")).toLocal8Bit());
        break;
    case KeychainEnvironment::Bus::Silent:
        silent = silentSocket(g_home + QStringLiteral("/silent-bus"));
        if (silent < 0)
            failure = QStringLiteral("cannot listen on %1/silent-bus").arg(g_home);
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                ("unix:path=" + g_home + QStringLiteral("/silent-bus")).toLocal8Bit());
        break;
    case KeychainEnvironment::Bus::Keyring:
        failure = startBusAndKeyring(bus, keyring);
        break;
    }
    if (!failure.isEmpty()) {
        fprintf(stderr, "The keychain tests cannot run: %s\n", qPrintable(failure));
        return 1;
    }
    // Each bus has its own suite.
    if (::testing::GTEST_FLAG(filter) == "*") {
        const char *suite = g_bus == KeychainEnvironment::Bus::Keyring ? "KeychainAvailable.*"
                            : g_bus == KeychainEnvironment::Bus::None  ? "KeychainMissing.*"
                                                                       : "KeychainHung.*";
        ::testing::GTEST_FLAG(filter) = suite;
    }
    QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    if (silent >= 0)
        ::close(silent);
    return result;
}
