#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// The one family of the program's errors: every failure it raises carries a message in the
// user's words. Subtypes add where it happened (the engine's code, the file, the line or record).
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

    QString message() const { return m_message; }

private:
    QString m_message;
};

// A file that cannot be created, written, read or understood; the message names it.
class FileError : public Error
{
public:
    FileError(const QString &message, const QString &path) : Error(message), m_path(path) {}

    QString path() const { return m_path; }

private:
    QString m_path;
};

// The user's text of any caught error: the message of ours, the engine's with a Czech first line
// where it has one (ErrorText), a Czech text for memory exhaustion and the platform's own for the
// rest.
QString errorMessage(const std::exception &e);
// The same for the exception being handled, whatever its type; call inside a catch block.
QString currentErrorMessage();
