/*
 * Reads the engine's system catalogue to list the user tables and describe the columns of each,
 * then assembles the text written for a database's tables. TextTabulek drives the work: for each
 * table it asks for the joined column names and for one line per column, and it turns a read
 * failure into a single line in place of that table's block. Column types come from catalogue type
 * codes through a fixed mapping to type text. Each reader runs its own Query on the caller's
 * connection and matches the table name exactly.
 */
#include "database/Struktura.h"

#include <firebird/Interface.h>

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/TextTrim.h"
#include "database/Query.h"

namespace {
// Compares the relation name exactly and joins on the untrimmed names, so quoted mixed-case
// tables are found and the catalogue's indexes are used.
const char kCatalogueSql[] =
    "select  trim(rf.rdb$field_name) as field_name,  f.rdb$field_type,  f.rdb$field_length,  "
    "f.rdb$field_scale,  rf.rdb$null_flag,  coalesce(rf.rdb$default_source, f.rdb$default_source) as "
    "default_source from rdb$relation_fields rf join rdb$fields f  on rf.rdb$field_source = f.rdb$field_name "
    "where rf.rdb$relation_name = :tname  order by rf.rdb$field_position";

// A null cell reads as 0, so a column with no null flag counts as nullable and a missing scale
// counts as 0.
int intAt(const Query &q, int row, int col)
{
    return q.isNull(row, col) ? 0 : int(q.value(row, col).i);
}
} // namespace

QStringList tableNames(Connection &connection)
{
    Query q(connection);
    q.setSql(QStringLiteral("select rdb$relation_name from rdb$relations "
                            "where coalesce(rdb$system_flag, 0) = 0 order by rdb$relation_name"));
    q.open();
    QStringList names;
    names.reserve(q.recordCount());
    for (int row = 0; row < q.recordCount(); ++row)
        names << q.text(row, 0).trimmed();
    q.close();
    return names;
}

// Length and scale are used only by the codes that take them. For example, (16, -2, 8) gives
// "NUMERIC(8,2)", (16, 0, 8) gives "BIGINT", and a code in neither the switch nor kPlain gives
// "UNKNOWN".
QString NazevTypuPole(int fieldType, int scale, int length)
{
    const QString n = QString::number(length);
    switch (fieldType) {
    case 14:
        return QStringLiteral("CHAR(") + n + QLatin1Char(')');
    case 16:
        if (scale < 0)
            return QStringLiteral("NUMERIC(") + n + QLatin1Char(',') + QString::number(-scale) +
                   QLatin1Char(')');
        return QStringLiteral("BIGINT");
    case 37:
        return QStringLiteral("VARCHAR(") + n + QLatin1Char(')');
    default:
        break;
    }
    // Types whose text takes neither length nor scale.
    static const struct
    {
        int code;
        const char *name;
    } kPlain[] = {{7, "SMALLINT"}, {8, "INTEGER"}, {9, "QUAD"},       {10, "FLOAT"}, {12, "DATE"},
                  {13, "TIME"},    {27, "DOUBLE"}, {35, "TIMESTAMP"}, {261, "BLOB"}};
    for (const auto &t : kPlain)
        if (t.code == fieldType)
            return QString::fromLatin1(t.name);
    return QStringLiteral("UNKNOWN");
}

QString StrukturaTabulky(Connection &connection, const QString &tableName)
{
    Query q(connection);
    q.setSql(QString::fromLatin1(kCatalogueSql));
    q.setParam(QStringLiteral("tname"), tableName);
    q.open();
    const QString sep = QStringLiteral("   ");
    QString text;
    for (int row = 0; row < q.recordCount(); ++row) {
        // The fields are joined by three blanks: name, type text, length, scale, "NOT NULL" or
        // nothing, and the default source. For example, a VARCHAR of length 20 and scale 0 with
        // null flag 1 and no default gives "NAME   VARCHAR(20)   20   0   NOT NULL   " and then CR
        // LF.
        text += trimControlChars(q.text(row, 0)) + sep +
                NazevTypuPole(intAt(q, row, 1), intAt(q, row, 3), intAt(q, row, 2)) + sep +
                QString::number(intAt(q, row, 2)) + sep + QString::number(intAt(q, row, 3)) + sep +
                (intAt(q, row, 4) == 1 ? QStringLiteral("NOT NULL") : QString()) + sep +
                trimControlChars(q.text(row, 5)) + QStringLiteral("\r\n");
    }
    return text;
}

QString NazvyPoliTabulky(Connection &connection, const QString &tableName)
{
    // From the catalogue, which every user may read, and not from a select the user may lack
    // the right for.
    Query q(connection);
    q.setSql(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                            "where rdb$relation_name = :tname order by rdb$field_position"));
    q.setParam(QStringLiteral("tname"), tableName);
    q.open();
    QStringList names;
    names.reserve(q.recordCount());
    for (int row = 0; row < q.recordCount(); ++row)
        names << q.text(row, 0);
    q.close();
    return names.join(QStringLiteral(", "));
}

QString OpakovatZnak(QChar c, int count)
{
    // A zero or negative count gives an empty string rather than reaching the QString constructor.
    return count > 0 ? QString(count, c) : QString();
}

QString NazevSouboru(const QString &path)
{
    int i = path.size();
    // The scan stops after the last '/', '\\' or ':'. "C:\\data\\shop.fdb" and "host:shop.fdb"
    // both give "shop.fdb", and a path with no separator is returned whole.
    while (i > 0 && path.at(i - 1) != QLatin1Char('/') && path.at(i - 1) != QLatin1Char('\\') &&
           path.at(i - 1) != QLatin1Char(':'))
        --i;
    return path.mid(i);
}

QStringList TextTabulek(Connection &connection, const QString &databaseName, const QStringList &tables)
{
    const QString rule = QStringLiteral("-- ") + OpakovatZnak(QLatin1Char('='), 50);
    QStringList lines;
    lines << QStringLiteral("-- Databáze: ") + NazevSouboru(databaseName) << rule << QString()
          << QStringLiteral("-- Tabulky:") << QStringLiteral("-- ========");
    lines << tables;
    lines << rule << QString();
    for (const QString &t : tables) {
        // Each table's heading is underlined with as many '=' as its name has characters.
        lines << QStringLiteral("-- ") + t
              << QStringLiteral("-- ") + OpakovatZnak(QLatin1Char('='), t.size());
        // One table that cannot be read takes only its own lines, with the reason.
        try {
            const QString names = NazvyPoliTabulky(connection, t);
            const QString structure = StrukturaTabulky(connection, t);
            // Every structure line ends with CR LF, so the split leaves one empty last part, which
            // is dropped. An empty structure becomes an empty list.
            QStringList parts = structure.split(QStringLiteral("\r\n"));
            if (!parts.isEmpty() && parts.last().isEmpty())
                parts.removeLast();
            lines << names << QString() << parts << QString();
        } catch (const DatabaseError &e) {
            // A cancelled listing stops whole; it is no fault of this table.
            if (e.code() == isc_cancelled)
                throw;
            // The engine's message may span several lines; joining them with " / " and simplifying
            // keeps the reason on the one line this table gets.
            lines << QStringLiteral("-- Tabulku nelze vypsat: ") +
                         e.message().split(QLatin1Char('\n')).join(QStringLiteral(" / ")).simplified()
                  << QString();
        }
    }
    return lines;
}
