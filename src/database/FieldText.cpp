#include "database/FieldText.h"

#include "database/DatabaseError.h"

#include <QDate>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

namespace ValueTime {
void toCivil(std::int32_t days, int &year, int &month, int &day)
{
    // Days since 1970-01-01, then the civil-from-days algorithm of the proleptic Gregorian calendar.
    std::int64_t z = std::int64_t(days) - 40587 + 719468;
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

std::int32_t fromCivil(int year, int month, int day)
{
    const std::int64_t y = std::int64_t(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = unsigned((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int32_t(era * 146097 + std::int64_t(doe) - 719468 + 40587);
}
} // namespace ValueTime

namespace FieldText {

namespace {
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

[[noreturn]] void refuse(const QString &text, const FieldDef &def)
{
    throw DatabaseError(QStringLiteral("Hodnotu \"%1\" nelze uložit do pole %2 (%3).")
                            .arg(text, def.name, fieldTypeName(def.type)));
}

bool parseDecimal(QString text, const RegionalSettings &rs, std::int64_t &unscaled, int &scale)
{
    text = text.trimmed();
    text.remove(QLatin1Char(' '));
    if (rs.decimalSeparator() != QLatin1Char('.'))
        text.replace(rs.decimalSeparator(), QLatin1Char('.'));
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const auto m = plain.match(text);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return false;
    QString digits = m.captured(2) + m.captured(3);
    scale = m.capturedLength(3);
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 18)
        return false;
    bool ok = false;
    unscaled = digits.toLongLong(&ok);
    if (m.captured(1) == QLatin1String("-"))
        unscaled = -unscaled;
    return ok;
}

bool parseDouble(QString text, const RegionalSettings &rs, double &out)
{
    text = text.trimmed();
    text.remove(QLatin1Char(' '));
    if (rs.decimalSeparator() != QLatin1Char('.'))
        text.replace(rs.decimalSeparator(), QLatin1Char('.'));
    bool ok = false;
    out = text.toDouble(&ok);
    return ok;
}

QList<int> numbersIn(const QString &text)
{
    QList<int> out;
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    auto it = digits.globalMatch(text);
    while (it.hasNext())
        out << it.next().captured().toInt();
    return out;
}

bool parseDate(const QString &raw, const RegionalSettings &rs, std::int32_t &days)
{
    const QString text = raw.trimmed();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    int y = 0, m = 0, d = 0;
    auto im = iso.match(text);
    if (im.hasMatch()) {
        y = im.captured(1).toInt();
        m = im.captured(2).toInt();
        d = im.captured(3).toInt();
    } else {
        // Numbers in the order of the regional pattern.
        const QList<int> n = numbersIn(text);
        if (n.size() != 3)
            return false;
        const QString p = rs.shortDateFormat();
        const int pd = p.indexOf(QLatin1Char('d')), pm = p.indexOf(QLatin1Char('M')),
                  py = p.indexOf(QLatin1Char('y'));
        QList<QPair<int, char>> order = {{pd, 'd'}, {pm, 'm'}, {py, 'y'}};
        std::sort(order.begin(), order.end());
        for (int k = 0; k < 3; ++k) {
            if (order[k].second == 'd')
                d = n[k];
            else if (order[k].second == 'm')
                m = n[k];
            else
                y = n[k];
        }
    }
    if (!QDate(y, m, d).isValid())
        return false;
    days = ValueTime::fromCivil(y, m, d);
    return true;
}

bool parseTime(const QString &raw, std::int32_t &fractions)
{
    static const QRegularExpression time(
        QStringLiteral("^(\\d{1,2})\\D(\\d{1,2})(?:\\D(\\d{1,2})(?:[.,](\\d{1,4}))?)?\\s*([AaPp][Mm])?$"));
    const auto m = time.match(raw.trimmed());
    if (!m.hasMatch())
        return false;
    int h = m.captured(1).toInt();
    const int mi = m.captured(2).toInt();
    const int s = m.captured(3).toInt();
    QString frac = m.captured(4);
    const QString ampm = m.captured(5).toLower();
    if (!ampm.isEmpty()) {
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + (ampm == QLatin1String("pm") ? 12 : 0);
    }
    if (h > 23 || mi > 59 || s > 59)
        return false;
    while (frac.size() < 4)
        frac += QLatin1Char('0');
    fractions = std::int32_t(((h * 60 + mi) * 60 + s) * ValueTime::kFractionsPerSecond + frac.toInt());
    return true;
}

bool parseDateTime(const QString &raw, const RegionalSettings &rs, std::int64_t &stamp)
{
    const QString text = raw.trimmed();
    // The date ends where the time begins: the last blank before a part containing the time separator.
    int split = -1;
    for (int i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) == QLatin1Char(' ') && text.indexOf(rs.timeSeparator(), i) > i) {
            split = i;
            if (i > 0 && text.at(i - 1) != QLatin1Char(' '))
                break;
        }
    }
    std::int32_t days = 0, fractions = 0;
    if (split < 0) {
        if (!parseDate(text, rs, days))
            return false;
    } else {
        // A time may carry an AM/PM part after a blank; find the date as the first part that parses.
        int at = text.indexOf(QLatin1Char(' '));
        bool done = false;
        while (at > 0) {
            if (parseDate(text.left(at), rs, days) && parseTime(text.mid(at + 1), fractions)) {
                done = true;
                break;
            }
            at = text.indexOf(QLatin1Char(' '), at + 1);
        }
        if (!done)
            return false;
    }
    stamp = ValueTime::stamp(days, fractions);
    return true;
}

} // namespace

std::int64_t powerOfTen(int n)
{
    return n >= 0 && n <= 18 ? kPow10[n] : 0;
}

std::int64_t rescaleDecimal(std::int64_t unscaled, int from, int to)
{
    if (from == to)
        return unscaled;
    if (to > from)
        return unscaled * powerOfTen(to - from);
    const std::int64_t div = powerOfTen(from - to);
    std::int64_t q = unscaled / div;
    const std::int64_t r = unscaled % div;
    if (2 * (r < 0 ? -r : r) >= div)
        q += unscaled < 0 ? -1 : 1;
    return q;
}

void appendInt(std::string &out, std::int64_t v)
{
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
    if (std::isnan(v)) {
        out += "Nan";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Inf" : "+Inf";
        return;
    }
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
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

void appendDate(std::string &out, std::int32_t days, const RegionalSettings &rs)
{
    int y, m, d;
    ValueTime::toCivil(days, y, m, d);
    rs.appendDate(out, y, m, d);
}

void appendTime(std::string &out, std::int32_t fractions, const RegionalSettings &rs)
{
    const int seconds = int(fractions / ValueTime::kFractionsPerSecond);
    rs.appendTime(out, seconds / 3600, seconds / 60 % 60, seconds % 60,
                  int(fractions % ValueTime::kFractionsPerSecond) / 10);
}

void appendDateTime(std::string &out, std::int64_t stamp, const RegionalSettings &rs)
{
    appendDate(out, ValueTime::stampDays(stamp), rs);
    const std::int32_t time = ValueTime::stampTime(stamp);
    if (time != 0) {
        out += ' ';
        appendTime(out, time, rs);
    }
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
};

Scalar scalarAt(const ColumnTable::Column &c, int row, const FieldDef &def)
{
    switch (def.type) {
    case FieldType::ftBoolean:
        return {Value::Kind::Bool, c.intAt(row) != 0};
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
        return {Value::Kind::Double, 0, c.doubleAt(row)};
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
    switch (v.kind) {
    case Value::Kind::Int:
        appendInt(out, v.i);
        break;
    case Value::Kind::Decimal:
        appendDecimal(out, v.i, v.scale, rs.decimalUtf8());
        break;
    case Value::Kind::Double:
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
    if (c.isNull(row))
        return;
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
    if (isTextType(def.type))
        return Value::fromText(text);
    if (storageKind(def.type) == StorageKind::Bytes)
        return Value::fromBytes(text.toUtf8());
    if (text.trimmed().isEmpty())
        return Value::null();
    if (isIntegerType(def.type)) {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok)
            refuse(text, def);
        return Value::fromInt(v);
    }
    if (isDecimalType(def.type)) {
        std::int64_t unscaled = 0;
        int scale = 0;
        if (parseDecimal(text, rs, unscaled, scale))
            return Value::fromDecimal(unscaled, scale);
        double d = 0;
        if (!parseDouble(text, rs, d))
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
        if (!parseTime(text, fractions))
            refuse(text, def);
        return Value::fromTime(fractions);
    }
    if (isDateTimeType(def.type)) {
        std::int64_t stamp = 0;
        if (!parseDateTime(text, rs, stamp))
            refuse(text, def);
        return Value::fromDateTime(stamp);
    }
    refuse(text, def);
}

std::optional<std::int64_t> toScaled(const Value &v, int decimals)
{
    switch (v.kind) {
    case Value::Kind::Int:
    case Value::Kind::Bool:
        return rescaleDecimal(v.i, 0, decimals);
    case Value::Kind::Decimal:
        return rescaleDecimal(v.i, v.scale, decimals);
    case Value::Kind::Double: {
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
        return double(v.i) / double(powerOfTen(v.scale));
    case Value::Kind::Double:
        return v.d;
    default:
        return std::nullopt;
    }
}

std::optional<bool> toBool(const Value &v)
{
    if (v.kind == Value::Kind::Bool || v.kind == Value::Kind::Int)
        return v.i != 0;
    return std::nullopt;
}

std::optional<std::int64_t> toStamp(const Value &v)
{
    if (v.kind == Value::Kind::DateTime)
        return v.i;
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
    if (v.kind == Value::Kind::Text || v.kind == Value::Kind::Bytes)
        return v.bytes;
    return text(v, FieldDef(), rs).toUtf8();
}

namespace {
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
    if (v.isNull()) {
        c.setNull(row);
        return;
    }
    if (v.kind == Value::Kind::Text && !isTextType(def.type) && storageKind(def.type) != StorageKind::Bytes) {
        store(table, row, col, parse(QString::fromUtf8(v.bytes), def, rs), rs);
        return;
    }
    bool stored = true;
    if (isIntegerType(def.type) || isDecimalType(def.type)) {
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
    if (!stored)
        refuse(text(v, def, rs), def);
}

} // namespace FieldText
