#include "cli/TerminalPassword.h"

#include <cstdio>
#include <string>

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <termios.h>
#include <unistd.h>
#endif

namespace {
#ifndef Q_OS_WIN
struct termios g_saved;

// Ctrl+C while the echo is off must not leave the terminal blind.
extern "C" void restoreAndRaise(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

std::optional<std::string> readLine()
{
    std::string line;
    for (;;) {
        const int c = std::fgetc(stdin);
        if (c == EOF)
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
} // namespace

bool stdinIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return ::isatty(STDIN_FILENO) != 0;
#endif
}

std::optional<QString> readPasswordFromTerminal(const QString &prompt)
{
    if (!stdinIsTerminal())
        return std::nullopt;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::optional<std::string> line;
#ifdef Q_OS_WIN
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(in, &mode);
    if (console)
        SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT));
    line = readLine();
    if (console)
        SetConsoleMode(in, mode);
#else
    const bool quiet = ::tcgetattr(STDIN_FILENO, &g_saved) == 0;
    void (*oldInt)(int) = SIG_DFL;
    void (*oldTerm)(int) = SIG_DFL;
    if (quiet) {
        oldInt = std::signal(SIGINT, restoreAndRaise);
        oldTerm = std::signal(SIGTERM, restoreAndRaise);
        struct termios silent = g_saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        silent.c_lflag |= tcflag_t(ECHONL);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    line = readLine();
    if (quiet) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
        std::signal(SIGINT, oldInt);
        std::signal(SIGTERM, oldTerm);
    }
#endif
#ifdef Q_OS_WIN
    std::fputs("\n", stderr);
#endif
    if (!line)
        return std::nullopt;
    return QString::fromLocal8Bit(line->data(), int(line->size()));
}
