#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace TestSupport {

// What a program gave: its exit code (-1 when it crashed or never started) and its output, or
// why it did not start.
struct ProgramRun
{
    int exitCode = -1;
    QString output;
};
// Runs the program with standard input closed and waits for it. Its output is standard output
// and errors together, unless standardOutput takes standard output; then output holds the errors.
ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &environment,
                      QByteArray *standardOutput = nullptr);

// What the real velurion-cli gave.
struct CliRun
{
    int code = -1;
    QString out;
    QString err;
};
// The real velurion-cli in its own process, standard input closed (no terminal); neither
// ISC_USER nor ISC_PASSWORD inherited, the password given only in its environment, extra added.
CliRun runCli(const QStringList &args, const std::optional<QString> &password = std::nullopt,
              const QProcessEnvironment &extra = QProcessEnvironment());

} // namespace TestSupport
