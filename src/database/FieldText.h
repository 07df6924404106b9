#pragma once

#include "database/ColumnTable.h"
#include "database/RegionalSettings.h"
#include "database/Value.h"

#include <QString>
#include <string>

// The text form of field values ("field text") and the conversions between values, text and
// the stored form of each field type.
namespace FieldText {

// Field text of one stored value, appended as UTF-8; nothing for a null.
void append(std::string &out, const ColumnTable &table, int row, int col, const RegionalSettings &rs);
QString text(const ColumnTable &table, int row, int col, const RegionalSettings &rs);
QString text(const Value &value, const FieldDef &def, const RegionalSettings &rs);

// 10^n for n from 0 to 18; 0 outside.
std::int64_t powerOfTen(int n);
// A scaled integer moved to another number of decimals, rounded half away from zero.
std::int64_t rescaleDecimal(std::int64_t unscaled, int from, int to);

// Building blocks, also used by the writers.
void appendInt(std::string &out, std::int64_t v);
void appendDecimal(std::string &out, std::int64_t unscaled, int scale, const std::string &separator);
void appendFloat(std::string &out, double v, const std::string &separator); // general, 15 digits
void appendDate(std::string &out, std::int32_t days, const RegionalSettings &rs);
void appendTime(std::string &out, std::int32_t fractions, const RegionalSettings &rs);
void appendDateTime(std::string &out, std::int64_t stamp, const RegionalSettings &rs);

Value value(const ColumnTable &table, int row, int col);
// Converts and stores; throws DatabaseError when the value does not fit the field.
void store(ColumnTable &table, int row, int col, const Value &value, const RegionalSettings &rs);
// Text as the field takes it: empty text is null for every non-character field.
Value parse(const QString &text, const FieldDef &def, const RegionalSettings &rs);

} // namespace FieldText
