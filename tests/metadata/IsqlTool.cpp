/*
 * Runs isql-fb as a child process with SYSDBA set as user both in the environment and the
 * arguments, feeding SQL on standard input, and returns the exit code with the merged output. The
 * other three functions are fixed argument sets over run.
 */
#include "IsqlTool.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace IsqlTool {
Result run(const QStringList &args, const QByteArray &input, const QString &workDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    QString program = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (program.isEmpty())
        program = QStringLiteral("/usr/bin/isql-fb");
    p.start(program, QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} + args);
    Result r;
    // Waits up to 30 s to start and 5 min to finish; exitCode stays -1 if the tool never starts or
    // does not exit normally.
    if (!p.waitForStarted(30000)) {
        r.output = QStringLiteral("cannot start isql-fb: ") + p.errorString();
        return r;
    }
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(300000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

Result createDatabase(const QString &path, int pageSize, const QString &charSet)
{
    QString inner = path;
    // Quotes are doubled so the path fits inside the SQL string literal, e.g. a'b becomes a''b.
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return run({QStringLiteral("-q")},
               QStringLiteral("CREATE DATABASE '%1' PAGE_SIZE %2 DEFAULT CHARACTER SET %3;\n")
                   .arg(inner)
                   .arg(pageSize)
                   .arg(charSet)
                   .toUtf8());
}

Result runScript(const QString &scriptPath, const QString &database)
{
    return run({QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                QStringLiteral("-i"), scriptPath, database});
}

QString extract(const QString &database)
{
    // Masks the file name so extracts of databases at different paths can be compared as text.
    static const QRegularExpression name(QStringLiteral("CREATE DATABASE '[^']*'"));
    return run({QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-x"), database})
        .output.replace(name, QStringLiteral("CREATE DATABASE 'X'"));
}
} // namespace IsqlTool
