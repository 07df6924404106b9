/*
 * Sets up the command-line tool: interruption handling, regional settings from the system locale,
 * and UTF-8 text streams over stdout and stderr. It then runs the command given by the arguments
 * after the program name and returns that command's exit code.
 */
#include "cli/CommandLine.h"
#include "cli/Interruption.h"
#include "database/RegionalSettings.h"

#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTextStream>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char **argv)
{
    Interruption::install();
    QCoreApplication app(argc, argv);
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale::system()));
#ifdef Q_OS_WIN
    // The structure text carries its own CR LF; the C runtime must not add another CR.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QFile stdoutFile;
    stdoutFile.open(stdout, QIODevice::WriteOnly);
    QFile stderrFile;
    stderrFile.open(stderr, QIODevice::WriteOnly);
    QTextStream out(&stdoutFile);
    QTextStream err(&stderrFile);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    const int code = runCommand(app.arguments().mid(1), out, err);
    // QTextStream buffers its output, so both streams are flushed before the process exits.
    out.flush();
    err.flush();
    return code;
}
