#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class ConnectOptions;

// velurion-cli ddl DATABASE [OUT.sql] [--force]: the metadata script of the database (see
// databaseDdl) to out, or to the file, which is replaced atomically and only with --force when it
// exists already. Nothing is written unless the whole script could be built.
// args are the arguments after "ddl"; format is the value of --format, which ddl does not take.
// Returns the exit code of the batch tool.
int runDdlCommand(const QStringList &args, const QString &format, bool force, const ConnectOptions &options,
                  QTextStream &out, QTextStream &err);

// The command's entry in the help text.
QString ddlCommandHelp();
