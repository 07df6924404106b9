#include "export/ExportWriter.h"

#include "database/FieldText.h"
#include "database/SqlNames.h"
#include "export/ExportError.h"
#include "export/SqlText.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"

#include <charconv>
#include <cmath>
#include <cstring>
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

// Firebird 3 reads a decimal literal into a double without rounding it correctly: of 17-digit
// literals of random doubles about two in five come back as another double, and the largest are
// refused as out of range. A plain number of at most 15 digits it reads exactly (one exact
// integer divided by an exact power of ten), and so an integer times a power of two, which is
// what every other double is written as: 0.1 stays 0.1, 0.1 + 0.2 is 1351079888211149 * POWER(2, -52).
// Written at p, which has kDoubleRoom.
constexpr size_t kDoubleRoom = 64;
char *putExactDouble(char *p, double value)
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
        std::memcpy(p, plain.data(), plain.size());
        return p + plain.size();
    }
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);
    auto bits = static_cast<long long>(std::ldexp(mantissa, 53));
    exponent -= 53;
    while (bits % 2 == 0) {
        bits /= 2;
        ++exponent;
    }
    p = FieldText::putInt(p, bits);
    static const char kPower[] = " * POWER(2, ";
    std::memcpy(p, kPower, sizeof kPower - 1);
    p = FieldText::putInt(p + sizeof kPower - 1, exponent);
    *p++ = ')';
    return p;
}

// One text literal in UTF-8, whatever character set isql's connection has, written at p, which has
// room for two bytes per byte and nine more. isql keeps a literal's text as the file has it, but for
// CR before LF, which it drops with the line end; a NUL it cannot read at all. Text holding such
// controls goes in hexadecimal.
char *putTextLiteral(char *p, std::string_view text)
{
    bool hex = false;
    bool ascii = true;
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 && u != '\t' && u != '\n') {
            hex = true;
            break;
        }
        ascii = ascii && u < 0x80;
    }
    static const char kUtf8[] = "_UTF8 ";
    if (hex || !ascii) {
        std::memcpy(p, kUtf8, sizeof kUtf8 - 1);
        p += sizeof kUtf8 - 1;
    }
    if (!hex)
        return SqlText::putString(p, text);
    *p++ = 'x';
    *p++ = '\'';
    p = putHex(p, text);
    *p++ = '\'';
    return p;
}

// The length of the longest piece of text from the start that keeps whole characters and stays
// within a literal's limit.
size_t literalPiece(std::string_view text)
{
    // No more characters than bytes.
    if (text.size() <= kMaxLiteralChars)
        return text.size();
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
        : ExportWriter(sink, rs, BlockWriter::Dates::Iso), m_table(sqlTable),
          m_intoSourceTable(intoSourceTable)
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
            const long long start = m_block.written();
            m_block.put(m_head);
            for (int c = 0; c < cols; ++c) {
                char *p = m_block.room(kLiteralRoom);
                if (c > 0) {
                    *p++ = ',';
                    *p++ = ' ';
                }
                m_block.setPos(putLiteral(p, table, r, c));
            }
            m_block.put(std::string_view(");", 2));
            const long long length = m_block.written() - start;
            if (length > (long long)kMaxStatementBytes)
                throw ExportError(
                    QStringLiteral("Záznam č. %1 nelze zapsat: jeho příkaz INSERT by měl %2 bajtů, "
                                   "Firebird přijme v jednom příkazu nejvýše %3 bajtů.")
                        .arg(m_record)
                        .arg(length)
                        .arg(kMaxStatementBytes),
                    m_record, QString());
            m_block.put(std::string_view("\r\n", 2));
            m_block.endRecord();
        }
    }

    void finish() override
    {
        m_block.put("COMMIT;\r\n");
        m_block.finish();
    }

private:
    // The separator and the longest literal but text and bytes: a double, or a quoted timestamp.
    static constexpr size_t kLiteralRoom = 2 + kDoubleRoom;

    static char *put(char *p, std::string_view text)
    {
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    }

    // The literal of a value written at p, which has kLiteralRoom; text and bytes make their own room.
    char *putLiteral(char *p, const ColumnTable &table, int r, int c)
    {
        const FieldDef &def = table.def(c);
        const ColumnTable::Column &column = table.column(c);
        if (column.isNull(r))
            return put(p, "NULL");
        switch (storageKind(def.type)) {
        case StorageKind::Double: {
            refuseIfNotFinite(column.doubleAt(r), m_record, def.name);
            double value = FieldText::numberAt(column, r, def);
            // Firebird reads the literal as a double and refuses one beyond the largest FLOAT, where
            // the shortest text of the largest ones lies: those go as the exact value.
            if (def.singlePrecision && std::fabs(value) > double(std::numeric_limits<float>::max()))
                value = column.doubleAt(r);
            return putExactDouble(p, value);
        }
        case StorageKind::Int16:
        case StorageKind::Int32:
        case StorageKind::Int64:
            if (def.type == FieldType::ftBoolean)
                return column.intAt(r) ? put(p, "TRUE") : put(p, "FALSE");
            if (isDecimalType(def.type))
                return FieldText::putDecimal(p, column.intAt(r), def.scale, m_point);
            if (def.type == FieldType::ftDate || def.type == FieldType::ftTime || isDateTimeType(def.type)) {
                *p++ = '\'';
                if (def.type == FieldType::ftDate)
                    p = putSqlDate(p, std::int32_t(column.intAt(r)));
                else if (def.type == FieldType::ftTime)
                    p = putSqlTime(p, std::int32_t(column.intAt(r)));
                else
                    p = putSqlTimestamp(p, column.intAt(r));
                *p++ = '\'';
                return p;
            }
            return FieldText::putInt(p, column.intAt(r));
        case StorageKind::Bytes:
            break;
        }
        m_block.setPos(p);
        if (def.type == FieldType::ftArray)
            refuseValue(m_record, def.name,
                        QStringLiteral("pole typu ARRAY nemá v jazyce SQL Firebirdu zápis, jímž by šlo "
                                       "hodnotu vložit."));
        const std::string_view bytes = column.bytesAt(r);
        if (isBinaryType(def.type)) {
            putPieces(bytes, kMaxLiteralBytes, " AS BLOB SUB_TYPE BINARY)", [this](std::string_view piece) {
                char *q = m_block.room(2 * piece.size() + 3);
                *q++ = 'x';
                *q++ = '\'';
                q = putHex(q, piece);
                *q++ = '\'';
                m_block.setPos(q);
            });
            return m_block.pos();
        }
        checkText(bytes, false, m_record, def.name, QString(), column.knownUtf8());
        putPieces(bytes, 0, " AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8)", [this](std::string_view piece) {
            m_block.setPos(putTextLiteral(m_block.room(2 * piece.size() + 9), piece));
        });
        return m_block.pos();
    }

    // A value longer than one literal takes is written as literals joined by ||, the first made a
    // blob so that the whole may exceed the longest string (the engine converts it back for a
    // CHAR or VARCHAR column). pieceBytes 0: text, cut by whole characters.
    template <typename Put>
    void putPieces(std::string_view value, size_t pieceBytes, const char *castEnd, Put putPiece)
    {
        size_t at = 0;
        bool first = true;
        do {
            const std::string_view rest = value.substr(at);
            const size_t length = pieceBytes ? std::min(pieceBytes, rest.size()) : literalPiece(rest);
            const bool more = at + length < value.size();
            if (!first)
                m_block.put(" || ");
            if (first && more) {
                m_block.put("CAST(");
                putPiece(rest.substr(0, length));
                m_block.put(castEnd);
            } else {
                putPiece(rest.substr(0, length));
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
