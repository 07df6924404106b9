#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// One field value with its meaning, used where values cross between datasets or from text.
// Dates count days since 1858-11-17 and times ten-thousandths of a second since midnight,
// the engine's own units, so fetched values are stored without conversion.
struct Value
{
    enum class Kind : std::uint8_t { Null, Int, Decimal, Double, Bool, Date, Time, DateTime, Text, Bytes };

    Kind kind = Kind::Null;
    int scale = 0;      // Decimal: digits after the point; i holds the unscaled number
    std::int64_t i = 0; // Int, Decimal, Bool, Date, Time, DateTime (days * 864000000 + time)
    double d = 0.0;     // Double
    QByteArray bytes;   // Text (UTF-8), Bytes

    bool isNull() const { return kind == Kind::Null; }

    static Value null() { return {}; }
    static Value fromInt(std::int64_t v) { return make(Kind::Int, v); }
    static Value fromDecimal(std::int64_t unscaled, int scale)
    {
        Value r = make(Kind::Decimal, unscaled);
        r.scale = scale;
        return r;
    }
    static Value fromDouble(double v)
    {
        Value r;
        r.kind = Kind::Double;
        r.d = v;
        return r;
    }
    static Value fromBool(bool v) { return make(Kind::Bool, v ? 1 : 0); }
    static Value fromDate(std::int32_t days) { return make(Kind::Date, days); }
    static Value fromTime(std::int32_t fractions) { return make(Kind::Time, fractions); }
    static Value fromDateTime(std::int64_t stamp) { return make(Kind::DateTime, stamp); }
    static Value fromText(const QString &text) { return fromUtf8(text.toUtf8()); }
    static Value fromUtf8(const QByteArray &utf8)
    {
        Value r;
        r.kind = Kind::Text;
        r.bytes = utf8;
        return r;
    }
    static Value fromBytes(const QByteArray &raw)
    {
        Value r;
        r.kind = Kind::Bytes;
        r.bytes = raw;
        return r;
    }

private:
    static Value make(Kind k, std::int64_t v)
    {
        Value r;
        r.kind = k;
        r.i = v;
        return r;
    }
};

namespace ValueTime {
constexpr std::int64_t kFractionsPerSecond = 10000;
constexpr std::int64_t kFractionsPerDay = 86400 * kFractionsPerSecond;
constexpr std::int64_t kJulianDayOfZero = 2400001; // Julian day number of day 0 (1858-11-17)

inline std::int64_t stamp(std::int32_t days, std::int32_t fractions)
{
    return std::int64_t(days) * kFractionsPerDay + fractions;
}
inline std::int32_t stampDays(std::int64_t stamp)
{
    std::int64_t d = stamp / kFractionsPerDay;
    if (stamp % kFractionsPerDay < 0)
        --d;
    return std::int32_t(d);
}
inline std::int32_t stampTime(std::int64_t stamp)
{
    return std::int32_t(stamp - std::int64_t(stampDays(stamp)) * kFractionsPerDay);
}

// Civil date from days since 1858-11-17 and back (proleptic Gregorian calendar).
void toCivil(std::int32_t days, int &year, int &month, int &day);
std::int32_t fromCivil(int year, int month, int day);
} // namespace ValueTime
