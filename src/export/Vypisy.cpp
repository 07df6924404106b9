/*
 * Builds the texts of the result listings: the field properties, one column, one record, a memo
 * value and the window titles. Values come from the dataset's column table, mostly through
 * FieldText. The record listing picks a form per field type. Numbers take the "#,##0.00 " pattern
 * through CisloVypisu, and date-times take the ISO form with milliseconds through the
 * WriterSupport helpers.
 */
#include "export/Vypisy.h"

#include "database/DigitText.h"
#include "database/ControlsSuspension.h"
#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/WriterSupport.h"

#include <charconv>
#include <cmath>

using namespace WriterSupport;

namespace {

double hodnotaCisla(const Dataset &dataset, int row, int col)
{
    const ColumnTable::Column &column = dataset.table().column(col);
    // A null reads as the type's zero value.
    if (column.isNull(row))
        return 0.0;
    // Decimal types keep a scaled integer: 12345 with scale 2 reads as 123.45.
    if (isDecimalType(dataset.field(col).type))
        return double(column.intAt(row)) / std::pow(10.0, dataset.field(col).scale);
    return FieldText::numberAt(column, row, dataset.field(col));
}

QString datumCasVypisu(const Dataset &dataset, int row, int col, const RegionalSettings &rs)
{
    const ColumnTable::Column &column = dataset.table().column(col);
    // A null reads as the zero date-time, 1899-12-30 midnight.
    const std::int64_t stamp =
        column.isNull(row) ? ValueTime::stamp(ValueTime::fromCivil(1899, 12, 30), 0) : column.intAt(row);
    std::string out;
    appendIsoDateTime(out, stamp, utf8(QString(rs.timeSeparator())));
    out += '.';
    // Ten-thousandths divided by 10 give milliseconds, padded to three digits, so 5670
    // ten-thousandths end the text in .567.
    appendPadded(out, int(ValueTime::stampTime(stamp) % ValueTime::kFractionsPerSecond) / 10, 3);
    return QString::fromStdString(out);
}

} // namespace

QString AnoNe(bool value)
{
    return value ? QStringLiteral("ano") : QStringLiteral("ne");
}

QString TextVlastnostiDatasetu(const Dataset &dataset)
{
    QString out;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const FieldDef &def = dataset.field(i);
        out += QString::number(i + 1) + QLatin1Char(' ') + def.name + QLatin1Char(' ') +
               fieldTypeName(def.type) + QLatin1Char(' ') + QString::number(def.size) + QLatin1String("\r\n");
    }
    return out;
}

QString TextSloupce(Dataset &dataset, int col)
{
    // The suspension object stays alive until the function returns, across the whole loop and the
    // move to the last record.
    ControlsSuspension suspension(dataset);
    const ColumnTable &table = dataset.table();
    const RegionalSettings &rs = dataset.settings();
    std::string out;
    for (int r = 0; r < dataset.recordCount(); ++r) {
        FieldText::append(out, table, r, col, rs);
        out += "\r\n";
    }
    dataset.last();
    return QString::fromStdString(out);
}

QString CisloVypisu(double value, const RegionalSettings &rs)
{
    char buf[400];
    // The number is written in fixed notation with two decimals; the 400-byte buffer holds the
    // longest finite double written this way.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    std::string_view s(buf, size_t(r.ptr - buf));
    QString out;
    if (!s.empty() && s.front() == '-') {
        // A minus is kept only when a digit other than zero remains. So -0.001, written as
        // "-0.00", is shown as 0.00.
        if (s.find_first_not_of("-0.") != std::string_view::npos)
            out += QLatin1Char('-');
        s.remove_prefix(1);
    }
    const size_t dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    for (size_t i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit that starts a group of three counted from the right:
        // for "1234567" at i = 1 and i = 4, giving 1 234 567 with a blank separator.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += rs.thousandSeparator();
        out += QLatin1Char(whole[i]);
    }
    out += rs.decimalSeparator();
    // The two decimals follow the regional decimal separator, then the pattern's space:
    // -1234567.891 with a comma gives "-1 234 567,89 ".
    out += QLatin1String(s.data() + dot + 1, qsizetype(s.size() - dot - 1));
    out += QLatin1Char(' ');
    return out;
}

QString TextRadku(const Dataset &dataset, int row, const RegionalSettings &rs)
{
    QString out;
    for (int c = 0; c < dataset.fieldCount(); ++c) {
        const FieldDef &def = dataset.field(c);
        // Every field starts with CR LF, so the text begins with a line break and no line break
        // ends it.
        out += QLatin1String("\r\n");
        out += def.name;
        switch (def.type) {
        case FieldType::ftString:
        case FieldType::ftSmallint:
        case FieldType::ftInteger:
        case FieldType::ftWord:
        case FieldType::ftAutoInc:
        case FieldType::ftMemo:
        case FieldType::ftWideString:
        case FieldType::ftWideMemo:
            out += QLatin1String(": ") + FieldText::text(dataset.table(), row, c, rs);
            break;
        case FieldType::ftBoolean:
            out += QLatin1String(": ") +
                   AnoNe(!dataset.table().column(c).isNull(row) && dataset.table().column(c).intAt(row) != 0);
            break;
        case FieldType::ftFloat:
        case FieldType::ftCurrency:
        case FieldType::ftBCD:
            out += QLatin1String(": ") + CisloVypisu(hodnotaCisla(dataset, row, c), rs);
            break;
        case FieldType::ftDateTime:
            out += QLatin1String(": ") + datumCasVypisu(dataset, row, c, rs);
            break;
        default:
            out += QLatin1String(": ?");
            break;
        }
    }
    return out;
}

QString TextMemo(const Dataset &dataset, int row, int col)
{
    return dataset.text(row, col);
}

QString TitulVlastnosti()
{
    return QStringLiteral("Vlastnosti DataSetu");
}

QString TitulSloupce(const QString &nazevPole)
{
    return QStringLiteral("Výpis aktuálního sloupce - ") + nazevPole;
}

QString TitulRadku(int cisloZaznamu)
{
    return QStringLiteral("Výpis aktuálního řádku - ") + QString::number(cisloZaznamu);
}

QString TitulMemo(const QString &nazevPole, int cisloZaznamu)
{
    return QStringLiteral("Výpis memo - ") + nazevPole + QStringLiteral(" - ") +
           QString::number(cisloZaznamu);
}
