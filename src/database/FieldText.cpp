/*
 * Turns stored cells and Values into text, text into Values, and Values into stored cells, with
 * the decimal separator and the date and time formats taken from RegionalSettings. Reading goes
 * through scalarAt, which gives each cell its Value kind from the field's type, and appendScalar,
 * which writes it. The put functions write the same number layout straight into a caller's buffer.
 * Writing goes from parse, which checks text against the field type, to store, which converts the
 * Value with the to functions and throws DatabaseError for a value the field cannot take.
 * ValueTime converts day counts to and from calendar dates.
 */
#include "database/FieldText.h"

#include "database/DigitText.h"

#include "database/DatabaseError.h"

#include <algorithm>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ValueTime {
// Worked example: days 40587 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, hence
// day 1, month 1 and year 1969 + 1 = 1970. Years here start on 1 March, so January and February
// count in the year before until the last line.
void toCivil(std::int32_t days, int &year, int &month, int &day)
{
    // Days since 1970-01-01, then the civil-from-days algorithm of the proleptic Gregorian calendar.
    std::int64_t z = std::int64_t(days) - 40587 + 719468;
    // Floor division, so a negative z falls into era -1 rather than era 0.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2 ? 1 : 0));
}

// The inverse of toCivil: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and
// 584388 + 135080 - 719468 + 40587 = 40587.
std::int32_t fromCivil(int year, int month, int day)
{
    const std::int64_t y = std::int64_t(year) - (month <= 2 ? 1 : 0);
    // The same floor division as in toCivil, for years before 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = unsigned((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int32_t(era * 146097 + std::int64_t(doe) - 719468 + 40587);
}
} // namespace ValueTime

namespace FieldText {

namespace {
// Entry n holds ten to the n-th power, up to the largest power that fits in 64 bits.
const std::int64_t kPow10[] = {1LL,
                               10LL,
                               100LL,
                               1000LL,
                               10000LL,
                               100000LL,
                               1000000LL,
                               10000000LL,
                               100000000LL,
                               1000000000LL,
                               10000000000LL,
                               100000000000LL,
                               1000000000000LL,
                               10000000000000LL,
                               100000000000000LL,
                               1000000000000000LL,
                               10000000000000000LL,
                               100000000000000000LL,
                               1000000000000000000LL};

// The refusals throw DatabaseError with the value quoted as typed and the field's name; the first
// two add the field's type.
[[noreturn]] void refuse(const QString &text, const FieldDef &def)
{
    throw DatabaseError(QStringLiteral("Hodnotu \"%1\" nelze uložit do pole %2 (%3).")
                            .arg(text, def.name, fieldTypeName(def.type)));
}

[[noreturn]] void refuseRange(const QString &text, const FieldDef &def)
{
    throw DatabaseError(QStringLiteral("Hodnota \"%1\" je mimo rozsah pole %2 (%3).")
                            .arg(text, def.name, fieldTypeName(def.type)));
}

[[noreturn]] void refuseArray(const FieldDef &def)
{
    throw DatabaseError(QStringLiteral("Pole %1 je typu ARRAY a lze je jen číst.").arg(def.name));
}

// A number as the field text writes it or a user types it, exactly at the given scale: digits
// beyond it rounded half away from zero. False when the text is no plain number or the result
// does not fit 64 bits; outOfRange tells the two apart.
bool parseDecimal(QString text, const RegionalSettings &rs, int scale, std::int64_t &unscaled,
                  bool &outOfRange)
{
    outOfRange = false;
    // All blanks go, so grouped thousands read; then the regional separator becomes '.', the only
    // one the pattern knows.
    text.removeIf([](QChar c) { return c.isSpace(); });
    if (rs.decimalSeparator() != QLatin1Char('.'))
        text.replace(rs.decimalSeparator(), QLatin1Char('.'));
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const auto m = plain.match(text);
    // A sign alone, an empty text or a lone separator has no digits and is refused; '.5' and '5.'
    // are accepted.
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return false;
    const bool negative = m.captured(1) == QLatin1String("-");
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    // Accumulated as a negative number, which reaches the minimum of the type.
    std::int64_t x = 0;
    // Each step multiplies by ten and subtracts the digit, failing on overflow instead of
    // wrapping.
    const auto addDigit = [&](int digit) {
        return !__builtin_mul_overflow(x, std::int64_t(10), &x) && !__builtin_sub_overflow(x, digit, &x);
    };
    for (const QChar c : whole) {
        if (!addDigit(c.digitValue())) {
            outOfRange = true;
            return false;
        }
    }
    // Exactly scale fraction digits are taken, and missing ones count as zeros.
    for (int k = 0; k < scale; ++k) {
        if (!addDigit(k < fraction.size() ? fraction.at(k).digitValue() : 0)) {
            outOfRange = true;
            return false;
        }
    }
    // Only the first dropped digit decides, and subtracting one from the negative accumulator
    // rounds half away from zero. Example at scale 2: '12.345' gives -1234, the 5 makes it -1235,
    // and the result is 1235; '0.0049' gives 0.
    if (fraction.size() > scale && fraction.at(scale).digitValue() >= 5 && __builtin_sub_overflow(x, 1, &x)) {
        outOfRange = true;
        return false;
    }
    // The minimum magnitude fits only when negative: '9223372036854775808' is out of range,
    // '-9223372036854775808' is not.
    if (!negative && x == std::numeric_limits<std::int64_t>::min()) {
        outOfRange = true;
        return false;
    }
    unscaled = negative ? x : -x;
    return true;
}

bool parseDouble(QString text, const RegionalSettings &rs, double &out)
{
    // Any blank, as for decimals: Czech groups thousands with a no-break space.
    text.removeIf([](QChar c) { return c.isSpace(); });
    if (rs.decimalSeparator() != QLatin1Char('.'))
        text.replace(rs.decimalSeparator(), QLatin1Char('.'));
    bool ok = false;
    out = text.toDouble(&ok);
    return ok;
}

bool parseDate(const QString &text, const RegionalSettings &rs, std::int32_t &days)
{
    int y = 0, m = 0, d = 0;
    if (!rs.parseDate(text, y, m, d))
        return false;
    days = ValueTime::fromCivil(y, m, d);
    return true;
}

bool parseTime(QStringView text, const RegionalSettings &rs, std::int32_t &fractions)
{
    int h = 0, mi = 0, s = 0, f = 0;
    if (!rs.parseTime(text, h, mi, s, f))
        return false;
    // Example: 01:02:03 with fraction f gives 3723 seconds times kFractionsPerSecond, plus f.
    fractions = std::int32_t(((h * 60 + mi) * 60 + s) * ValueTime::kFractionsPerSecond + f);
    return true;
}

// A date alone (midnight) or a date and a time separated by blanks, or by "T" in the ISO form.
bool parseDateTime(const QString &raw, const RegionalSettings &rs, std::int64_t &stamp)
{
    // The forms are tried in order: the whole text as a date at midnight, then the ISO form with
    // T, then each blank in turn as the end of the date, so a date that itself contains blanks
    // still splits at the right one.
    const QString text = raw.trimmed();
    std::int32_t days = 0, fractions = 0;
    if (parseDate(text, rs, days)) {
        stamp = ValueTime::stamp(days, 0);
        return true;
    }
    static const QRegularExpression isoT(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}T"));
    const auto iso = isoT.match(text);
    // capturedLength() - 1 leaves the T out of the date part.
    if (iso.hasMatch() && parseDate(text.left(iso.capturedLength() - 1), rs, days) &&
        parseTime(QStringView(text).mid(iso.capturedLength()), rs, fractions)) {
        stamp = ValueTime::stamp(days, fractions);
        return true;
    }
    // The date ends at one of the blanks: the first split where both parts read.
    for (qsizetype at = text.indexOf(QLatin1Char(' ')); at > 0; at = text.indexOf(QLatin1Char(' '), at + 1)) {
        if (parseDate(text.left(at), rs, days) && parseTime(QStringView(text).mid(at + 1), rs, fractions)) {
            stamp = ValueTime::stamp(days, fractions);
            return true;
        }
    }
    return false;
}

} // namespace

std::int64_t powerOfTen(int n)
{
    // Outside 0 to 18 the result is 0.
    return n >= 0 && n <= 18 ? kPow10[n] : 0;
}

std::optional<std::int64_t> rescaleDecimal(std::int64_t unscaled, int from, int to)
{
    // Zero and an unchanged scale need no work.
    if (from == to || unscaled == 0)
        return unscaled;
    // Raising the scale multiplies, with no result on overflow: 5 from scale 0 to 2 gives 500.
    if (to > from) {
        std::int64_t x = 0;
        if (to - from > 18 || __builtin_mul_overflow(unscaled, powerOfTen(to - from), &x))
            return std::nullopt;
        return x;
    }
    // Lowering by more than 18 digits gives 0.
    if (from - to > 18)
        return 0;
    const std::int64_t div = powerOfTen(from - to);
    std::int64_t q = unscaled / div;
    const std::int64_t r = unscaled % div;
    // A remainder of at least half the divisor rounds away from zero: 12345 from scale 3 to 1
    // gives 123, 12350 gives 124 and -12350 gives -124.
    if (2 * (r < 0 ? -r : r) >= div)
        q += unscaled < 0 ? -1 : 1;
    return q;
}

void appendInt(std::string &out, std::int64_t v)
{
    // 24 bytes hold any 64-bit value with its sign.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}

void appendDecimal(std::string &out, std::int64_t unscaled, int scale, const std::string &separator)
{
    if (scale <= 0) {
        appendInt(out, unscaled);
        return;
    }
    const bool negative = unscaled < 0;
    // The magnitude is taken in unsigned arithmetic, so the minimum 64-bit value negates without
    // overflow.
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(unscaled) : std::uint64_t(unscaled);
    const std::uint64_t div = std::uint64_t(powerOfTen(scale));
    std::uint64_t whole = magnitude / div;
    std::uint64_t frac = magnitude % div;
    if (negative)
        out += '-';
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, whole);
    out.append(buf, size_t(r.ptr - buf));
    if (frac == 0)
        return;
    // Trailing zeros of the fraction are dropped and leading ones padded back: 12300 at scale 3
    // writes 12 and 3, giving 12.3; 1005 at scale 3 has fraction 5 over 3 digits and writes 1.005.
    // A zero fraction writes no separator.
    int digits = scale;
    while (frac % 10 == 0) {
        frac /= 10;
        --digits;
    }
    out += separator;
    r = std::to_chars(buf, buf + sizeof buf, frac);
    const int len = int(r.ptr - buf);
    out.append(size_t(digits - len), '0');
    out.append(buf, size_t(len));
}

void appendFloat(std::string &out, double v, const std::string &separator)
{
    // Special values have fixed texts: Nan, +Inf and -Inf.
    if (std::isnan(v)) {
        out += "Nan";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Inf" : "+Inf";
        return;
    }
    // Fifteen significant digits, or as many more as the value needs to read back the same.
    char buf[40];
    std::to_chars_result r{};
    int exponent = 0;
    // Only a power of two has a mantissa of magnitude 0.5; zero goes the first way. Example there:
    // 0.1 has the shortest form 1e-01, one digit, so 15 significant digits in general form write
    // 0.1, as that form drops trailing zeros.
    if (std::fabs(std::frexp(v, &exponent)) != 0.5) {
        // The shortest form that reads back tells how many digits that takes; rounded to at least
        // as many, the text is no farther from v, and away from a power of two the values that read
        // back as v lie evenly on both sides of it.
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        int shortest = 0;
        for (const char *p = buf; p < r.ptr && *p != 'e'; ++p)
            shortest += *p >= '0' && *p <= '9';
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, std::max(15, shortest));
    } else {
        // For a power of two the digits widen from 15 toward 17 until the text reads back as v; 17
        // digits always read back a double.
        for (int digits = 15; digits <= 17; ++digits) {
            r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
            double back = 0;
            std::from_chars(buf, r.ptr, back);
            if (back == v)
                break;
        }
    }
    // The C text is rewritten: '.' becomes the regional separator, and the exponent becomes E with
    // its sign and no leading zeros, so 1e-05 is written 1E-5.
    for (char *p = buf; p < r.ptr; ++p) {
        if (*p == '.') {
            out += separator;
        } else if (*p == 'e') {
            out += 'E';
            ++p;
            out += *p; // sign
            ++p;
            while (p < r.ptr - 1 && *p == '0')
                ++p;
            out.append(p, size_t(r.ptr - p));
            break;
        } else {
            out += *p;
        }
    }
}

double singleAsDouble(double stored)
{
    const float single = float(stored);
    // A double beyond the float range keeps its own value.
    if (!std::isfinite(single))
        return stored;
    // The shortest text that reads back as the same float has at most nine digits, so the double
    // nearest to it gives those digits back in fifteen. That double reads back as the same float
    // but where it lies on the midpoint of two floats (once among all floats, 7.038531E-26): then
    // the next double toward the value does, with the same digits.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, single);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    if (float(d) != single)
        d = std::nextafter(d, stored);
    return d;
}

char *putInt(char *p, std::int64_t v)
{
    // The caller must have room for the up to 24 bytes written from p.
    return std::to_chars(p, p + 24, v).ptr;
}

// The same layout as appendDecimal, written into the caller's buffer, which must have room for the
// sign, the digits and the separator.
char *putDecimal(char *p, std::int64_t unscaled, int scale, const std::string &separator)
{
    if (scale <= 0)
        return putInt(p, unscaled);
    const bool negative = unscaled < 0;
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(unscaled) : std::uint64_t(unscaled);
    const std::uint64_t div = std::uint64_t(powerOfTen(scale));
    const std::uint64_t whole = magnitude / div;
    std::uint64_t frac = magnitude % div;
    if (negative)
        *p++ = '-';
    p = std::to_chars(p, p + 24, whole).ptr;
    if (frac == 0)
        return p;
    int digits = scale;
    while (frac % 10 == 0) {
        frac /= 10;
        --digits;
    }
    std::memcpy(p, separator.data(), separator.size());
    p += separator.size();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, frac);
    const int len = int(r.ptr - buf);
    std::memset(p, '0', size_t(digits - len));
    p += digits - len;
    std::memcpy(p, buf, size_t(len));
    return p + len;
}

char *putFloat(char *p, double v, const std::string &separator)
{
    // Non-finite values, powers of two and values below the smallest normal double take
    // appendFloat's path; every other value is laid out here from its shortest scientific digits.
    int binaryExponent = 0;
    if (!std::isfinite(v) || std::fabs(std::frexp(v, &binaryExponent)) == 0.5 ||
        std::fabs(v) < std::numeric_limits<double>::min()) {
        // Powers of two, subnormal numbers (fewer digits than fifteen tell them apart) and the rest:
        // rare enough for the general routine.
        std::string text;
        appendFloat(text, v, separator);
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    }
    // appendFloat in one conversion: the shortest digits are what the general form with 15 (or as
    // many more as they are) significant digits shows, laid out as that form lays them out.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char *s = buf;
    if (*s == '-') {
        *p++ = '-';
        ++s;
    }
    // A shortest form has at most 17 significant digits.
    char digits[20];
    int count = 0;
    for (; *s != 'e'; ++s) {
        if (*s != '.')
            digits[count++] = *s;
    }
    ++s;
    const bool negativeExponent = *s == '-';
    int exponent = 0;
    std::from_chars(s + 1, r.ptr, exponent);
    if (negativeExponent)
        exponent = -exponent;
    // The same choice as the general form: exponent form below -4 or at the precision and above.
    // Examples: 1234.5 has digits 12345 and exponent 3, written as 1234, the separator and 5;
    // 0.00123 has exponent -3 and is written 0, the separator, two zeros, then 123; 1e20 has
    // exponent 20 and is written 1E+20.
    const int precision = std::max(15, count);
    if (exponent < -4 || exponent >= precision) {
        *p++ = digits[0];
        if (count > 1) {
            std::memcpy(p, separator.data(), separator.size());
            p += separator.size();
            std::memcpy(p, digits + 1, size_t(count - 1));
            p += count - 1;
        }
        *p++ = 'E';
        *p++ = exponent < 0 ? '-' : '+';
        return std::to_chars(p, p + 8, exponent < 0 ? -exponent : exponent).ptr;
    }
    if (exponent >= 0) {
        // Whole digits past the shortest ones are zeros: 120000 has digits 12 and exponent 5, so
        // six whole digits are written as 120000, with no separator.
        const int whole = exponent + 1;
        for (int i = 0; i < whole; ++i)
            *p++ = i < count ? digits[i] : '0';
        if (count > whole) {
            std::memcpy(p, separator.data(), separator.size());
            p += separator.size();
            std::memcpy(p, digits + whole, size_t(count - whole));
            p += count - whole;
        }
        return p;
    }
    *p++ = '0';
    std::memcpy(p, separator.data(), separator.size());
    p += separator.size();
    std::memset(p, '0', size_t(-exponent - 1));
    p += -exponent - 1;
    std::memcpy(p, digits, size_t(count));
    return p + count;
}

char *putSingle(char *p, double value, const std::string &separator)
{
    // The float's shortest text, read back as a double, is laid out by putFloat: a FLOAT holding
    // the float nearest to 0.1 prints 0.1, not the longer digits of that float as a double. A
    // value beyond the float range is laid out as it is.
    const float single = float(value);
    if (!std::isfinite(single))
        return putFloat(p, value, separator);
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, single);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return putFloat(p, d, separator);
}

void appendSingle(std::string &out, double value, const std::string &separator)
{
    // A value beyond the float range is written as a double.
    const float single = float(value);
    if (!std::isfinite(single)) {
        appendFloat(out, value, separator);
        return;
    }
    // The double nearest to the shortest text gives that text back in appendFloat's layout.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, single);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    appendFloat(out, d, separator);
}

void appendDate(std::string &out, std::int32_t days, const RegionalSettings &rs)
{
    int y, m, d;
    ValueTime::toCivil(days, y, m, d);
    rs.appendDate(out, y, m, d);
}

void appendTime(std::string &out, std::int32_t fractions, const RegionalSettings &rs)
{
    // The fraction count is split into hours, minutes, seconds and the rest of the second before
    // the regional format writes them.
    const int seconds = int(fractions / ValueTime::kFractionsPerSecond);
    rs.appendTime(out, seconds / 3600, seconds / 60 % 60, seconds % 60,
                  int(fractions % ValueTime::kFractionsPerSecond));
}

void appendDateTime(std::string &out, std::int64_t stamp, const RegionalSettings &rs)
{
    appendDate(out, ValueTime::stampDays(stamp), rs);
    const std::int32_t time = ValueTime::stampTime(stamp);
    // Midnight writes the date alone.
    if (time != 0) {
        out += ' ';
        appendTime(out, time, rs);
    }
}

// A fixed year-month-day form with padded parts, whatever the regional settings.
void appendSqlDate(std::string &out, std::int32_t days)
{
    int y = 0, m = 0, d = 0;
    ValueTime::toCivil(days, y, m, d);
    appendPadded(out, y, 4);
    out += '-';
    appendPadded(out, m, 2);
    out += '-';
    appendPadded(out, d, 2);
}

// Hours, minutes and seconds in two digits each, and the fraction of the second in four.
void appendSqlTime(std::string &out, std::int32_t fractions)
{
    const int seconds = int(fractions / ValueTime::kFractionsPerSecond);
    appendPadded(out, seconds / 3600, 2);
    out += ':';
    appendPadded(out, seconds / 60 % 60, 2);
    out += ':';
    appendPadded(out, seconds % 60, 2);
    out += '.';
    appendPadded(out, int(fractions % ValueTime::kFractionsPerSecond), 4);
}

void appendSqlTimestamp(std::string &out, std::int64_t stamp)
{
    appendSqlDate(out, ValueTime::stampDays(stamp));
    out += ' ';
    appendSqlTime(out, ValueTime::stampTime(stamp));
}

namespace {
// A stored number, date or time with its meaning: the parts of a value that need no allocation,
// so that writers turn millions of cells into text without building values.
struct Scalar
{
    Value::Kind kind = Value::Kind::Null;
    std::int64_t i = 0;
    double d = 0.0;
    int scale = 0;
    bool single = false; // a FLOAT's value: its text is the single-precision one
};

// The field's type, not the cell, decides the kind. Braces fill kind, i, d, scale and single in
// that order, so a boolean keeps 0 or 1 in i, and a decimal takes the field's scale.
Scalar scalarAt(const ColumnTable::Column &c, int row, const FieldDef &def)
{
    switch (def.type) {
    case FieldType::ftBoolean:
        return {Value::Kind::Bool, c.intAt(row) != 0};
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
        // Float and currency columns are read through numberAt and carry the field's
        // single-precision flag.
        return {Value::Kind::Double, 0, numberAt(c, row, def), 0, def.singlePrecision};
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
        return {Value::Kind::Decimal, c.intAt(row), 0.0, def.scale};
    case FieldType::ftDate:
        return {Value::Kind::Date, c.intAt(row)};
    case FieldType::ftTime:
        return {Value::Kind::Time, c.intAt(row)};
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
        return {Value::Kind::DateTime, c.intAt(row)};
    default: // the integer types: nothing else is stored as a number
        return {Value::Kind::Int, c.intAt(row)};
    }
}

void appendScalar(std::string &out, const Scalar &v, const RegionalSettings &rs)
{
    // Null, text and bytes write nothing here; append copies byte cells itself.
    switch (v.kind) {
    case Value::Kind::Int:
        appendInt(out, v.i);
        break;
    case Value::Kind::Decimal:
        appendDecimal(out, v.i, v.scale, rs.decimalUtf8());
        break;
    case Value::Kind::Double:
        if (v.single)
            appendSingle(out, v.d, rs.decimalUtf8());
        else
            appendFloat(out, v.d, rs.decimalUtf8());
        break;
    case Value::Kind::Bool:
        out += v.i ? "True" : "False";
        break;
    case Value::Kind::Date:
        appendDate(out, std::int32_t(v.i), rs);
        break;
    case Value::Kind::Time:
        appendTime(out, std::int32_t(v.i), rs);
        break;
    case Value::Kind::DateTime:
        appendDateTime(out, v.i, rs);
        break;
    case Value::Kind::Null:
    case Value::Kind::Text:
    case Value::Kind::Bytes:
        break;
    }
}
} // namespace

void append(std::string &out, const ColumnTable &table, int row, int col, const RegionalSettings &rs)
{
    const ColumnTable::Column &c = table.column(col);
    // A null cell appends nothing, so in out it looks the same as an empty text.
    if (c.isNull(row))
        return;
    // Byte storage is copied as stored; text() reads these bytes as UTF-8.
    if (c.kind() == StorageKind::Bytes) {
        const std::string_view b = c.bytesAt(row);
        out.append(b.data(), b.size());
        return;
    }
    appendScalar(out, scalarAt(c, row, table.def(col)), rs);
}

QString text(const ColumnTable &table, int row, int col, const RegionalSettings &rs)
{
    std::string out;
    append(out, table, row, col, rs);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

QString text(const Value &value, const FieldDef &def, const RegionalSettings &rs)
{
    (void)def;
    if (value.kind == Value::Kind::Text || value.kind == Value::Kind::Bytes)
        return QString::fromUtf8(value.bytes);
    std::string out;
    appendScalar(out, {value.kind, value.i, value.d, value.scale}, rs);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

Value value(const ColumnTable &table, int row, int col)
{
    const ColumnTable::Column &c = table.column(col);
    if (c.isNull(row))
        return Value::null();
    const FieldDef &def = table.def(col);
    // The bytes of a text field become a text Value, other bytes a byte Value.
    if (c.kind() == StorageKind::Bytes) {
        const std::string_view b = c.bytesAt(row);
        const QByteArray bytes(b.data(), qsizetype(b.size()));
        return isTextType(def.type) ? Value::fromUtf8(bytes) : Value::fromBytes(bytes);
    }
    const Scalar s = scalarAt(c, row, def);
    Value v;
    v.kind = s.kind;
    v.i = s.i;
    v.d = s.d;
    v.scale = s.scale;
    return v;
}

Value parse(const QString &text, const FieldDef &def, const RegionalSettings &rs)
{
    // Text fields take the text unchanged, blanks included, which is why this test comes before
    // the blank check below.
    if (isTextType(def.type))
        return Value::fromText(text);
    // An array field takes only an empty text, as null.
    if (def.type == FieldType::ftArray) {
        if (!text.isEmpty())
            refuseArray(def);
        return Value::null();
    }
    if (storageKind(def.type) == StorageKind::Bytes)
        return Value::fromBytes(text.toUtf8());
    // Any other field reads a blank text as null.
    if (text.trimmed().isEmpty())
        return Value::null();
    if (isIntegerType(def.type)) {
        bool ok = false;
        // Integers allow no separator or grouping blanks. A failure that still matches a signed
        // run of digits is too large and reads as out of range: 99999999999999999999 gets the
        // range message, 12a the plain refusal.
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok) {
            static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
            if (digits.match(text).hasMatch())
                refuseRange(text, def);
            refuse(text, def);
        }
        return Value::fromInt(v);
    }
    if (isDecimalType(def.type)) {
        std::int64_t unscaled = 0;
        bool outOfRange = false;
        if (parseDecimal(text, rs, def.scale, unscaled, outOfRange))
            return Value::fromDecimal(unscaled, def.scale);
        // Text beyond 64 bits is refused at once. Any other failure is retried only when the text
        // has an exponent: with a comma separator, 1,5e3 becomes the double 1500, which store
        // scales later.
        if (outOfRange)
            refuseRange(text, def);
        // Only a number in exponent form goes through a double.
        double d = 0;
        if (!text.contains(QLatin1Char('e'), Qt::CaseInsensitive) || !parseDouble(text, rs, d))
            refuse(text, def);
        return Value::fromDouble(d);
    }
    if (isFloatType(def.type)) {
        double d = 0;
        if (!parseDouble(text, rs, d))
            refuse(text, def);
        return Value::fromDouble(d);
    }
    if (def.type == FieldType::ftBoolean) {
        // Words are compared after trimming and lower-casing; anything else is refused.
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1") ||
            t == QLatin1String("ano") || t == QLatin1String("yes"))
            return Value::fromBool(true);
        if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0") ||
            t == QLatin1String("ne") || t == QLatin1String("no"))
            return Value::fromBool(false);
        refuse(text, def);
    }
    if (def.type == FieldType::ftDate) {
        std::int32_t days = 0;
        // A date with a time also reads, and the time is dropped.
        if (!parseDate(text, rs, days)) {
            std::int64_t stamp = 0;
            if (!parseDateTime(text, rs, stamp))
                refuse(text, def);
            days = ValueTime::stampDays(stamp);
        }
        return Value::fromDate(days);
    }
    if (def.type == FieldType::ftTime) {
        std::int32_t fractions = 0;
        if (!parseTime(text, rs, fractions))
            refuse(text, def);
        return Value::fromTime(fractions);
    }
    if (isDateTimeType(def.type)) {
        std::int64_t stamp = 0;
        if (!parseDateTime(text, rs, stamp))
            refuse(text, def);
        return Value::fromDateTime(stamp);
    }
    // Every other type is refused.
    refuse(text, def);
}

std::optional<std::int64_t> toScaled(const Value &v, int decimals)
{
    switch (v.kind) {
    case Value::Kind::Int:
    case Value::Kind::Bool:
        // An integer or boolean is a decimal of scale 0, so 7 at two decimals becomes 700.
        return rescaleDecimal(v.i, 0, decimals);
    case Value::Kind::Decimal:
        return rescaleDecimal(v.i, v.scale, decimals);
    case Value::Kind::Double: {
        // A double is scaled by ten to the decimals and rounded half away from zero: 1.25 at one
        // decimal gives 12.5, then 13. Beyond 9.2e18, just under the 64-bit limit, there is no
        // result.
        const double x = v.d * double(powerOfTen(decimals));
        if (!std::isfinite(x) || std::fabs(x) > 9.2e18)
            return std::nullopt;
        return std::llround(x);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> toDouble(const Value &v)
{
    switch (v.kind) {
    case Value::Kind::Int:
    case Value::Kind::Bool:
        return double(v.i);
    case Value::Kind::Decimal:
        // A decimal is divided by ten to its scale: 12345 at scale 2 gives 123.45.
        return double(v.i) / double(powerOfTen(v.scale));
    case Value::Kind::Double:
        return v.d;
    default:
        return std::nullopt;
    }
}

std::optional<bool> toBool(const Value &v)
{
    // Any non-zero integer is true; no other kind converts.
    if (v.kind == Value::Kind::Bool || v.kind == Value::Kind::Int)
        return v.i != 0;
    return std::nullopt;
}

std::optional<std::int64_t> toStamp(const Value &v)
{
    if (v.kind == Value::Kind::DateTime)
        return v.i;
    // A date becomes the stamp of its midnight.
    if (v.kind == Value::Kind::Date)
        return ValueTime::stamp(std::int32_t(v.i), 0);
    return std::nullopt;
}

std::optional<std::int32_t> toDate(const Value &v)
{
    const std::optional<std::int64_t> stamp = toStamp(v);
    if (!stamp)
        return std::nullopt;
    return ValueTime::stampDays(*stamp);
}

std::optional<std::int32_t> toTime(const Value &v)
{
    // A time of day is the stamp of that time on day 0.
    if (v.kind == Value::Kind::Time || v.kind == Value::Kind::DateTime)
        return ValueTime::stampTime(v.i);
    return std::nullopt;
}

QByteArray toBytes(const Value &v, const RegionalSettings &rs)
{
    // Text and bytes are returned as they are; any other value as its text, with a Double at
    // double precision.
    if (v.kind == Value::Kind::Text || v.kind == Value::Kind::Bytes)
        return v.bytes;
    return text(v, FieldDef(), rs).toUtf8();
}

namespace {
// Only these three types narrow the range; every other type takes any 64-bit value here.
bool fitsField(std::int64_t x, FieldType type)
{
    switch (type) {
    case FieldType::ftSmallint:
        return fits<std::int16_t>(x);
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
        return fits<std::int32_t>(x);
    case FieldType::ftWord:
        return fits<std::uint16_t>(x);
    default:
        return true;
    }
}

// Writes the value when there is one and reports whether there was, so store can tell a failed
// conversion.
template <typename T> bool setInt(ColumnTable::Column &c, int row, const std::optional<T> &x)
{
    if (x)
        c.setInt(row, std::int64_t(*x));
    return x.has_value();
}
} // namespace

void store(ColumnTable &table, int row, int col, const Value &v, const RegionalSettings &rs)
{
    ColumnTable::Column &c = table.column(col);
    const FieldDef &def = table.def(col);
    // A null value always stores.
    if (v.isNull()) {
        c.setNull(row);
        return;
    }
    // Text for a numeric, date, time or boolean field is parsed first and stored again. parse
    // gives no text Value for such a field, so the recursion goes one level deep, and a text it
    // cannot read throws from parse.
    if (v.kind == Value::Kind::Text && !isTextType(def.type) && storageKind(def.type) != StorageKind::Bytes) {
        store(table, row, col, parse(QString::fromUtf8(v.bytes), def, rs), rs);
        return;
    }
    bool stored = true;
    if (isIntegerType(def.type) || isDecimalType(def.type)) {
        // Integers are stored at scale 0 and decimals unscaled at the field's scale; a result
        // outside the field's range counts as failed.
        auto x = toScaled(v, isDecimalType(def.type) ? def.scale : 0);
        if (x && !fitsField(*x, def.type))
            x.reset();
        stored = setInt(c, row, x);
    } else if (isFloatType(def.type)) {
        const auto x = toDouble(v);
        if (x)
            c.setDouble(row, *x);
        stored = x.has_value();
    } else if (def.type == FieldType::ftBoolean) {
        stored = setInt(c, row, toBool(v));
    } else if (def.type == FieldType::ftDate) {
        // A date field takes the day of a date or stamp, a time field the time of day of a Time or
        // stamp, and a timestamp field a stamp or the midnight of a date.
        stored = setInt(c, row, toDate(v));
    } else if (def.type == FieldType::ftTime) {
        stored = setInt(c, row, toTime(v));
    } else if (isDateTimeType(def.type)) {
        stored = setInt(c, row, toStamp(v));
    } else {
        // Character and byte fields take the value's bytes or its text.
        const QByteArray b = toBytes(v, rs);
        c.setBytes(row, b.constData(), size_t(b.size()));
    }
    // A conversion with no result is refused with the value's text. A number into an integer or
    // decimal field reads as out of range, anything else as not storable: 70000 into a SMALLINT
    // fails fitsField and is reported as out of range.
    if (!stored) {
        const bool number =
            v.kind == Value::Kind::Int || v.kind == Value::Kind::Decimal || v.kind == Value::Kind::Double;
        if (number && (isIntegerType(def.type) || isDecimalType(def.type)))
            refuseRange(text(v, def, rs), def);
        refuse(text(v, def, rs), def);
    }
}

void appendHex(std::string &out, std::string_view bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const size_t at = out.size();
    // The output grows once, then each byte becomes two upper-case hex digits: 0x3C is written 3C.
    out.resize(at + 2 * bytes.size());
    char *p = out.data() + at;
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *p++ = kDigits[u >> 4];
        *p++ = kDigits[u & 15];
    }
}

std::optional<QByteArray> fromHex(QStringView text)
{
    // An odd length, or any character that is not a hex digit of either case, gives no result;
    // '0a1F' gives the bytes 0x0A and 0x1F.
    if (text.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes(text.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        int digits[2];
        for (int k = 0; k < 2; ++k) {
            const char16_t c = text.at(2 * i + k).unicode();
            if (c >= '0' && c <= '9')
                digits[k] = c - '0';
            else if (c >= 'A' && c <= 'F')
                digits[k] = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                digits[k] = c - 'a' + 10;
            else
                return std::nullopt;
        }
        bytes[i] = char(digits[0] * 16 + digits[1]);
    }
    return bytes;
}

} // namespace FieldText
