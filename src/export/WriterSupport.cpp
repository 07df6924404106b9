/*
 * Provides the pieces the text writers share: UTF-8 conversion, trimming, the ISO, regional and
 * SQL forms of dates and times, hexadecimal, entity escaping, and the checks that refuse values a
 * file cannot hold. Most forms come twice. An appending one extends a std::string. A put one
 * writes at a pointer into room the caller reserved (directRoom or the per-byte bounds in the
 * header) and returns the new end. valueKinds decides once per column which path a writer takes,
 * and every refusal goes through refuseValue, which throws ExportError.
 */
#include "export/WriterSupport.h"

#include "database/DigitText.h"

#include "database/FieldText.h"
#include "database/LegacyText.h"
#include "database/Value.h"
#include "export/ExportError.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WriterSupport {

std::string utf8(const QString &text)
{
    const QByteArray b = text.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

std::string_view trimmed(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Bytes up to 32 are blanks and controls, while the bytes of multibyte UTF-8 are above 127 and
    // stay. An all-blank text gives an empty view.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

void appendIsoTime(std::string &out, std::int32_t fractions, const std::string &separator)
{
    // The seconds of the day split into hours, minutes and seconds: 45296 seconds give 12, 34 and
    // 56, and any fraction of a second is dropped.
    const int seconds = int(fractions / ValueTime::kFractionsPerSecond);
    appendPadded(out, seconds / 3600, 2);
    out += separator;
    appendPadded(out, seconds / 60 % 60, 2);
    out += separator;
    appendPadded(out, seconds % 60, 2);
}

void appendIsoDateTime(std::string &out, std::int64_t stamp, const std::string &separator)
{
    FieldText::appendSqlDate(out, ValueTime::stampDays(stamp));
    out += ' ';
    appendIsoTime(out, ValueTime::stampTime(stamp), separator);
}

namespace {
// ".8", ".1234": the ten-thousandths of a second without the zeros at the end; nothing for none.
void appendFraction(std::string &out, std::int32_t fractions)
{
    // 8000 ten-thousandths strip to 8 with one digit left, giving .8; 50 strips to 5 with three
    // digits left, giving .005.
    int f = int(fractions % ValueTime::kFractionsPerSecond);
    if (f == 0)
        return;
    int digits = 4;
    while (f % 10 == 0) {
        f /= 10;
        --digits;
    }
    out += '.';
    appendPadded(out, f, digits);
}
} // namespace

void appendIsoFieldText(std::string &out, const ColumnTable &table, int row, int col,
                        const RegionalSettings &rs, const std::string &timeSeparator)
{
    const ColumnTable::Column &column = table.column(col);
    // The value must not be null. Its integer is read as days for a date, ten-thousandths of a
    // second for a time, and a stamp for a date-time.
    switch (table.def(col).type) {
    case FieldType::ftDate:
        FieldText::appendSqlDate(out, std::int32_t(column.intAt(row)));
        break;
    case FieldType::ftTime:
        appendIsoTime(out, std::int32_t(column.intAt(row)), timeSeparator);
        appendFraction(out, std::int32_t(column.intAt(row)));
        break;
    case FieldType::ftDateTime:
        appendIsoDateTime(out, column.intAt(row), timeSeparator);
        // The fraction comes from the stamp's time part, which appendIsoDateTime printed without
        // it.
        appendFraction(out, ValueTime::stampTime(column.intAt(row)));
        break;
    default:
        appendExportText(out, table, row, col, rs);
        break;
    }
}

void appendExportText(std::string &out, const ColumnTable &table, int row, int col,
                      const RegionalSettings &rs)
{
    if (isBinaryType(table.def(col).type))
        FieldText::appendHex(out, table.column(col).bytesAt(row));
    else
        FieldText::append(out, table, row, col, rs);
}

std::vector<ValueKind> valueKinds(const ColumnTable &table, const RegionalSettings &rs, bool regional)
{
    std::vector<ValueKind> kinds;
    for (int c = 0; c < table.columnCount(); ++c) {
        const FieldDef &def = table.def(c);
        ValueKind kind = ValueKind::Int; // every other type stored as a number is an integer
        // Binary types are decided before storage; other byte-stored columns are text, and only
        // the remaining columns are chosen by type.
        if (isBinaryType(def.type)) {
            kind = ValueKind::Binary;
        } else if (table.column(c).kind() == StorageKind::Bytes) {
            kind = ValueKind::Text;
        } else {
            switch (def.type) {
            case FieldType::ftBoolean:
                kind = ValueKind::Bool;
                break;
            case FieldType::ftFloat:
            case FieldType::ftCurrency:
                kind = def.singlePrecision ? ValueKind::Single : ValueKind::Double;
                break;
            case FieldType::ftBCD:
            case FieldType::ftFMTBcd:
                kind = ValueKind::Decimal;
                break;
            case FieldType::ftDate:
                // Without regional forms, dates are always direct ISO; with them, dates are direct
                // only where the regional patterns are numeric, otherwise General.
                kind = !regional || rs.numericDates() ? ValueKind::Date : ValueKind::General;
                break;
            case FieldType::ftTime:
                kind = !regional || rs.numericTimes() ? ValueKind::Time : ValueKind::General;
                break;
            case FieldType::ftDateTime:
                kind = !regional || (rs.numericDates() && rs.numericTimes()) ? ValueKind::DateTime
                                                                             : ValueKind::General;
                break;
            case FieldType::ftTimeStamp:
                // Regional text even where the other dates are ISO (appendIsoFieldText).
                kind = regional && rs.numericDates() && rs.numericTimes() ? ValueKind::DateTime
                                                                          : ValueKind::General;
                break;
            default:
                break;
            }
        }
        kinds.push_back(kind);
    }
    return kinds;
}

size_t directRoom(const RegionalSettings &rs)
{
    // Numbers with a separator, ISO dates and times with a time separator of any width, or the
    // regional forms.
    return std::max<size_t>(FieldText::kMaxNumberBytes + rs.decimalUtf8().size() + 8,
                            std::max<size_t>(rs.maxNumericBytes(), 64));
}

char *putIsoDate(char *p, std::int32_t days)
{
    int y = 0, m = 0, d = 0;
    ValueTime::toCivil(days, y, m, d);
    // The year is padded to four digits, and the month and day to two, giving yyyy-mm-dd.
    p = putPadded(p, y, 4);
    *p++ = '-';
    p = putPadded(p, m, 2);
    *p++ = '-';
    return putPadded(p, d, 2);
}

char *putIsoTime(char *p, std::int32_t fractions, const std::string &separator)
{
    const int seconds = int(fractions / ValueTime::kFractionsPerSecond);
    p = putPadded(p, seconds / 3600, 2);
    // The separator is copied whole, so it may be several bytes wide.
    std::memcpy(p, separator.data(), separator.size());
    p += separator.size();
    p = putPadded(p, seconds / 60 % 60, 2);
    std::memcpy(p, separator.data(), separator.size());
    p += separator.size();
    p = putPadded(p, seconds % 60, 2);
    // ".8", ".1234": the ten-thousandths without the zeros at the end; nothing for none.
    int f = int(fractions % ValueTime::kFractionsPerSecond);
    if (f == 0)
        return p;
    int digits = 4;
    while (f % 10 == 0) {
        f /= 10;
        --digits;
    }
    *p++ = '.';
    return putPadded(p, f, digits);
}

char *putIsoDateTime(char *p, std::int64_t stamp, const std::string &separator)
{
    p = putIsoDate(p, ValueTime::stampDays(stamp));
    *p++ = ' ';
    return putIsoTime(p, ValueTime::stampTime(stamp), separator);
}

char *putRegionalDate(char *p, std::int32_t days, const RegionalSettings &rs)
{
    int y = 0, m = 0, d = 0;
    ValueTime::toCivil(days, y, m, d);
    return rs.putDate(p, y, m, d);
}

char *putRegionalTime(char *p, std::int32_t fractions, const RegionalSettings &rs)
{
    const int seconds = int(fractions / ValueTime::kFractionsPerSecond);
    return rs.putTime(p, seconds / 3600, seconds / 60 % 60, seconds % 60,
                      int(fractions % ValueTime::kFractionsPerSecond));
}

char *putRegionalDateTime(char *p, std::int64_t stamp, const RegionalSettings &rs)
{
    // The time is left out at midnight, as the field text does.
    p = putRegionalDate(p, ValueTime::stampDays(stamp), rs);
    if (ValueTime::stampTime(stamp) == 0)
        return p;
    *p++ = ' ';
    return putRegionalTime(p, ValueTime::stampTime(stamp), rs);
}

char *putSqlDate(char *p, std::int32_t days)
{
    return putIsoDate(p, days);
}

char *putSqlTime(char *p, std::int32_t fractions)
{
    const int seconds = int(fractions / ValueTime::kFractionsPerSecond);
    p = putPadded(p, seconds / 3600, 2);
    *p++ = ':';
    p = putPadded(p, seconds / 60 % 60, 2);
    *p++ = ':';
    p = putPadded(p, seconds % 60, 2);
    *p++ = '.';
    // Unlike the ISO form, the fraction is always written as four digits after a point:
    // 12:34:56.0000.
    return putPadded(p, int(fractions % ValueTime::kFractionsPerSecond), 4);
}

char *putSqlTimestamp(char *p, std::int64_t stamp)
{
    p = putSqlDate(p, ValueTime::stampDays(stamp));
    *p++ = ' ';
    return putSqlTime(p, ValueTime::stampTime(stamp));
}

char *putHex(char *p, std::string_view bytes)
{
    // Each byte becomes two upper-case digits, high nibble first: 0x0A gives 0A.
    static const char kDigits[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto u = static_cast<unsigned char>(ch);
        *p++ = kDigits[u >> 4];
        *p++ = kDigits[u & 15];
    }
    return p;
}

void refuseValue(long long record, const QString &field, const QString &reason)
{
    // Field, record and reason fill the message in that order; the record and field also travel in
    // the exception itself.
    throw ExportError(
        QStringLiteral("Hodnotu pole %1 v záznamu č. %2 nelze zapsat: %3").arg(field).arg(record).arg(reason),
        record, field);
}

void refuseIfNotFinite(double value, long long record, const QString &field)
{
    // NaN and both infinities are refused.
    if (!std::isfinite(value))
        refuseValue(record, field, QStringLiteral("číslo %1 nemá zápis v SQL.").arg(value));
}

void checkText(std::string_view text, bool xmlChars, long long record, const QString &field,
               const QString &format, bool utf8Known)
{
    // The UTF-8 test runs first, so a value failing both tests is refused for its encoding.
    if (!utf8Known && !LegacyText::isUtf8(text))
        refuseValue(record, field, QStringLiteral("není to text v kódování UTF-8."));
    if (!xmlChars)
        return;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        QString bad;
        // Control bytes other than TAB, LF and CR are named by their code, 0x01 as U+0001. U+FFFE
        // and U+FFFF are found as their UTF-8 bytes EF BF BE and EF BF BF.
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            bad = QStringLiteral("U+") + QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else if (u == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                 static_cast<unsigned char>(text[i + 2]) >= 0xBE)
            bad = static_cast<unsigned char>(text[i + 2]) == 0xBE ? QStringLiteral("U+FFFE")
                                                                  : QStringLiteral("U+FFFF");
        // The first bad character found throws, since refuseValue never returns.
        if (!bad.isEmpty())
            refuseValue(record, field,
                        QStringLiteral("obsahuje znak %1, který %2 nedovoluje.").arg(bad, format));
    }
}

namespace {
// The entity of a byte of text, null for one written as it is.
const char *entityOf(char ch, unsigned extra)
{
    // The longest entity is six bytes, which is the room putWithEntities needs per byte. The
    // apostrophe and CR are escaped only when extra asks for them.
    switch (ch) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return extra & Apostrophe ? "&#39;" : nullptr;
    case '\r':
        // A reader of XML turns a raw CR into LF; the reference keeps it.
        return extra & CarriageReturn ? "&#13;" : nullptr;
    default:
        return nullptr;
    }
}
} // namespace

char *putWithEntities(char *p, std::string_view text, unsigned extra)
{
    for (const char ch : text) {
        const char *entity = entityOf(ch, extra);
        if (!entity) {
            *p++ = ch;
            continue;
        }
        // The entity's bytes are copied up to its terminating null.
        while (*entity)
            *p++ = *entity++;
    }
    return p;
}

void appendWithEntities(std::string &out, std::string_view text, unsigned extra)
{
    // The runs between characters that need an entity are copied in one piece.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char *entity = entityOf(text[i], extra);
        if (!entity)
            continue;
        // The run before the escaped byte goes first, then its entity: "a<b" becomes a&lt;b.
        out.append(text.data() + start, i - start);
        out += entity;
        start = i + 1;
    }
    // The run after the last escaped byte is appended, which is the whole text when no byte needed
    // an entity.
    out.append(text.data() + start, text.size() - start);
}

} // namespace WriterSupport
