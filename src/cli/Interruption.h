#pragma once

#include <functional>

#include "database/Error.h"

class Connection;

// Ctrl+C and SIGTERM (on Windows the console's Ctrl+C, Ctrl+Break and close events) stop the batch
// tool the way the window's Esc stops a statement: the engine cancels the operation running on the
// command's connection, the command unwinds (an export's temporary file goes with it) and ends
// with kExitInterrupted. The signals never reach a handler of their own: they are blocked in every
// thread and taken by one thread that waits for them, so neither a signal handler nor the Firebird
// client's own handlers ever run in the middle of the engine.
class Interruption
{
public:
    // First thing in main(), before any other thread starts.
    static void install();
    // An interruption has been asked for; commands check it between steps of their own.
    static bool requested();
    // Thrown by a command that saw the interruption between two steps.
    class Interrupted : public Error
    {
    public:
        Interrupted() : Error(QStringLiteral("Přerušeno.")) {}
    };
    static void throwIfRequested()
    {
        if (requested())
            throw Interrupted();
    }
    // Whoever says "Přerušeno." first, the command or the last resort that ends the process when
    // the command takes too long: true once, so the user reads it once.
    static bool claimReport();

    // While it lives, an interruption cancels the engine operation running on the connection, again
    // and again, since one asked for between two engine calls finds nothing to cancel.
    class CancelScope
    {
    public:
        explicit CancelScope(Connection &connection);
        ~CancelScope();
        CancelScope(const CancelScope &) = delete;
        CancelScope &operator=(const CancelScope &) = delete;
    };

    // While it lives (nothing is written meanwhile: connecting, asking for a password), an
    // interruption ends the process at once, after restore() puts back what must not stay so
    // (the terminal's echo).
    class ExitScope
    {
    public:
        explicit ExitScope(std::function<void()> restore = {});
        ~ExitScope();
        ExitScope(const ExitScope &) = delete;
        ExitScope &operator=(const ExitScope &) = delete;
    };
};
