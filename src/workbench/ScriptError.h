#pragma once

#include "database/Error.h"

// A script that stopped: at which statement (its number in the script, counting client commands
// too and those of the files INPUT read, the line of its first character and the file when it is
// not the editor's text) and why. Number and line are 0 when the commit at the end failed. When
// the user stopped it, cancelled() is true and the message says so.
class ScriptError : public Error
{
public:
    ScriptError(int statement, int line, const QString &detail, bool cancelled,
                const QString &file = QString(), int start = -1)
        : Error(compose(statement, line, detail, cancelled, file)), m_statement(statement), m_line(line),
          m_detail(detail), m_cancelled(cancelled), m_file(file), m_start(start)
    {
    }

    int statement() const { return m_statement; }
    int line() const { return m_line; }
    // The file of the statement, empty for the editor's text; where the statement starts in it.
    QString file() const { return m_file; }
    int start() const { return m_start; }
    // The engine's message (or ours for a refused command) without the statement's number.
    QString detail() const { return m_detail; }
    bool cancelled() const { return m_cancelled; }

private:
    static QString compose(int statement, int line, const QString &detail, bool cancelled,
                           const QString &file)
    {
        const QString where = file.isEmpty() ? QStringLiteral("řádek %1").arg(line)
                                             : QStringLiteral("soubor %1, řádek %2").arg(file).arg(line);
        if (cancelled)
            return QStringLiteral("Skript byl zastaven u příkazu %1 (%2).").arg(statement).arg(where);
        if (statement == 0)
            return QStringLiteral("Chyba při potvrzení transakce na konci skriptu:\n") + detail;
        return QStringLiteral("Chyba v příkazu %1 (%2):\n").arg(statement).arg(where) + detail;
    }

    int m_statement;
    int m_line;
    QString m_detail;
    bool m_cancelled;
    QString m_file;
    int m_start;
};

// A script that cannot be read as it stands (a NUL, text not in its character set, a statement
// longer than the engine takes, a file INPUT names that cannot be read); the message says where.
class ScriptTextError : public Error
{
public:
    using Error::Error;
};
