#pragma once

#include <QString>
#include <QTextStream>

#include "database/Error.h"

class Connection;
class ConnectOptions;

// A command line that cannot be carried out (exit code 2); nothing has been touched yet.
class UsageError : public Error
{
public:
    using Error::Error;
};

// The attachment itself failed: the message gets the window's connection prefix.
class ConnectionError : public Error
{
public:
    using Error::Error;
};

// Attaches the way every command does: the options of the command line over the account of the
// settings file beside the program (see ConnectOptions::open). A failed attachment throws
// ConnectionError; a missing server password ConnectOptions::UsageError.
void connectWithSettings(Connection &connection, const QString &database, const ConnectOptions &options);

// What the exception being handled means for the user: the message and the exit code. Call
// inside a catch block. An interruption is what happened, whatever the engine or a step said.
struct Failure
{
    QString message;
    int exitCode;
};
Failure currentFailure();

// Writes currentFailure()'s message to err, followed by the epilogue when given (what the command
// did about it, e.g. that changes were rolled back), and returns its exit code. Call inside a
// catch block.
int reportFailure(QTextStream &err, const QString &epilogue = QString());
