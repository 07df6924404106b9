#include "export/ExportWriter.h"

#include "database/FieldText.h"
#include "database/SqlNames.h"
#include "export/ExportError.h"
#include "export/SqlText.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <QSet>

using namespace WriterSupport;

namespace {

// What Firebird 3 takes: a statement of at most 10 MB ("SQL statement is too long. Maximum size
// is 10485760 bytes"), a string literal of at most 65535 bytes, which in UTF-8 it counts as
// 16383 characters of four bytes.
constexpr size_t kMaxStatementBytes = 10485760;
constexpr size_t kMaxLiteralChars = 16383;
constexpr size_t kMaxLiteralBytes = 32768;

// isql keeps a literal's text as the file has it, but for CR before LF, which it drops with the
// line end; a NUL it cannot read at all. Text holding such controls goes in hexadecimal.
bool needsHex(std::string_view text)
{
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 && u != '\t' && u != '\n')
            return true;
    }
    return false;
}

bool isAscii(std::string_view text)
{
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    }
    return true;
}

// Firebird 3 reads a decimal literal into a double without rounding it correctly: of 17-digit
// literals of random doubles about two in five come back as another double, and the largest are
// refused as out of range. A plain number of at most 15 digits it reads exactly (one exact
// integer divided by an exact power of ten), and so an integer times a power of two, which is
// what every other double is written as: 0.1 stays 0.1, 0.1 + 0.2 is 1351079888211149 * POWER(2, -52).
void appendExactDouble(std::string &out, double value)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    const std::string_view plain(buf, r.ec == std::errc() ? size_t(r.ptr - buf) : 0);
    const size_t digitsFrom = plain.find_first_not_of("-0.");
    const size_t point = plain.find('.');
    const size_t whole = (point == std::string_view::npos ? plain.size() : point) - (value < 0 ? 1 : 0);
    const size_t fraction = point == std::string_view::npos ? 0 : plain.size() - point - 1;
    size_t significant = 0;
    if (digitsFrom != std::string_view::npos) {
        for (size_t i = digitsFrom; i < plain.size(); ++i)
            significant += plain[i] != '.';
    }
    if (!plain.empty() && whole <= 15 && fraction <= 15 && significant <= 15) {
        out.append(plain.data(), plain.size());
        return;
    }
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);
    auto bits = static_cast<long long>(std::ldexp(mantissa, 53));
    exponent -= 53;
    while (bits % 2 == 0) {
        bits /= 2;
        ++exponent;
    }
    FieldText::appendInt(out, bits);
    out += " * POWER(2, ";
    FieldText::appendInt(out, exponent);
    out += ')';
}

// One text literal in UTF-8, whatever character set isql's connection has.
void appendTextLiteral(std::string &out, std::string_view text)
{
    if (needsHex(text)) {
        out += "_UTF8 ";
        SqlText::appendBinary(out, text);
    } else if (!isAscii(text)) {
        out += "_UTF8 ";
        SqlText::appendString(out, text);
    } else {
        SqlText::appendString(out, text);
    }
}

// The length of the longest piece of text from the start that keeps whole characters and stays
// within a literal's limit.
size_t literalPiece(std::string_view text)
{
    size_t chars = 0;
    size_t i = 0;
    while (i < text.size() && chars < kMaxLiteralChars) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        ++chars;
    }
    return i;
}

class FirebirdSqlWriter : public ExportWriter
{
public:
    FirebirdSqlWriter(Sink &sink, const RegionalSettings &rs, const std::string &sqlTable,
                      bool intoSourceTable)
        : ExportWriter(sink, rs), m_table(sqlTable), m_intoSourceTable(intoSourceTable)
    {
    }

    void begin(const QVector<FieldDef> &fields) override
    {
        const QString source = m_intoSourceTable ? sourceTable(fields) : QString();
        if (source.isEmpty()) {
            m_head = SqlText::insertHead(m_table, fields) + " VALUES (";
            return;
        }
        // The table's own column names: an alias in the SELECT names no column of it.
        QVector<FieldDef> columns = fields;
        for (FieldDef &d : columns) {
            if (!d.origin.isEmpty())
                d.name = d.origin;
        }
        m_head = SqlText::insertHead(SqlNames::sqlName(source).toStdString(), columns) + " VALUES (";
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        const int cols = table.columnCount();
        for (int r = from; r < to; ++r) {
            ++m_record;
            const size_t start = m_out.size();
            m_out += m_head;
            for (int c = 0; c < cols; ++c) {
                if (c > 0)
                    m_out += ", ";
                appendLiteral(table, r, c);
            }
            m_out += ");";
            const size_t length = m_out.size() - start;
            if (length > kMaxStatementBytes)
                throw ExportError(
                    QStringLiteral("Záznam č. %1 nelze zapsat: jeho příkaz INSERT by měl %2 bajtů, "
                                   "Firebird přijme v jednom příkazu nejvýše %3 bajtů.")
                        .arg(m_record)
                        .arg(length)
                        .arg(kMaxStatementBytes),
                    m_record, QString());
            m_out += "\r\n";
            flushIfFull();
        }
    }

    void finish() override
    {
        m_out += "COMMIT;\r\n";
        flush();
    }

private:
    void appendLiteral(const ColumnTable &table, int r, int c)
    {
        const FieldDef &def = table.def(c);
        const ColumnTable::Column &column = table.column(c);
        if (column.isNull(r)) {
            m_out += "NULL";
            return;
        }
        switch (storageKind(def.type)) {
        case StorageKind::Double: {
            refuseIfNotFinite(column.doubleAt(r), m_record, def.name);
            double value = FieldText::numberAt(column, r, def);
            // Firebird reads the literal as a double and refuses one beyond the largest FLOAT, where
            // the shortest text of the largest ones lies: those go as the exact value.
            if (def.singlePrecision && std::fabs(value) > double(std::numeric_limits<float>::max()))
                value = column.doubleAt(r);
            appendExactDouble(m_out, value);
            return;
        }
        case StorageKind::Int16:
        case StorageKind::Int32:
        case StorageKind::Int64:
            if (def.type == FieldType::ftBoolean) {
                m_out += column.intAt(r) ? "TRUE" : "FALSE";
            } else if (isDecimalType(def.type)) {
                FieldText::appendDecimal(m_out, column.intAt(r), def.scale, m_point);
            } else if (def.type == FieldType::ftDate) {
                m_out += '\'';
                FieldText::appendSqlDate(m_out, std::int32_t(column.intAt(r)));
                m_out += '\'';
            } else if (def.type == FieldType::ftTime) {
                m_out += '\'';
                FieldText::appendSqlTime(m_out, std::int32_t(column.intAt(r)));
                m_out += '\'';
            } else if (isDateTimeType(def.type)) {
                m_out += '\'';
                FieldText::appendSqlTimestamp(m_out, column.intAt(r));
                m_out += '\'';
            } else {
                FieldText::appendInt(m_out, column.intAt(r));
            }
            return;
        case StorageKind::Bytes:
            break;
        }
        if (def.type == FieldType::ftArray)
            refuseValue(m_record, def.name,
                        QStringLiteral("pole typu ARRAY nemá v jazyce SQL Firebirdu zápis, jímž by šlo "
                                       "hodnotu vložit."));
        const std::string_view bytes = column.bytesAt(r);
        if (isBinaryType(def.type)) {
            appendPieces(bytes, kMaxLiteralBytes, " AS BLOB SUB_TYPE BINARY)",
                         [this](std::string_view piece) { SqlText::appendBinary(m_out, piece); });
            return;
        }
        checkText(bytes, false, m_record, def.name, QString(), column.knownUtf8());
        appendPieces(bytes, 0, " AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8)",
                     [this](std::string_view piece) { appendTextLiteral(m_out, piece); });
    }

    // A value longer than one literal takes is written as literals joined by ||, the first made a
    // blob so that the whole may exceed the longest string (the engine converts it back for a
    // CHAR or VARCHAR column). pieceBytes 0: text, cut by whole characters.
    template <typename Append>
    void appendPieces(std::string_view value, size_t pieceBytes, const char *castEnd, Append append)
    {
        size_t at = 0;
        bool first = true;
        do {
            const std::string_view rest = value.substr(at);
            const size_t length = pieceBytes ? std::min(pieceBytes, rest.size()) : literalPiece(rest);
            const bool more = at + length < value.size();
            if (!first)
                m_out += " || ";
            if (first && more) {
                m_out += "CAST(";
                append(rest.substr(0, length));
                m_out += castEnd;
            } else {
                append(rest.substr(0, length));
            }
            first = false;
            at += length;
        } while (at < value.size());
    }

    // The table every column comes from straight, each of its columns once; empty when there is none.
    static QString sourceTable(const QVector<FieldDef> &fields)
    {
        QString table;
        QSet<QString> columns;
        for (const FieldDef &d : fields) {
            const QString column = d.origin.isEmpty() ? d.name : d.origin;
            if (d.relation.isEmpty() || (!table.isEmpty() && d.relation != table) || columns.contains(column))
                return {};
            table = d.relation;
            columns.insert(column);
        }
        return table;
    }

    const std::string m_table;
    const bool m_intoSourceTable;
    const std::string m_point = ".";
    std::string m_head;
    long long m_record = 0;
};

} // namespace

std::unique_ptr<ExportWriter> createFirebirdSqlWriter(Sink &sink, const RegionalSettings &rs,
                                                      const std::string &sqlTable, bool intoSourceTable)
{
    return std::make_unique<FirebirdSqlWriter>(sink, rs, sqlTable, intoSourceTable);
}
