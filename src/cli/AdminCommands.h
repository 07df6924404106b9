#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class ConnectOptions;

// The database's upkeep from the command line, through the engine's services as in the window:
//   backup DATABASE FILE.fbk [--force]   restore FILE.fbk DATABASE [--force]
//   stats DATABASE   validate DATABASE   sweep DATABASE   monitor DATABASE
// args are the arguments after the command; format is the value of --format, which none takes.
// Ctrl+C stops the engine's work and leaves no file (exit code 130). Returns the exit code.
int runAdminCommand(const QString &command, const QStringList &args, const QString &format, bool force,
                    const ConnectOptions &options, QTextStream &out, QTextStream &err);
bool isAdminCommand(const QString &command);

// The commands' entries in the help text.
QString adminCommandsHelp();
