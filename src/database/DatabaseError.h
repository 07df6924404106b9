#pragma once

#include <QString>
#include <stdexcept>

// The one error of the data-access layer: the engine's own status text (or ours, in Czech, where
// the layer itself refuses), with the engine's error code and SQLSTATE when there are any.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message, long code = 0, const QString &sqlState = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code), m_sqlState(sqlState)
    {
    }

    QString message() const { return m_message; }
    long code() const { return m_code; }
    QString sqlState() const { return m_sqlState; }

private:
    QString m_message;
    long m_code;
    QString m_sqlState;
};
