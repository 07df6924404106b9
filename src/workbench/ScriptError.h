#pragma once

#include "database/Error.h"

// A script that stopped: at which statement (its number in the script, counting client commands
// too, and the editor line of its first character) and why. Number and line are 0 when the
// commit at the end failed. When the user stopped it, cancelled() is true and the message says so.
class ScriptError : public Error
{
public:
    ScriptError(int statement, int line, const QString &detail, bool cancelled)
        : Error(compose(statement, line, detail, cancelled)), m_statement(statement), m_line(line),
          m_detail(detail), m_cancelled(cancelled)
    {
    }

    int statement() const { return m_statement; }
    int line() const { return m_line; }
    // The engine's message (or ours for a refused command) without the statement's number.
    QString detail() const { return m_detail; }
    bool cancelled() const { return m_cancelled; }

private:
    static QString compose(int statement, int line, const QString &detail, bool cancelled)
    {
        if (cancelled)
            return QStringLiteral("Skript byl zastaven u příkazu %1 (řádek %2).").arg(statement).arg(line);
        if (statement == 0)
            return QStringLiteral("Chyba při potvrzení transakce na konci skriptu:\n") + detail;
        return QStringLiteral("Chyba v příkazu %1 (řádek %2):\n").arg(statement).arg(line) + detail;
    }

    int m_statement;
    int m_line;
    QString m_detail;
    bool m_cancelled;
};
