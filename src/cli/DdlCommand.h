#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// velurion-cli ddl DATABASE [OUT.sql] [--force]: the metadata script of the database (see
// databaseDdl) to out, or to the file, which is replaced atomically and only with --force when it
// exists already. Nothing is written unless the whole script could be built.

// Whether the arguments (without the program name) ask for this command: their first argument
// that is no option is "ddl".
bool isDdlCommand(const QStringList &args);

// Runs the command with the same exit codes and messages as the other commands; args as above.
int runDdlCommand(const QStringList &args, QTextStream &out, QTextStream &err);

// The command's entry in the help text.
QString ddlCommandHelp();
