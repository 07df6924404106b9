#include "metadata/MetadataText.h"

#include <QSet>

namespace {

// Reserved words of Firebird 3 and 4: a name spelt like one must be quoted.
const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = [] {
        const char *const list[] = {"ADD",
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
                                    "BINARY",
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
                                    "DECFLOAT",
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
                                    "INT128",
                                    "INTEGER",
                                    "INTO",
                                    "IS",
                                    "JOIN",
                                    "LATERAL",
                                    "LEADING",
                                    "LEFT",
                                    "LIKE",
                                    "LOCAL",
                                    "LOCALTIME",
                                    "LOCALTIMESTAMP",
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
                                    "PUBLICATION",
                                    "RDB$DB_KEY",
                                    "RDB$ERROR",
                                    "RDB$GET_CONTEXT",
                                    "RDB$GET_TRANSACTION_CN",
                                    "RDB$RECORD_VERSION",
                                    "RDB$ROLE_IN_USE",
                                    "RDB$SET_CONTEXT",
                                    "RDB$SYSTEM_PRIVILEGE",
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
                                    "RESETTING",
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
                                    "TIMEZONE_HOUR",
                                    "TIMEZONE_MINUTE",
                                    "TO",
                                    "TRAILING",
                                    "TRIGGER",
                                    "TRIM",
                                    "TRUE",
                                    "UNBOUNDED",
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
                                    "VARBINARY",
                                    "VARCHAR",
                                    "VARIABLE",
                                    "VARYING",
                                    "VIEW",
                                    "WHEN",
                                    "WHERE",
                                    "WHILE",
                                    "WINDOW",
                                    "WITH",
                                    "WITHOUT",
                                    "YEAR"};
        QSet<QString> set;
        for (const char *w : list)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

bool isRegularIdentifier(const QString &name)
{
    if (name.isEmpty() || name.at(0) < QLatin1Char('A') || name.at(0) > QLatin1Char('Z'))
        return false;
    for (const QChar c : name) {
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                        c == QLatin1Char('$');
        if (!ok)
            return false;
    }
    return true;
}

QString exactNumber(const char *name, const SqlType &t, int defaultPrecision)
{
    const bool scaled = t.subType == 1 || t.subType == 2 || t.scale < 0;
    if (!scaled)
        return QString::fromLatin1(name);
    const int precision = t.precision > 0 ? t.precision : defaultPrecision;
    QString text = QLatin1String(t.subType == 2 ? "DECIMAL(" : "NUMERIC(") + QString::number(precision);
    if (t.scale < 0)
        text += QLatin1Char(',') + QString::number(-t.scale);
    return text + QLatin1Char(')');
}

QString baseType(const SqlType &t)
{
    switch (t.fieldType) {
    case 7:
        return exactNumber("SMALLINT", t, 4);
    case 8:
        return exactNumber("INTEGER", t, 9);
    case 16:
        return exactNumber("BIGINT", t, 18);
    case 26:
        return exactNumber("INT128", t, 38);
    case 9:
        return QStringLiteral("QUAD");
    case 10:
        return QStringLiteral("FLOAT");
    case 27:
        // Dialect 1 keeps NUMERIC with a scale in a double.
        return t.scale < 0 ? exactNumber("DOUBLE PRECISION", t, 15) : QStringLiteral("DOUBLE PRECISION");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 28:
        return QStringLiteral("TIME WITH TIME ZONE");
    case 29:
        return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    case 23:
        return QStringLiteral("BOOLEAN");
    case 24:
        return QStringLiteral("DECFLOAT(16)");
    case 25:
        return QStringLiteral("DECFLOAT(34)");
    case 14:
        return QStringLiteral("CHAR(%1)").arg(t.charLength);
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(t.charLength);
    case 40:
        return QStringLiteral("CSTRING(%1)").arg(t.charLength);
    case 261: {
        QString text = QStringLiteral("BLOB SUB_TYPE ");
        if (t.subType == 0)
            text += QLatin1String("BINARY");
        else if (t.subType == 1)
            text += QLatin1String("TEXT");
        else
            text += QString::number(t.subType);
        if (t.segmentLength > 0)
            text += QStringLiteral(" SEGMENT SIZE %1").arg(t.segmentLength);
        return text;
    }
    default:
        return QStringLiteral("UNKNOWN(%1)").arg(t.fieldType);
    }
}

} // namespace

QString sqlName(const QString &name)
{
    if (isRegularIdentifier(name) && !reservedWords().contains(name))
        return name;
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString sqlString(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString sqlTypeText(const SqlType &type, bool withCollation)
{
    QString text = baseType(type);
    if (!type.dimensions.isEmpty()) {
        QStringList bounds;
        for (const ArrayBound &b : type.dimensions)
            bounds << QStringLiteral("%1:%2").arg(b.lower).arg(b.upper);
        text += QStringLiteral(" [") + bounds.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    const bool hasCharSet = type.fieldType == 14 || type.fieldType == 37 || type.fieldType == 40 ||
                            (type.fieldType == 261 && type.subType == 1);
    if (hasCharSet && !type.charSet.isEmpty()) {
        text += QStringLiteral(" CHARACTER SET ") + sqlName(type.charSet);
        if (withCollation && !type.collation.isEmpty())
            text += QStringLiteral(" COLLATE ") + sqlName(type.collation);
    }
    return text;
}
