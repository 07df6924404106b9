#pragma once

#include "cli/CommandLine.h"

#include <QByteArray>
#include <QStringList>
#include <QTextStream>

// What velurion-cli's command gave when run in the test's own process.
struct CommandRun
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

inline CommandRun runInProcess(const QStringList &args)
{
    CommandRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    r.code = runCommand(args, out, err);
    out.flush();
    err.flush();
    return r;
}
