/*
 * Tells whether standard input and standard error are terminals, and reads a password with the
 * echo turned off: through the console mode on Windows, through termios elsewhere. The prompt goes
 * to standard error. The echo setting is restored after the line is read, and also, through
 * Interruption::ExitScope, when an interrupt ends the program meanwhile.
 */
#include "cli/TerminalPassword.h"

#include <cstdio>
#include <string>

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include "cli/Interruption.h"

namespace {
// Reads bytes up to a line feed. At end of input it gives nullopt if nothing was read, otherwise
// the partial line. A trailing CR is dropped, so "ab\r\n" gives "ab".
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

bool stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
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
    {
        // Puts the saved console mode back if an interrupt ends the program while the echo is off.
        const Interruption::ExitScope exitAtOnce([console, in, mode] {
            if (console)
                SetConsoleMode(in, mode);
        });
        if (console)
            SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT));
        line = readLine();
        if (console)
            SetConsoleMode(in, mode);
    }
#else
    struct termios saved;
    const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    {
        // Ctrl+C while the echo is off must not leave the terminal blind.
        const Interruption::ExitScope exitAtOnce([quiet, saved] {
            if (quiet)
                ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        });
        if (quiet) {
            struct termios silent = saved;
            silent.c_lflag &= ~tcflag_t(ECHO);
            // ECHONL still echoes the Enter, so the cursor leaves the prompt line; on Windows the
            // line feed is written by hand below.
            silent.c_lflag |= tcflag_t(ECHONL);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
        }
        line = readLine();
        if (quiet)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
#endif
#ifdef Q_OS_WIN
    std::fputs("\n", stderr);
#endif
    if (!line)
        return std::nullopt;
    return QString::fromLocal8Bit(line->data(), int(line->size()));
}
