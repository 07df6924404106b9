#pragma once

#include "database/Error.h"

#include <QVector>

// An error of the data-access layer: the engine's own status text (or ours, in Czech, where the
// layer itself refuses), with the engine's error code and SQLSTATE when there are any.
class DatabaseError : public Error
{
public:
    explicit DatabaseError(const QString &message, long code = 0, const QString &sqlState = {},
                           const QVector<long> &codes = {})
        : Error(message), m_code(code), m_sqlState(sqlState), m_codes(codes)
    {
    }

    long code() const { return m_code; }
    QString sqlState() const { return m_sqlState; }
    QVector<long> codes() const { return m_codes; }
    // Whether the engine's status names this code, first or among the ones that explain it.
    bool hasCode(long code) const { return code != 0 && (code == m_code || m_codes.contains(code)); }
    // The message already begins with the user's words for it (a lock conflict named in full), so
    // no general sentence goes before it.
    void setExplained(bool explained) { m_explained = explained; }
    bool isExplained() const { return m_explained; }

private:
    long m_code;
    QString m_sqlState;
    QVector<long> m_codes; // every code of the status, in order
    bool m_explained = false;
};
