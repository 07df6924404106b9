#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "database/TransactionSettings.h"
#include "workbench/RunStatement.h"

class ConnectOptions;

// How the transactions of velurion-cli run start: isql's unless the options say otherwise.
struct ScriptTransaction
{
    TransactionSettings settings = TransactionSettings::isql();
    bool noWait = false; // --no-wait
    int lockTimeout = 0; // --lock-timeout, seconds

    TransactionSettings effective() const
    {
        TransactionSettings s = settings;
        s.wait = !noWait;
        s.lockTimeout = noWait ? 0 : lockTimeout;
        return s;
    }
};

// velurion-cli run DATABASE FILE: runs the script in the file with the window's script runner.
// args are the arguments after "run"; format is the value of --format, which run does not take.
// transaction: how its transactions start; parameters: the values of the :name parameters of its
// statements, every one of which needs a value (a usage error otherwise).
// Each statement's number, line and time go to err, the records of each statement that returns
// any to out as tab-separated text (see escapeField). Returns the exit code of the batch tool.
int runScriptCommand(const QStringList &args, const QString &format, const ConnectOptions &options,
                     const ScriptTransaction &transaction, const ParameterValues &parameters,
                     QTextStream &out, QTextStream &err);

// A value as one field of a tab-separated line: \ tab, line feed and carriage return become
// \\ \t \n \r; a null is the empty field.
QString escapeField(const QString &value);
