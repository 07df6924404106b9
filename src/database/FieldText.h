#pragma once

#include "database/ColumnTable.h"
#include "database/RegionalSettings.h"
#include "database/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// The text form of field values ("field text") and the conversions between values, text and
// the stored form of each field type.
namespace FieldText {

// Field text of one stored value, appended as UTF-8; nothing for a null.
void append(std::string &out, const ColumnTable &table, int row, int col, const RegionalSettings &rs);
QString text(const ColumnTable &table, int row, int col, const RegionalSettings &rs);
QString text(const Value &value, const FieldDef &def, const RegionalSettings &rs);

// 10^n for n from 0 to 18; 0 outside.
std::int64_t powerOfTen(int n);
// A scaled integer moved to another number of decimals, rounded half away from zero; nothing
// when the result does not fit 64 bits.
std::optional<std::int64_t> rescaleDecimal(std::int64_t unscaled, int from, int to);

// Building blocks, also used by the writers.
void appendInt(std::string &out, std::int64_t v);
void appendDecimal(std::string &out, std::int64_t unscaled, int scale, const std::string &separator);
// General form with 15 significant digits, up to 17 where fewer would not read back the same.
void appendFloat(std::string &out, double v, const std::string &separator);
// A single-precision value as the double of its shortest text (0.1f gives 0.1): what every
// format writes of it, and every reader takes back as the same single-precision value.
double singleAsDouble(double stored);
// The text of a single-precision value: the shortest that reads back as the same value, in
// appendFloat's layout.
void appendSingle(std::string &out, double value, const std::string &separator);
// The value of a floating-point column as the formats write it: a FLOAT through singleAsDouble.
inline double numberAt(const ColumnTable::Column &column, int row, const FieldDef &def)
{
    return def.singlePrecision ? singleAsDouble(column.doubleAt(row)) : column.doubleAt(row);
}
// The texts of appendInt, appendDecimal, appendFloat and appendSingle written at p, which has room
// for kMaxNumberBytes and the separator; they return the end. For writers of millions of values.
constexpr size_t kMaxNumberBytes = 48;
char *putInt(char *p, std::int64_t v);
char *putDecimal(char *p, std::int64_t unscaled, int scale, const std::string &separator);
char *putFloat(char *p, double v, const std::string &separator);
char *putSingle(char *p, double value, const std::string &separator);
void appendDate(std::string &out, std::int32_t days, const RegionalSettings &rs);
void appendTime(std::string &out, std::int32_t fractions, const RegionalSettings &rs);
void appendDateTime(std::string &out, std::int64_t stamp, const RegionalSettings &rs);
// The forms every SQL engine reads whatever its settings: yyyy-mm-dd, hh:mm:ss.ffff (all four
// digits of the engine's ten-thousandths) and the two joined by a space.
void appendSqlDate(std::string &out, std::int32_t days);
void appendSqlTime(std::string &out, std::int32_t fractions);
void appendSqlTimestamp(std::string &out, std::int64_t stamp);

// A value in the stored form of a type, shared by the dataset's fields and the engine's
// parameters: nothing when the value's kind does not convert or the result does not fit.
// An integer scaled by 10^decimals (a double rounded half away from zero).
std::optional<std::int64_t> toScaled(const Value &value, int decimals);
std::optional<double> toDouble(const Value &value);
std::optional<bool> toBool(const Value &value);
std::optional<std::int32_t> toDate(const Value &value);
std::optional<std::int32_t> toTime(const Value &value);
std::optional<std::int64_t> toStamp(const Value &value);
// Text and bytes as they are, anything else as its field text in UTF-8.
QByteArray toBytes(const Value &value, const RegionalSettings &rs);
// Whether a scaled integer fits an integer of type T.
template <typename T> bool fits(std::int64_t x)
{
    return x >= std::int64_t(std::numeric_limits<T>::min()) &&
           x <= std::int64_t(std::numeric_limits<T>::max());
}

Value value(const ColumnTable &table, int row, int col);
// Converts and stores; throws DatabaseError when the value does not fit the field.
void store(ColumnTable &table, int row, int col, const Value &value, const RegionalSettings &rs);
// Text as the field takes it: empty text is null for every non-character field. Throws
// DatabaseError naming the field when the text is no value of its type, lies out of its range
// (a scaled decimal is read exactly at the field's scale) or the field is an array (read only).
Value parse(const QString &text, const FieldDef &def, const RegionalSettings &rs);

// Bytes as two upper-case hexadecimal digits each, and back (either case); nothing when the text
// is not such digits.
void appendHex(std::string &out, std::string_view bytes);
std::optional<QByteArray> fromHex(QStringView text);

} // namespace FieldText
