#pragma once

#include "database/ColumnTable.h"
#include "database/FieldType.h"
#include "database/RegionalSettings.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Small pieces shared by the writers.
namespace WriterSupport {

inline const char kBom[] = "\xEF\xBB\xBF";

// The bytes a format has to rewrite, for finding the first one in a value just appended.
class ByteSet
{
public:
    explicit ByteSet(std::string_view bytes)
    {
        for (const char ch : bytes)
            m_mark[static_cast<unsigned char>(ch)] = true;
    }
    bool operator[](char ch) const { return m_mark[static_cast<unsigned char>(ch)]; }
    // The position of the first marked byte at or after from, npos if none.
    size_t find(std::string_view text, size_t from) const
    {
        for (size_t i = from; i < text.size(); ++i) {
            if (m_mark[static_cast<unsigned char>(text[i])])
                return i;
        }
        return std::string::npos;
    }
    bool any(const char *begin, const char *end) const
    {
        for (const char *p = begin; p < end; ++p) {
            if (m_mark[static_cast<unsigned char>(*p)])
                return true;
        }
        return false;
    }

private:
    bool m_mark[256] = {};
};

std::string utf8(const QString &text);
// Appends text with &, <, > and the quotation mark as entities, and those of `extra` too.
enum ExtraEntity : unsigned { NoExtra = 0, Apostrophe = 1, CarriageReturn = 2 };
void appendWithEntities(std::string &out, std::string_view text, unsigned extra);
// The same written at p, which has room for six bytes per byte of text; returns the end.
char *putWithEntities(char *p, std::string_view text, unsigned extra);

// How a column's values are written on the direct paths of the text writers, decided once per
// column from its type. General: through the field text routines (appendExportText,
// appendIsoFieldText).
enum class ValueKind : unsigned char {
    Int,
    Decimal,
    Double,
    Single,
    Bool,
    Date,
    Time,
    DateTime,
    Text,
    Binary,
    General
};
// Regional: dates and times in the regional forms, direct where the patterns are numeric; else the
// ISO forms of appendIsoFieldText, always direct.
std::vector<ValueKind> valueKinds(const ColumnTable &table, const RegionalSettings &rs, bool regional);
// Room enough for any value of a direct kind but Text and Binary, separators included.
size_t directRoom(const RegionalSettings &rs);
// The forms of appendIsoFieldText written at p: yyyy-mm-dd, hh:nn:ss joined by the separator with
// the fraction after a point when it is not zero, and the two joined by a blank.
char *putIsoDate(char *p, std::int32_t days);
char *putIsoTime(char *p, std::int32_t fractions, const std::string &separator);
char *putIsoDateTime(char *p, std::int64_t stamp, const std::string &separator);
// The field text of dates and times on numeric patterns (RegionalSettings::numericDates).
char *putRegionalDate(char *p, std::int32_t days, const RegionalSettings &rs);
char *putRegionalTime(char *p, std::int32_t fractions, const RegionalSettings &rs);
char *putRegionalDateTime(char *p, std::int64_t stamp, const RegionalSettings &rs);
// FieldText::appendSqlDate, appendSqlTime and appendSqlTimestamp written at p.
char *putSqlDate(char *p, std::int32_t days);
char *putSqlTime(char *p, std::int32_t fractions);
char *putSqlTimestamp(char *p, std::int64_t stamp);
// FieldText::appendHex written at p, which has room for two bytes per byte.
char *putHex(char *p, std::string_view bytes);

// Without the characters of code 0 to 32 at both ends.
std::string_view trimmed(std::string_view text);

// hh:nn:ss joined by the given separator, fractions dropped (dates: FieldText::appendSqlDate)
void appendIsoTime(std::string &out, std::int32_t fractions, const std::string &separator);
void appendIsoDateTime(std::string &out, std::int64_t stamp, const std::string &separator);
// The field text of a value that is not null, dates and times in the ISO forms above with the
// fraction of a second after a point when it is not zero, binary values in hexadecimal.
void appendIsoFieldText(std::string &out, const ColumnTable &table, int row, int col,
                        const RegionalSettings &rs, const std::string &timeSeparator);
// The field text of a value that is not null, binary values in hexadecimal: what a text file
// declaring UTF-8 can hold of it.
void appendExportText(std::string &out, const ColumnTable &table, int row, int col,
                      const RegionalSettings &rs);

// Checks a value's text before it goes into a file: it must be UTF-8 (unless utf8Known: text the
// codec gave, ColumnTable::Column::knownUtf8) and, with xmlChars, hold only the characters XML 1.0
// allows (no controls but TAB, LF and CR, no U+FFFE or U+FFFF). Throws ExportError naming the record
// (1-based), the field and the format.
void checkText(std::string_view text, bool xmlChars, long long record, const QString &field,
               const QString &format, bool utf8Known = false);
// Whether the column's values can hold what a file cannot carry: only text can; numbers, dates,
// booleans and the hexadecimal of bytes are always plain characters, so writers skip the check.
inline bool holdsText(const ColumnTable &table, int col)
{
    return table.column(col).kind() == StorageKind::Bytes && !isBinaryType(table.def(col).type);
}
// Refuses a value: ExportError "Hodnotu pole F v záznamu č. R nelze zapsat: reason".
[[noreturn]] void refuseValue(long long record, const QString &field, const QString &reason);
// Refuses a double that has no literal in SQL (not a number, infinite).
void refuseIfNotFinite(double value, long long record, const QString &field);

} // namespace WriterSupport
