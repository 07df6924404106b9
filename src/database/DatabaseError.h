#pragma once

#include "database/Error.h"

// An error of the data-access layer: the engine's own status text (or ours, in Czech, where the
// layer itself refuses), with the engine's error code and SQLSTATE when there are any.
class DatabaseError : public Error
{
public:
    explicit DatabaseError(const QString &message, long code = 0, const QString &sqlState = {})
        : Error(message), m_code(code), m_sqlState(sqlState)
    {
    }

    long code() const { return m_code; }
    QString sqlState() const { return m_sqlState; }

private:
    long m_code;
    QString m_sqlState;
};
