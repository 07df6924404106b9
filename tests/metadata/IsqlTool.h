#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// isql-fb, the engine's own tool, as the independent reader of the scripts: run through the
// embedded engine as SYSDBA. The database must not be attached by the test meanwhile.
namespace IsqlTool {
struct Result
{
    int exitCode = -1;
    QString output; // standard output and errors together
};

Result run(const QStringList &args, const QByteArray &input = {}, const QString &workDir = {});
// An empty database with the given page size and default character set.
Result createDatabase(const QString &path, int pageSize, const QString &charSet);
// Runs the script (UTF-8) into the database and stops at its first error.
Result runScript(const QString &scriptPath, const QString &database);
// isql-fb -x of the database, the file name in its CREATE DATABASE comment replaced by 'X'.
QString extract(const QString &database);
} // namespace IsqlTool
