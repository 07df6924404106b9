/*
 * Decides whether an SQL identifier must be written in double quotes and writes it so. Two word
 * tables feed a sorted list and a set, each built once on first use. The tables hold the reserved
 * words of Firebird 3 and those added from Firebird 4 on. needsQuoting checks the characters first
 * and the set last, and sqlName joins it to quoted. Names are expected in upper case: a lower-case
 * letter anywhere makes a name need quotes.
 */
#include "database/SqlNames.h"

#include <QSet>
#include <iterator>

namespace {

// Reserved words of Firebird 3, in upper case; isReservedWord reserves kFirebird4's as well.
const char *const kFirebird3[] = {
    "ADD",
    "ADMIN",
    "ALL",
    "ALTER",
    "AND",
    "ANY",
    "AS",
    "AT",
    "AVG",
    "BEGIN",
    "BETWEEN",
    "BIGINT",
    "BIT_LENGTH",
    "BLOB",
    "BOOLEAN",
    "BOTH",
    "BY",
    "CASE",
    "CAST",
    "CHAR",
    "CHAR_LENGTH",
    "CHARACTER",
    "CHARACTER_LENGTH",
    "CHECK",
    "CLOSE",
    "COLLATE",
    "COLUMN",
    "COMMIT",
    "CONNECT",
    "CONSTRAINT",
    "CORR",
    "COUNT",
    "COVAR_POP",
    "COVAR_SAMP",
    "CREATE",
    "CROSS",
    "CURRENT",
    "CURRENT_CONNECTION",
    "CURRENT_DATE",
    "CURRENT_ROLE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_TRANSACTION",
    "CURRENT_USER",
    "CURSOR",
    "DATE",
    "DAY",
    "DEC",
    "DECIMAL",
    "DECLARE",
    "DEFAULT",
    "DELETE",
    "DELETING",
    "DETERMINISTIC",
    "DISCONNECT",
    "DISTINCT",
    "DOUBLE",
    "DROP",
    "ELSE",
    "END",
    "ESCAPE",
    "EXECUTE",
    "EXISTS",
    "EXTERNAL",
    "EXTRACT",
    "FALSE",
    "FETCH",
    "FILTER",
    "FLOAT",
    "FOR",
    "FOREIGN",
    "FROM",
    "FULL",
    "FUNCTION",
    "GDSCODE",
    "GLOBAL",
    "GRANT",
    "GROUP",
    "HAVING",
    "HOUR",
    "IN",
    "INDEX",
    "INNER",
    "INSENSITIVE",
    "INSERT",
    "INSERTING",
    "INT",
    "INTEGER",
    "INTO",
    "IS",
    "JOIN",
    "LEADING",
    "LEFT",
    "LIKE",
    "LONG",
    "LOWER",
    "MAX",
    "MERGE",
    "MIN",
    "MINUTE",
    "MONTH",
    "NATIONAL",
    "NATURAL",
    "NCHAR",
    "NO",
    "NOT",
    "NULL",
    "NUMERIC",
    "OCTET_LENGTH",
    "OF",
    "OFFSET",
    "ON",
    "ONLY",
    "OPEN",
    "OR",
    "ORDER",
    "OUTER",
    "OVER",
    "PARAMETER",
    "PLAN",
    "POSITION",
    "POST_EVENT",
    "PRECISION",
    "PRIMARY",
    "PROCEDURE",
    "RDB$DB_KEY",
    "RDB$RECORD_VERSION",
    "REAL",
    "RECORD_VERSION",
    "RECREATE",
    "RECURSIVE",
    "REFERENCES",
    "REGR_AVGX",
    "REGR_AVGY",
    "REGR_COUNT",
    "REGR_INTERCEPT",
    "REGR_R2",
    "REGR_SLOPE",
    "REGR_SXX",
    "REGR_SXY",
    "REGR_SYY",
    "RELEASE",
    "RETURN",
    "RETURNING_VALUES",
    "RETURNS",
    "REVOKE",
    "RIGHT",
    "ROLLBACK",
    "ROW",
    "ROW_COUNT",
    "ROWS",
    "SAVEPOINT",
    "SCROLL",
    "SECOND",
    "SELECT",
    "SENSITIVE",
    "SET",
    "SIMILAR",
    "SMALLINT",
    "SOME",
    "SQLCODE",
    "SQLSTATE",
    "START",
    "STDDEV_POP",
    "STDDEV_SAMP",
    "SUM",
    "TABLE",
    "THEN",
    "TIME",
    "TIMESTAMP",
    "TO",
    "TRAILING",
    "TRIGGER",
    "TRIM",
    "TRUE",
    "UNION",
    "UNIQUE",
    "UNKNOWN",
    "UPDATE",
    "UPDATING",
    "UPPER",
    "USER",
    "USING",
    "VALUE",
    "VALUES",
    "VAR_POP",
    "VAR_SAMP",
    "VARCHAR",
    "VARIABLE",
    "VARYING",
    "VIEW",
    "WHEN",
    "WHERE",
    "WHILE",
    "WITH",
    "YEAR",
};

// Reserved from Firebird 4 on.
const char *const kFirebird4[] = {
    "BINARY",
    "DECFLOAT",
    "INT128",
    "LATERAL",
    "LOCAL",
    "LOCALTIME",
    "LOCALTIMESTAMP",
    "PUBLICATION",
    "RDB$ERROR",
    "RDB$GET_CONTEXT",
    "RDB$GET_TRANSACTION_CN",
    "RDB$ROLE_IN_USE",
    "RDB$SET_CONTEXT",
    "RDB$SYSTEM_PRIVILEGE",
    "RESETTING",
    "TIMEZONE_HOUR",
    "TIMEZONE_MINUTE",
    "UNBOUNDED",
    "VARBINARY",
    "WINDOW",
    "WITHOUT",
};

} // namespace

namespace SqlNames {

// Made once on the first call as a function-local static and kept for the program's life, so
// handing out a reference is fine.
const QStringList &firebird3ReservedWords()
{
    static const QStringList list = [] {
        QStringList l;
        for (const char *w : kFirebird3)
            l << QString::fromLatin1(w);
        // Sorted by character code, so CHAR_LENGTH comes after CHARACTER because '_' is above the
        // capital letters, unlike the table's order.
        l.sort();
        return l;
    }();
    return list;
}

bool isReservedWord(const QString &upper)
{
    // The union of both tables, built on first use from the list above; a word in both tables
    // would be a single entry.
    static const QSet<QString> words = [] {
        const QStringList &three = firebird3ReservedWords();
        QSet<QString> set(three.begin(), three.end());
        for (const char *w : kFirebird4)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    // The lookup is case-sensitive: "SELECT" is found, "select" is not, so the caller passes the
    // name already in upper case.
    return words.contains(upper);
}

bool needsQuoting(const QString &name)
{
    // An empty name, or one whose first character is not an ASCII capital, needs quotes: "_X",
    // "1A" and "abc" all do.
    if (name.isEmpty() || name.at(0) < QLatin1Char('A') || name.at(0) > QLatin1Char('Z'))
        return true;
    for (const QChar c : name) {
        // After the first character only A to Z, digits, '_' and '$' may follow. Any other
        // character, lower case or non-ASCII letters included, means quotes: "MY-TAB" needs them.
        const bool plain = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                           c == QLatin1Char('$');
        if (!plain)
            return true;
    }
    // A name of plain characters still needs quotes when it is reserved. "ORDER" needs them and
    // "ORDERS" does not; "WINDOW" needs them too, since the set holds the Firebird 4 words.
    return isReservedWord(name);
}

QString quoted(const QString &name)
{
    QString inner = name;
    // Each double quote inside is doubled before the name is wrapped: A"B becomes "A""B".
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString sqlName(const QString &name)
{
    // Plain names come back unchanged and only the others gain quotes: CUSTOMER stays bare,
    // Customer becomes "Customer".
    return needsQuoting(name) ? quoted(name) : name;
}

} // namespace SqlNames
