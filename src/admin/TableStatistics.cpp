/*
 * Turns the text of a gstat analysis into TableStatistics records, and those records into a
 * tab-separated table. parse skips everything up to the "Analyzing database pages" line. After it,
 * each unindented "name (id)" line starts a new table, and each indented "Index name (id)" line
 * adds an Index to the last table. Every other line is split into name/value pairs by readValues
 * and stored in the current index's values, or in the table's values when no index line has come
 * since the table line. The typed accessors later read those raw strings through integer and real,
 * which keep only the leading number, so "70%" gives 70. column and columnNames give the same nine
 * columns to the window and to text.
 */
#include "admin/TableStatistics.h"

#include <QRegularExpression>
#include <QVariant>

namespace {
// "Average record length: 37.23, total records: 300000" → its pairs; a fill line
// ("20 - 39% = 4") is kept under its range.
void readValues(const QString &line, QMap<QString, QString> &values)
{
    // A fill line has no colon, so it is tried first and returns early; "20 - 39% = 4" is stored
    // under the key "fill 20 - 39%" with the value "4".
    static const QRegularExpression fill(QStringLiteral("^\\s*(\\d+ - \\d+%) = (\\d+)\\s*$"));
    const QRegularExpressionMatch f = fill.match(line);
    if (f.hasMatch()) {
        values.insert(QStringLiteral("fill ") + f.captured(1), f.captured(2));
        return;
    }
    // Any other line is cut at ", " into "name: value" parts. A part with no colon, or with a
    // colon at position 0, names nothing and is skipped. An empty value is skipped too, so it
    // never overwrites an earlier one. A repeated key with a value replaces the earlier value.
    for (const QString &part : line.split(QStringLiteral(", "))) {
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString value = part.mid(colon + 1).trimmed();
        if (!value.isEmpty())
            values.insert(part.left(colon).trimmed(), value);
    }
}

// Takes the longest prefix of digits and dots, allowing a minus sign only as the first character.
// "37.23" stays whole, "70%" gives "70" and "-5 pages" gives "-5". A value with no such prefix
// gives an empty string, which converts to 0.
QString leadingNumber(const QString &text)
{
    int end = 0;
    while (end < text.size() && (text.at(end).isDigit() || text.at(end) == QLatin1Char('.') ||
                                 (end == 0 && text.at(end) == QLatin1Char('-'))))
        ++end;
    return text.left(end);
}
} // namespace

qint64 TableStatistics::integer(const QString &key) const
{
    // A missing key reads as an empty string and so as 0. A value with a fraction, such as
    // "37.23", fails toLongLong and also gives 0.
    return leadingNumber(values.value(key)).toLongLong();
}

double TableStatistics::real(const QString &key) const
{
    return leadingNumber(values.value(key)).toDouble();
}

QVector<TableStatistics> TableStatistics::parse(const QStringList &lines)
{
    // A table starts at the margin, its name followed by its number; its index lines are indented.
    static const QRegularExpression tableLine(QStringLiteral("^(\\S.*) \\((\\d+)\\)\\s*$"));
    static const QRegularExpression indexLine(QStringLiteral("^\\s+Index (.+) \\((\\d+)\\)\\s*$"));
    QVector<TableStatistics> tables;
    // Stays false until the header line; the header itself is consumed, and every line before it
    // is ignored.
    bool analyzing = false;
    // Points into the last table's indexes vector. It is reset after each tables.append and
    // reassigned after each indexes.append, so it never points into storage that one of those
    // appends may have moved.
    Index *index = nullptr;
    for (const QString &line : lines) {
        if (!analyzing) {
            analyzing = line.startsWith(QLatin1String("Analyzing database pages"));
            continue;
        }
        // Blank lines and the closing "Gstat completion" line carry no values.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("Gstat completion")))
            continue;
        QRegularExpressionMatch m = tableLine.match(line);
        if (m.hasMatch()) {
            TableStatistics table;
            table.name = m.captured(1);
            table.id = m.captured(2).toInt();
            tables.append(table);
            index = nullptr;
            continue;
        }
        // A line that is not a table line has nowhere to go until the first table appears.
        if (tables.isEmpty())
            continue;
        m = indexLine.match(line);
        if (m.hasMatch()) {
            Index i;
            i.name = m.captured(1);
            i.id = m.captured(2).toInt();
            tables.last().indexes.append(i);
            index = &tables.last().indexes.last();
            continue;
        }
        readValues(line, index ? index->values : tables.last().values);
    }
    return tables;
}

QStringList TableStatistics::columnNames()
{
    return {QStringLiteral("Tabulka"),        QStringLiteral("Záznamy"),    QStringLiteral("Prům. délka"),
            QStringLiteral("Verze"),          QStringLiteral("Max. verzí"), QStringLiteral("Fragmenty"),
            QStringLiteral("Datové stránky"), QStringLiteral("Zaplnění %"), QStringLiteral("Indexy")};
}

QVariant TableStatistics::column(int index) const
{
    switch (index) {
    case 0:
        return name;
    case 1:
        return records();
    case 2:
        return averageRecordLength();
    case 3:
        return versions();
    case 4:
        return maxVersions();
    case 5:
        return fragments();
    case 6:
        return dataPages();
    case 7:
        return averageFill();
    case 8:
        return qint64(indexes.size());
    default:
        return {};
    }
}

QString TableStatistics::text(const QVector<TableStatistics> &tables)
{
    QString text = columnNames().join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const TableStatistics &t : tables) {
        QStringList cells;
        for (int c = 0; c < columnNames().size(); ++c) {
            const QVariant v = t.column(c);
            cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2) : v.toString());
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}
