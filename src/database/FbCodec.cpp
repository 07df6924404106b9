#include "database/FbCodec.h"

#include "database/FbArray.h"
#include "database/FieldText.h"
#include "database/LegacyText.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

namespace {

using Item = FbMessage::Item;
using Io = FbMessage::Io;
using Column = ColumnTable::Column;
using Encoded = FbCodec::Encoded;

template <typename T> T load(const unsigned char *data)
{
    T x;
    std::memcpy(&x, data, sizeof x);
    return x;
}

template <typename T> void save(unsigned char *data, T x)
{
    std::memcpy(data, &x, sizeof x);
}

constexpr unsigned kCharSetNone = 0;
constexpr unsigned kCharSetOctets = 1;

// The item's text as the layer holds it: UTF-8, converted from the item's character set where
// that is another one. Points into the buffer or into io.text.
void utf8Text(const Item &item, const char *&data, size_t &size, Io &io)
{
    if (!item.transcoded)
        return;
    io.transcoder.toUtf8(item.charSet, data, size, io.text);
    data = io.text.data();
    size = io.text.size();
}

// The value's text in the item's character set, into bytes; false when the set lacks a character.
bool itemText(const Item &item, const Value &value, QByteArray &bytes, Io &io)
{
    bytes = FieldText::toBytes(value, io.settings);
    if (!item.transcoded)
        return true;
    QByteArray converted;
    if (!io.transcoder.fromUtf8(item.charSet, bytes, converted))
        return false;
    bytes = converted;
    return true;
}

// Bytes of a NONE column that are not UTF-8, read as Windows-1250 (io.text, kept from cell to
// cell, holds the UTF-8).
void appendWindows1250(Column &column, std::string_view bytes, Io &io)
{
    io.text.clear();
    LegacyText::appendWindows1250(io.text, bytes);
    column.appendUtf8(io.text.data(), io.text.size());
}

// Charset NONE keeps whatever bytes were written. Those that are not UTF-8 are taken for
// Windows-1250, the code page of legacy Czech databases, so the column holds readable text.
void appendText(Column &column, const char *text, size_t length, unsigned charSet, Io &io)
{
    const std::string_view bytes(text, length);
    // The engine gives text of any other set as the connection's UTF-8; bytes of OCTETS are no text.
    if (charSet == kCharSetOctets)
        column.appendBytes(text, length);
    else if (charSet != kCharSetNone || LegacyText::isUtf8(bytes))
        column.appendUtf8(text, length);
    else
        appendWindows1250(column, bytes, io);
}

// Text of a text item into the column as UTF-8: converted from the connection's character set,
// or read as Windows-1250 where a NONE column holds bytes that are not UTF-8.
void appendItemText(const Item &item, const char *s, size_t len, Column &column, Io &io)
{
    if (item.transcoded) {
        utf8Text(item, s, len, io);
        column.appendUtf8(s, len);
        return;
    }
    appendText(column, s, len, item.charSet, io);
}

// CHAR and VARCHAR: text held as UTF-8 (raw bytes for OCTETS), no longer than the item's bytes.
class TextCodec : public FbCodec
{
public:
    TextCodec(FieldType type, FieldType binaryType) : m_type(type), m_binaryType(binaryType) {}

    void describe(const Item &item, FieldDef &def) const override
    {
        def.type = item.charSet == kCharSetOctets ? m_binaryType : m_type;
        def.size = item.chars;
    }

private:
    FieldType m_type;
    FieldType m_binaryType;
};

class FixedTextCodec final : public TextCodec
{
public:
    FixedTextCodec() : TextCodec(FieldType::ftFixedChar, FieldType::ftBytes) {}

    void decode(const Item &item, const unsigned char *data, Column &column, Io &io) const override
    {
        const char *s = reinterpret_cast<const char *>(data);
        size_t len = item.length;
        if (item.charSet == kCharSetNone && !LegacyText::isUtf8(std::string_view(s, len))) {
            // One byte is one character: the padding makes up the declared length already.
            appendWindows1250(column, std::string_view(s, len), io);
            return;
        }
        utf8Text(item, s, len, io);
        if (item.charSet != kCharSetOctets) {
            // The engine pads to the byte length; keep exactly the declared number of characters.
            while (len > 0 && s[len - 1] == ' ')
                --len;
            int chars = 0;
            for (size_t k = 0; k < len; ++k)
                chars += (static_cast<unsigned char>(s[k]) & 0xC0) != 0x80;
            if (chars < item.chars) {
                io.scratch.assign(s, len);
                io.scratch.append(size_t(item.chars - chars), ' ');
                column.appendUtf8(io.scratch.data(), io.scratch.size());
                return;
            }
            column.appendUtf8(s, len);
            return;
        }
        column.appendBytes(s, len);
    }

    Encoded encode(const Item &item, const Value &value, unsigned char *data, Io &io) const override
    {
        QByteArray b;
        if (!itemText(item, value, b, io))
            return Encoded::NotInCharSet;
        if (unsigned(b.size()) > item.length)
            return Encoded::TooLong;
        // The engine pads OCTETS with zero bytes, text with blanks.
        std::memset(data, item.charSet == kCharSetOctets ? 0 : ' ', item.length);
        std::memcpy(data, b.constData(), size_t(b.size()));
        return Encoded::Done;
    }
};

class VaryingTextCodec final : public TextCodec
{
public:
    VaryingTextCodec() : TextCodec(FieldType::ftString, FieldType::ftVarBytes) {}

    void decode(const Item &item, const unsigned char *data, Column &column, Io &io) const override
    {
        appendItemText(item, reinterpret_cast<const char *>(data + 2), load<std::uint16_t>(data), column, io);
    }

    Encoded encode(const Item &item, const Value &value, unsigned char *data, Io &io) const override
    {
        QByteArray b;
        if (!itemText(item, value, b, io))
            return Encoded::NotInCharSet;
        if (unsigned(b.size()) > item.length)
            return Encoded::TooLong;
        save(data, std::uint16_t(b.size()));
        std::memcpy(data + 2, b.constData(), size_t(b.size()));
        return Encoded::Done;
    }
};

// SMALLINT, INTEGER, BIGINT, and with a negative scale the NUMERIC and DECIMAL held in them.
template <typename T> class IntegerCodec final : public FbCodec
{
public:
    void describe(const Item &item, FieldDef &def) const override
    {
        if (item.scale == 0) {
            def.type = sizeof(T) == 2   ? FieldType::ftSmallint
                       : sizeof(T) == 4 ? FieldType::ftInteger
                                        : FieldType::ftLargeint;
            return;
        }
        def.type = -item.scale <= 4 ? FieldType::ftBCD : FieldType::ftFMTBcd;
        def.size = -item.scale;
        def.scale = -item.scale;
    }

    void decode(const Item &, const unsigned char *data, Column &column, Io &) const override
    {
        column.appendInt(load<T>(data));
    }

    Encoded encode(const Item &item, const Value &value, unsigned char *data, Io &) const override
    {
        const std::optional<std::int64_t> x = FieldText::toScaled(value, -item.scale);
        if (!x || !FieldText::fits<T>(*x))
            return Encoded::Refused;
        save(data, T(*x));
        return Encoded::Done;
    }
};

// A value of one width and one meaning: T in the message, converted from a value by Convert.
template <typename T, FieldType Type, auto Convert> class FixedCodec final : public FbCodec
{
public:
    void describe(const Item &, FieldDef &def) const override
    {
        def.type = Type;
        def.singlePrecision = std::is_same_v<T, float>;
    }

    void decode(const Item &, const unsigned char *data, Column &column, Io &) const override
    {
        if constexpr (std::is_floating_point_v<T>)
            column.appendDouble(double(load<T>(data)));
        else
            column.appendInt(std::int64_t(load<T>(data)));
    }

    Encoded encode(const Item &, const Value &value, unsigned char *data, Io &) const override
    {
        const auto x = Convert(value);
        if (!x)
            return Encoded::Refused;
        save(data, T(*x));
        return Encoded::Done;
    }
};

// TIMESTAMP: the day and the time of day, held together as one stamp.
class TimestampCodec final : public FbCodec
{
public:
    void describe(const Item &, FieldDef &def) const override { def.type = FieldType::ftDateTime; }

    void decode(const Item &, const unsigned char *data, Column &column, Io &) const override
    {
        column.appendInt(
            ValueTime::stamp(load<std::int32_t>(data), std::int32_t(load<std::uint32_t>(data + 4))));
    }

    Encoded encode(const Item &, const Value &value, unsigned char *data, Io &) const override
    {
        const std::optional<std::int64_t> stamp = FieldText::toStamp(value);
        if (!stamp)
            return Encoded::Refused;
        save(data, ValueTime::stampDays(*stamp));
        save(data + 4, std::uint32_t(ValueTime::stampTime(*stamp)));
        return Encoded::Done;
    }
};

// BLOB: read whole within the transaction, text (sub-type 1) as a memo and the rest as bytes.
class BlobCodec final : public FbCodec
{
public:
    void describe(const Item &item, FieldDef &def) const override
    {
        def.type = item.subType == 1 ? FieldType::ftMemo : FieldType::ftBlob;
    }

    void decode(const Item &item, const unsigned char *data, Column &column, Io &io) const override
    {
        ISC_QUAD id = load<ISC_QUAD>(data);
        FbStatus &st = io.status;
        FbRef<Firebird::IBlob> blob(io.attachment->openBlob(&st, io.transaction, &id, 0, nullptr));
        st.check();
        if (io.segment.empty())
            io.segment.resize(kSegment);
        io.scratch.clear();
        for (;;) {
            unsigned got = 0;
            const int r = blob->getSegment(&st, unsigned(io.segment.size()), io.segment.data(), &got);
            if (r == Firebird::IStatus::RESULT_OK || r == Firebird::IStatus::RESULT_SEGMENT) {
                io.scratch.append(io.segment.data(), got);
                continue;
            }
            if (r == Firebird::IStatus::RESULT_NO_DATA)
                break;
            st.check();
            break;
        }
        blob->close(&st);
        if (!st.failed())
            blob.take();
        st.check();
        if (item.subType == 1)
            appendItemText(item, io.scratch.data(), io.scratch.size(), column, io);
        else
            column.appendBytes(io.scratch.data(), io.scratch.size());
    }

    Encoded encode(const Item &item, const Value &value, unsigned char *data, Io &io) const override
    {
        QByteArray b;
        if (!itemText(item, value, b, io))
            return Encoded::NotInCharSet;
        FbStatus &st = io.status;
        ISC_QUAD id;
        FbRef<Firebird::IBlob> blob(io.attachment->createBlob(&st, io.transaction, &id, 0, nullptr));
        st.check();
        for (int pos = 0; pos < b.size(); pos += kSegment) {
            const int n = qMin(kSegment, int(b.size()) - pos);
            blob->putSegment(&st, unsigned(n), b.constData() + pos);
            st.check();
        }
        blob->close(&st);
        if (!st.failed())
            blob.take();
        st.check();
        save(data, id);
        return Encoded::Done;
    }

private:
    static constexpr int kSegment = 65535;
};

// ARRAY: read whole as the text {1,2,3}; never written (the engine has no SQL form for it).
class ArrayCodec final : public FbCodec
{
public:
    void describe(const Item &, FieldDef &def) const override { def.type = FieldType::ftArray; }

    void decode(const Item &item, const unsigned char *data, Column &column, Io &io) const override
    {
        std::shared_ptr<const FbArray> &array = io.arrays[item.relation + QLatin1Char('.') + item.origin];
        if (!array)
            array =
                std::make_shared<const FbArray>(io.attachment, io.transaction, item.relation, item.origin);
        io.scratch.clear();
        array->appendText(io.scratch, io.attachment, io.transaction, load<ISC_QUAD>(data));
        column.appendBytes(io.scratch.data(), io.scratch.size());
    }

    Encoded encode(const Item &, const Value &, unsigned char *, Io &) const override
    {
        return Encoded::ReadOnly;
    }
};

// The null type of an untyped expression, and types the layer does not know: fetched as nulls,
// never written.
class NullCodec final : public FbCodec
{
public:
    explicit NullCodec(FieldType type) : m_type(type) {}

    void describe(const Item &, FieldDef &def) const override { def.type = m_type; }
    void decode(const Item &, const unsigned char *, Column &column, Io &) const override
    {
        column.appendNull();
    }
    Encoded encode(const Item &, const Value &, unsigned char *, Io &) const override
    {
        return Encoded::Refused;
    }

private:
    FieldType m_type;
};

} // namespace

const FbCodec &FbCodec::forType(unsigned sqlType)
{
    static const FixedTextCodec fixedText;
    static const VaryingTextCodec varyingText;
    static const IntegerCodec<std::int16_t> smallint{};
    static const IntegerCodec<std::int32_t> integer{};
    static const IntegerCodec<std::int64_t> bigint{};
    static const FixedCodec<float, FieldType::ftFloat, FieldText::toDouble> real{};
    static const FixedCodec<double, FieldType::ftFloat, FieldText::toDouble> doublePrecision{};
    static const FixedCodec<std::int32_t, FieldType::ftDate, FieldText::toDate> date{};
    static const FixedCodec<std::uint32_t, FieldType::ftTime, FieldText::toTime> time{};
    static const FixedCodec<FB_BOOLEAN, FieldType::ftBoolean, FieldText::toBool> boolean{};
    static const TimestampCodec timestamp{};
    static const BlobCodec blob{};
    static const ArrayCodec array{};
    static const NullCodec null(FieldType::ftString);
    static const NullCodec unknown(FieldType::ftUnknown);
    switch (sqlType) {
    case SQL_TEXT:
        return fixedText;
    case SQL_VARYING:
        return varyingText;
    case SQL_SHORT:
        return smallint;
    case SQL_LONG:
        return integer;
    case SQL_INT64:
        return bigint;
    case SQL_FLOAT:
        return real;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return doublePrecision;
    case SQL_TYPE_DATE:
        return date;
    case SQL_TYPE_TIME:
        return time;
    case SQL_TIMESTAMP:
        return timestamp;
    case SQL_BOOLEAN:
        return boolean;
    case SQL_BLOB:
        return blob;
    case SQL_ARRAY:
        return array;
    case SQL_NULL:
        return null;
    default:
        return unknown;
    }
}
