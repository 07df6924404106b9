/*
 * Turns catalogue type records into SQL declaration text, and quotes names and string literals.
 * baseType maps the numeric field type to a type keyword and hands the integer kinds to
 * exactNumber, which picks either the plain integer name or NUMERIC/DECIMAL with precision and
 * scale. sqlTypeText then appends array bounds and, for character types, the character set and
 * optional collation. sqlName only forwards to SqlNames.
 */
#include "metadata/MetadataText.h"

#include "database/SqlNames.h"

namespace {

QString exactNumber(const char *name, const SqlType &t, int defaultPrecision)
{
    // A subtype of 1 or 2, or a negative scale, marks a scaled exact number; subtype 0 with scale
    // 0 keeps the integer's own name.
    const bool scaled = t.subType == 1 || t.subType == 2 || t.scale < 0;
    if (!scaled)
        return QString::fromLatin1(name);
    // A precision of 0 falls back to the type's default, so INTEGER with scale -2 and no precision
    // becomes NUMERIC(9,2).
    const int precision = t.precision > 0 ? t.precision : defaultPrecision;
    // Subtype 2 gives DECIMAL and every other case NUMERIC.
    QString text = QLatin1String(t.subType == 2 ? "DECIMAL(" : "NUMERIC(") + QString::number(precision);
    // With scale 0 and subtype 1 the scale part is left out, giving for example NUMERIC(18).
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
    // A negative scale always takes the scaled path in exactNumber, so scale -2 with no precision
    // yields NUMERIC(15,2), not the DOUBLE PRECISION name.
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
        // A segment length of 0 omits the SEGMENT SIZE clause.
        if (t.segmentLength > 0)
            text += QStringLiteral(" SEGMENT SIZE %1").arg(t.segmentLength);
        return text;
    }
    default:
        // Unmapped codes stay visible as UNKNOWN(n) instead of failing.
        return QStringLiteral("UNKNOWN(%1)").arg(t.fieldType);
    }
}

} // namespace

QString sqlName(const QString &name)
{
    return SqlNames::sqlName(name);
}

QString sqlString(const QString &text)
{
    QString inner = text;
    // O'Brien becomes 'O''Brien'.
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
    // Only CHAR, VARCHAR, CSTRING and text blobs carry a character set. An empty set name drops
    // the clause, and a collation is written only after a character set.
    const bool hasCharSet = type.fieldType == 14 || type.fieldType == 37 || type.fieldType == 40 ||
                            (type.fieldType == 261 && type.subType == 1);
    if (hasCharSet && !type.charSet.isEmpty()) {
        text += QStringLiteral(" CHARACTER SET ") + sqlName(type.charSet);
        if (withCollation && !type.collation.isEmpty())
            text += QStringLiteral(" COLLATE ") + sqlName(type.collation);
    }
    return text;
}
