#pragma once

#include <QString>
#include <optional>

// Whether standard input is a terminal a person types on.
bool stdinIsTerminal();
// Whether standard error goes to a terminal a person reads.
bool stderrIsTerminal();

// Writes the prompt to standard error and reads one line from the terminal without echoing it;
// the echo comes back even when the user interrupts. nullopt when standard input is not a
// terminal or ends first.
std::optional<QString> readPasswordFromTerminal(const QString &prompt);
