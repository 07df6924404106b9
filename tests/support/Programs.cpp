/*
 * Starts external programs for tests and collects what they print. runProgram takes any program
 * and environment; runCli runs the built velurion-cli with a cleaned account environment. Both
 * close standard input before waiting, so a program that reads it sees end of input instead of
 * hanging. Both report a crash as exit code -1.
 */
#include "support/Programs.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace TestSupport {

ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &environment,
                      QByteArray *standardOutput)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    // Without a buffer for standard output, both channels are merged, so readAll below returns
    // them interleaved as they were printed.
    if (!standardOutput)
        p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ProgramRun r;
    // When the program does not start, exitCode keeps its default of -1 and output carries the
    // reason.
    if (!p.waitForStarted(30000)) {
        r.output = QStringLiteral("cannot start %1: %2").arg(program, p.errorString());
        return r;
    }
    p.closeWriteChannel();
    p.waitForFinished(600000);
    // An exit code is only meaningful after a normal exit; a crash reports -1 instead.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (standardOutput) {
        *standardOutput = p.readAllStandardOutput();
        r.output = QString::fromUtf8(p.readAllStandardError());
    } else {
        r.output = QString::fromUtf8(p.readAll());
    }
    return r;
}

CliRun runCli(const QStringList &args, const std::optional<QString> &password,
              const QProcessEnvironment &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both are removed first so the parent's own account never reaches the child; the password is
    // then added only when one is given.
    env.remove(QStringLiteral("ISC_PASSWORD"));
    env.remove(QStringLiteral("ISC_USER"));
    if (password)
        env.insert(QStringLiteral("ISC_PASSWORD"), *password);
    // Extra variables go in last, so they override an inherited or password value of the same
    // name.
    for (const QString &k : extra.keys())
        env.insert(k, extra.value(k));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELURION_CLI_PATH), args);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(300000));
    CliRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace TestSupport
