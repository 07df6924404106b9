#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// Exit codes of the batch tool.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitError = 1;         // database, file or write error
inline constexpr int kExitUsage = 2;         // wrong command line
inline constexpr int kExitInterrupted = 130; // Ctrl+C or SIGTERM

// Runs one command of the batch tool; args are the arguments without the program name.
// Output goes to out (structure text, help), messages to err. Returns the exit code.
int runCommand(const QStringList &args, QTextStream &out, QTextStream &err);

// The help text: commands, options and an example of each.
QString helpText();
