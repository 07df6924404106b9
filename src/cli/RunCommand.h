#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class ConnectOptions;

// velurion-cli run DATABASE FILE: runs the script in the file with the window's script runner.
// args are the arguments after "run"; format is the value of --format, which run does not take.
// Each statement's number, line and time go to err, the records of each statement that returns
// any to out as tab-separated text (see escapeField). Returns the exit code of the batch tool.
int runScriptCommand(const QStringList &args, const QString &format, const ConnectOptions &options,
                     QTextStream &out, QTextStream &err);

// A value as one field of a tab-separated line: \ tab, line feed and carriage return become
// \\ \t \n \r; a null is the empty field.
QString escapeField(const QString &value);
