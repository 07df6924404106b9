#include "cli/Interruption.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <pthread.h>
#endif

#include "cli/CommandLine.h"
#include "database/Connection.h"

namespace {
std::atomic<bool> g_requested{false};
std::atomic<bool> g_reported{false};
std::mutex g_mutex;
Connection *g_connection = nullptr;                // guarded by g_mutex
std::vector<std::function<void()>> g_exitRestores; // guarded by g_mutex; one per live ExitScope
int g_exitScopes = 0;                              // guarded by g_mutex

// An engine that ignores the cancel (or a wait no cancel reaches) must not keep the process alive
// for ever; this long after the interruption the process ends anyway.
constexpr auto kLastResort = std::chrono::seconds(3);

[[noreturn]] void exitNow()
{
    if (!g_reported.exchange(true)) {
        std::fputs("\nPřerušeno.\n", stderr);
        std::fflush(stderr);
    }
    std::_Exit(kExitInterrupted);
}

void cancelLoop()
{
    const auto until = std::chrono::steady_clock::now() + kLastResort;
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (g_connection)
                g_connection->cancelOperation();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    exitNow();
}

void interrupted()
{
    // A second interruption does not wait for the first to be carried out.
    if (g_requested.exchange(true))
        exitNow();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_exitScopes > 0) {
            for (const std::function<void()> &restore : g_exitRestores)
                if (restore)
                    restore();
            exitNow();
        }
    }
    // A detached thread of its own: it must run even while every other thread waits in the engine,
    // and it ends the process.
    std::thread(cancelLoop).detach();
}

#ifdef Q_OS_WIN
BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        interrupted();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The system ends the process once this returns: wait for the command to unwind.
        interrupted();
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}
#endif
} // namespace

void Interruption::install()
{
#ifdef Q_OS_WIN
    // The handler runs on a thread of its own that the system starts for each event.
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Inherited by every thread started later, the engine's included.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The signals are taken by sigwait on a thread that does nothing else, for the whole run.
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0)
                interrupted();
        }
    }).detach();
#endif
}

bool Interruption::requested()
{
    return g_requested.load();
}

bool Interruption::claimReport()
{
    return !g_reported.exchange(true);
}

Interruption::CancelScope::CancelScope(Connection &connection)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_connection = &connection;
}

Interruption::CancelScope::~CancelScope()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_connection = nullptr;
}

Interruption::ExitScope::ExitScope(std::function<void()> restore)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Interrupted before anything began: nothing to wait for.
    if (g_requested.load())
        exitNow();
    g_exitRestores.push_back(std::move(restore));
    ++g_exitScopes;
}

Interruption::ExitScope::~ExitScope()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_exitRestores.pop_back();
    --g_exitScopes;
}
