#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

namespace TestSupport {

// The D-Bus session a keychain test runs against, with a home of its own and nothing of the
// user's desktop: a bus with a Secret Service (gnome-keyring-daemon, its login keyring unlocked),
// no bus at all, or a bus that takes connections and never answers. Must be set up in main()
// before Qt or GLib touch D-Bus; the processes are stopped by their ids when it goes.
class SessionBus
{
public:
    enum class Kind { Keyring, None, Silent };

    // "--bus=none" or "--bus=silent" among the arguments (taken out of them); Keyring otherwise.
    static Kind fromArguments(int &argc, char **argv);

    // The whole of a keychain test's main(): sets up the bus the arguments ask for, runs only the
    // suites suitesFor(kind) names unless a filter was given, and calls run() (which makes the
    // application and runs the tests) while the bus lives. Returns 1 when the bus does not start.
    static int runTests(int &argc, char **argv, const std::function<std::string(Kind)> &suitesFor,
                        const std::function<int()> &run);

    // Throws std::runtime_error saying why when the bus or the keyring does not start.
    explicit SessionBus(Kind kind);
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    // The one set up by main(), or null.
    static SessionBus *current();

    Kind kind() const { return m_kind; }
    QString home() const { return m_home.path(); }
    // Files below home() that hold the text as it is.
    QStringList filesHolding(const QString &text) const;

private:
    void startKeyring();

    Kind m_kind;
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
    int m_silentSocket = -1;
};

} // namespace TestSupport
