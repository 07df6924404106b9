/*
 * Scans code tokens, skipping literals and comments, and stops at the first PASSWORD word.
 */
#include "workbench/PasswordFilter.h"

#include "sql/SqlLexer.h"

bool mentionsPassword(const QString &sql)
{
    SqlLexer lexer(sql);
    SqlToken t;
    while (lexer.nextCode(t)) {
        if (isSqlWord(sql, t, QLatin1String("PASSWORD")))
            return true;
    }
    return false;
}
