/*
 * Reads the description of one ARRAY column from the system tables: the element type, scale, byte
 * and character length, character set and the bounds of each dimension. From these it derives the
 * element size and total element count and builds one slice description over the whole array.
 * appendText then fetches that slice for a given array id with getSlice. It writes the result as
 * nested braces, one level per dimension in row-major order, each element as an SQL literal.
 */
#include "database/FbArray.h"

#include "database/FbStatement.h"
#include "database/FieldText.h"
#include "database/LegacyText.h"

#include <charconv>
#include <cstring>

namespace {

// Makes an SQL string literal with quotes doubled, so O'Brien becomes 'O''Brien' inside the
// catalog query.
QString sqlString(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The same quoting for bytes already in UTF-8, used for text elements.
void appendQuoted(std::string &out, std::string_view text)
{
    out += '\'';
    for (const char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
}

// memcpy reads a value from a byte position with no alignment guarantee, which a cast through a
// pointer could not do.
template <typename T> T load(const unsigned char *data)
{
    T x;
    std::memcpy(&x, data, sizeof x);
    return x;
}

// The slice description language of the engine: a number in the shortest form it takes.
void appendLiteral(std::vector<unsigned char> &sdl, int value)
{
    // A literal takes one, two or four value bytes, low byte first: 100 needs one, 1000 needs two,
    // 70000 needs four. Negative values keep their two's complement bytes.
    if (value >= -128 && value <= 127) {
        sdl.push_back(isc_sdl_tiny_integer);
        sdl.push_back(static_cast<unsigned char>(value));
    } else if (value >= -32768 && value <= 32767) {
        sdl.push_back(isc_sdl_short_integer);
        sdl.push_back(static_cast<unsigned char>(value));
        sdl.push_back(static_cast<unsigned char>(value >> 8));
    } else {
        sdl.push_back(isc_sdl_long_integer);
        for (int k = 0; k < 4; ++k)
            sdl.push_back(static_cast<unsigned char>(value >> (8 * k)));
    }
}

void appendName(std::vector<unsigned char> &sdl, unsigned char tag, const QString &name)
{
    // The length goes into a single byte, so a name is cut at 255 bytes.
    const QByteArray bytes = name.toUtf8().left(255);
    sdl.push_back(tag);
    sdl.push_back(static_cast<unsigned char>(bytes.size()));
    sdl.insert(sdl.end(), bytes.begin(), bytes.end());
}

} // namespace

FbArray::FbArray(Firebird::IAttachment *attachment, Firebird::ITransaction *transaction,
                 const QString &relation, const QString &field)
    : m_name(field)
{
    if (relation.isEmpty())
        throw DatabaseError(
            QStringLiteral("Popis pole %1 typu ARRAY nebyl v katalogu databáze nalezen.").arg(field));
    // One row per dimension in dimension order: the element columns repeat on each row, and only
    // the two bound columns differ.
    const QString sql =
        QStringLiteral(
            "select f.rdb$field_type, f.rdb$field_scale, f.rdb$field_length, f.rdb$character_length, "
            "f.rdb$character_set_id, d.rdb$lower_bound, d.rdb$upper_bound "
            "from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
            "join rdb$field_dimensions d on d.rdb$field_name = f.rdb$field_name "
            "where r.rdb$relation_name = %1 and r.rdb$field_name = %2 order by d.rdb$dimension")
            .arg(sqlString(relation), sqlString(field));
    FbStatement statement(attachment, transaction, sql.toUtf8());
    FbMessage &row = statement.output();
    ColumnTable table(row.fieldDefs());
    const RegionalSettings settings;
    FbMessage::Io io(attachment, transaction, settings);
    {
        FbRef<Firebird::IResultSet> cursor = statement.openCursor(transaction);
        FbStatus st;
        // The loop ends on any result other than OK; the check right after it raises an error that
        // ended the fetch instead of the end of data.
        while (cursor->fetchNext(&st, row.buffer()) == Firebird::IStatus::RESULT_OK)
            row.decodeRow(table, io);
        st.check();
        cursor->close(&st);
        if (!st.failed())
            cursor.take();
        st.check();
    }
    // No row means the join found no dimension for this column, so it is treated like an unknown
    // column.
    if (table.rowCount() == 0)
        throw DatabaseError(
            QStringLiteral("Popis pole %1 typu ARRAY nebyl v katalogu databáze nalezen.").arg(field));
    const auto number = [&](int r, int c) { return int(FieldText::value(table, r, c).i); };
    m_type = static_cast<unsigned char>(number(0, 0));
    m_scale = number(0, 1);
    m_length = unsigned(number(0, 2));
    // Without a character length, the byte length stands in for the number of declared characters.
    m_chars = table.column(3).isNull(0) ? int(m_length) : number(0, 3);
    m_charSet = table.column(4).isNull(0) ? 0 : number(0, 4);
    m_count = 1;
    // The count is the product of the sizes of every dimension: bounds [1:3] and [0:4] give 3 * 5
    // = 15 elements. A dimension whose upper bound is below its lower one counts as 0.
    for (int r = 0; r < table.rowCount(); ++r) {
        m_bounds.emplace_back(number(r, 5), number(r, 6));
        m_count *= unsigned(qMax(0, number(r, 6) - number(r, 5) + 1));
    }

    switch (m_type) {
    case blr_short:
        m_elementSize = 2;
        break;
    case blr_long:
    case blr_float:
    case blr_sql_date:
    case blr_sql_time:
        m_elementSize = 4;
        break;
    case blr_int64:
    case blr_double:
    case blr_d_float:
    case blr_timestamp:
        m_elementSize = 8;
        break;
    case blr_bool:
        m_elementSize = 1;
        break;
    case blr_text:
    case blr_cstring:
        m_elementSize = m_length;
        break;
    // Per the text comment below, a VARCHAR element arrives zero-terminated in two bytes more than
    // its length.
    case blr_varying:
        m_elementSize = m_length + 2;
        break;
    default:
        throw DatabaseError(
            QStringLiteral("Pole %1 typu ARRAY má prvky typu, který program neumí přečíst.").arg(field));
    }

    // One slice over the whole array, element by element in row-major order. Text is asked for in
    // the column's own character set: without one the engine would convert it to the connection's
    // and count the element's bytes as characters of that.
    const bool text = m_type == blr_text || m_type == blr_cstring || m_type == blr_varying;
    // Computed for every type but used only when the element is text; the "2" forms carry a
    // character set.
    const unsigned char textType = m_type == blr_text      ? blr_text2
                                   : m_type == blr_varying ? blr_varying2
                                                           : blr_cstring2;
    m_sdl = {isc_sdl_version1, isc_sdl_struct, 1, text ? textType : m_type};
    // Integer types add their scale byte. Text adds its character set id and its byte length, each
    // as two bytes, low byte first.
    if (m_type == blr_short || m_type == blr_long || m_type == blr_int64) {
        m_sdl.push_back(static_cast<unsigned char>(m_scale));
    } else if (text) {
        m_sdl.push_back(static_cast<unsigned char>(m_charSet));
        m_sdl.push_back(static_cast<unsigned char>(m_charSet >> 8));
        m_sdl.push_back(static_cast<unsigned char>(m_length));
        m_sdl.push_back(static_cast<unsigned char>(m_length >> 8));
    }
    appendName(m_sdl, isc_sdl_relation, relation);
    appendName(m_sdl, isc_sdl_field, field);
    for (size_t n = 0; n < m_bounds.size(); ++n) {
        // A lower bound of 1 needs only the upper bound (do1). Any other lower bound is written
        // out (do2): bounds [0:4] on loop variable n give do2, n, literal 0, literal 4.
        if (m_bounds[n].first == 1) {
            m_sdl.push_back(isc_sdl_do1);
            m_sdl.push_back(static_cast<unsigned char>(n));
        } else {
            m_sdl.push_back(isc_sdl_do2);
            m_sdl.push_back(static_cast<unsigned char>(n));
            appendLiteral(m_sdl, m_bounds[n].first);
        }
        appendLiteral(m_sdl, m_bounds[n].second);
    }
    // The element is one scalar indexed by all loop variables in dimension order. Together with
    // the nested loops, this yields row-major order.
    m_sdl.insert(m_sdl.end(),
                 {isc_sdl_element, 1, isc_sdl_scalar, 0, static_cast<unsigned char>(m_bounds.size())});
    for (size_t n = 0; n < m_bounds.size(); ++n) {
        m_sdl.push_back(isc_sdl_variable);
        m_sdl.push_back(static_cast<unsigned char>(n));
    }
    m_sdl.push_back(isc_sdl_eoc);
}

void FbArray::appendText(std::string &out, Firebird::IAttachment *attachment,
                         Firebird::ITransaction *transaction, ISC_QUAD id) const
{
    // The buffer holds every element back to back: 15 INTEGER elements take 15 * 4 = 60 bytes.
    std::vector<unsigned char> slice(size_t(m_count) * m_elementSize);
    FbStatus st;
    const int got = attachment->getSlice(&st, transaction, &id, unsigned(m_sdl.size()), m_sdl.data(), 0,
                                         nullptr, int(slice.size()), slice.data());
    st.check();
    if (got >= 0 && size_t(got) < slice.size())
        std::memset(slice.data() + got, 0, slice.size() - size_t(got));
    // index counts leaf elements across the whole recursion, so each one reads the next element of
    // the buffer.
    size_t index = 0;
    appendDimension(out, slice.data(), 0, index);
}

// Writes one brace level for the given dimension: a 2 x 3 array becomes {{a,b,c},{d,e,f}}.
void FbArray::appendDimension(std::string &out, const unsigned char *slice, size_t dimension,
                              size_t &index) const
{
    out += '{';
    // A dimension with its upper bound below its lower one gives a count of 0 or less and writes
    // just "{}".
    const int count = m_bounds[dimension].second - m_bounds[dimension].first + 1;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ',';
        if (dimension + 1 < m_bounds.size()) {
            appendDimension(out, slice, dimension + 1, index);
        } else {
            appendElement(out, slice + index * m_elementSize);
            ++index;
        }
    }
    out += '}';
}

void FbArray::appendElement(std::string &out, const unsigned char *e) const
{
    char buf[40];
    switch (m_type) {
    case blr_short:
        // The catalog keeps a decimal scale as a negative number, so -m_scale passes scale -2 as
        // 2. "." is the separator whatever the regional settings.
        FieldText::appendDecimal(out, load<std::int16_t>(e), -m_scale, ".");
        return;
    case blr_long:
        FieldText::appendDecimal(out, load<std::int32_t>(e), -m_scale, ".");
        return;
    case blr_int64:
        FieldText::appendDecimal(out, load<std::int64_t>(e), -m_scale, ".");
        return;
    case blr_float: {
        // The shortest text that reads back the same number.
        const auto r = std::to_chars(buf, buf + sizeof buf, load<float>(e));
        out.append(buf, size_t(r.ptr - buf));
        return;
    }
    case blr_double:
    case blr_d_float: {
        const auto r = std::to_chars(buf, buf + sizeof buf, load<double>(e));
        out.append(buf, size_t(r.ptr - buf));
        return;
    }
    case blr_bool:
        // Any nonzero byte counts as TRUE.
        out += *e ? "TRUE" : "FALSE";
        return;
    // Dates and times are quoted as SQL literals.
    case blr_sql_date:
        out += '\'';
        FieldText::appendSqlDate(out, load<std::int32_t>(e));
        out += '\'';
        return;
    case blr_sql_time:
        out += '\'';
        FieldText::appendSqlTime(out, std::int32_t(load<std::uint32_t>(e)));
        out += '\'';
        return;
    case blr_timestamp:
        out += '\'';
        FieldText::appendSqlTimestamp(
            out, ValueTime::stamp(load<std::int32_t>(e), std::int32_t(load<std::uint32_t>(e + 4))));
        out += '\'';
        return;
    default:
        break;
    }
    // Text: a slice gives a VARCHAR element as a zero-terminated string in two bytes more than
    // its length, a CHAR element padded with blanks, which keeps its declared characters.
    const char *text = reinterpret_cast<const char *>(e);
    size_t length = m_length;
    // VARCHAR and cstring text ends at the first zero byte within the byte length. CHAR keeps all
    // of its bytes.
    if (m_type == blr_varying || m_type == blr_cstring)
        length = strnlen(text, m_length);
    std::string value;
    const std::string_view bytes(text, length);
    // Bytes that are not valid UTF-8 are converted as Windows-1250 even outside that character
    // set; valid UTF-8 is copied as it is.
    if (m_charSet == 51 || !LegacyText::isUtf8(bytes))
        LegacyText::appendWindows1250(value, bytes); // WIN1250, or legacy text in NONE
    else
        value.assign(bytes);
    // The blank padding is trimmed, then restored up to the declared number of characters,
    // counting only bytes that are not UTF-8 continuation bytes. For CHAR(3) in UTF8, the slice
    // gives "ab" plus 10 blanks in 12 bytes; trimming leaves "ab", and padding gives "ab " of 3
    // characters.
    if (m_type == blr_text) {
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        int chars = 0;
        for (const char c : value)
            chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (chars < m_chars)
            value.append(size_t(m_chars - chars), ' ');
    }
    appendQuoted(out, value);
}
