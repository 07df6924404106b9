/*
 * Builds one descriptor per item from a statement message's metadata, plus a zero-filled buffer of
 * the message's length, then moves values between that buffer and datasets. The codec picked by
 * each item's SQL type does the per-type work. decodeRow reads each null flag and hands the item's
 * bytes to its codec. encode writes the flag, asks the codec to fill the bytes, and turns a
 * refused value into a DatabaseError that names the field. typeName and fieldDefs describe the
 * items without touching the buffer.
 */
#include "database/FbMessage.h"

#include "database/DatabaseError.h"
#include "database/FbCodec.h"
#include "database/FieldText.h"

#include <cstring>

FbMessage::FbMessage(Firebird::IMessageMetadata *metadata, const CharacterSet &names) : m_metadata(metadata)
{
    FbStatus st;
    const unsigned count = m_metadata->getCount(&st);
    st.check();
    m_items.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Item &it = m_items[i];
        // Clearing the lowest bit of the reported type lets it be compared with the plain SQL_
        // constants below.
        it.sqlType = m_metadata->getType(&st, i) & ~1u;
        it.subType = m_metadata->getSubType(&st, i);
        it.scale = m_metadata->getScale(&st, i);
        it.length = m_metadata->getLength(&st, i);
        it.charSet = m_metadata->getCharSet(&st, i);
        it.offset = m_metadata->getOffset(&st, i);
        it.nullOffset = m_metadata->getNullOffset(&st, i);
        it.nullable = m_metadata->isNullable(&st, i);
        it.name = names.decode(m_metadata->getAlias(&st, i));
        it.relation = names.decode(m_metadata->getRelation(&st, i)).trimmed();
        it.origin = names.decode(m_metadata->getField(&st, i)).trimmed();
        // All of the item's metadata calls are checked together here, before their results are
        // used.
        st.check();
        // Only the low byte of the character-set value is looked up. Example: an item of 80 bytes
        // in a set of 4 bytes per character holds 20 characters; with an unknown set, bytes count
        // as characters.
        const std::optional<CharacterSet> set = CharacterSet::fromId(it.charSet & 0xFF);
        it.chars = int(it.length) / (set ? set->bytesPerChar() : 1);
        // Only character items and text blobs (sub-type 1) of a set that has a codec name are
        // marked for conversion.
        it.transcoded = set && set->codecName() &&
                        (it.sqlType == SQL_TEXT || it.sqlType == SQL_VARYING ||
                         (it.sqlType == SQL_BLOB && it.subType == 1));
        it.codec = &FbCodec::forType(it.sqlType);
    }
    // The buffer starts as zeros and keeps the message's length for the object's life; buffer()
    // hands it to the engine.
    m_buffer.assign(m_metadata->getMessageLength(&st), 0);
    st.check();
}

QString FbMessage::typeName(int i) const
{
    const Item &it = m_items[size_t(i)];
    // A negative scale marks a scaled number, shown with the widest precision its storage holds: a
    // SMALLINT of scale -2 reads NUMERIC(4,2).
    const auto scaled = [&](int precision, const char *plain) {
        return it.scale < 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(precision).arg(-it.scale)
                            : QString::fromLatin1(plain);
    };
    switch (it.sqlType) {
    case SQL_SHORT:
        return scaled(4, "SMALLINT");
    case SQL_LONG:
        return scaled(9, "INTEGER");
    case SQL_INT64:
        return scaled(18, "BIGINT");
    case SQL_FLOAT:
        return QStringLiteral("FLOAT");
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QStringLiteral("DOUBLE PRECISION");
    case SQL_TEXT:
        return QStringLiteral("CHAR(%1)").arg(it.chars);
    case SQL_VARYING:
        return QStringLiteral("VARCHAR(%1)").arg(it.chars);
    case SQL_TYPE_DATE:
        return QStringLiteral("DATE");
    case SQL_TYPE_TIME:
        return QStringLiteral("TIME");
    case SQL_TIMESTAMP:
        return QStringLiteral("TIMESTAMP");
    case SQL_BOOLEAN:
        return QStringLiteral("BOOLEAN");
    case SQL_BLOB:
        return it.subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("BLOB");
    case SQL_ARRAY:
        return QStringLiteral("ARRAY");
    // A type not listed gives an empty name.
    default:
        return QString();
    }
}

QVector<FieldDef> FbMessage::fieldDefs() const
{
    QVector<FieldDef> defs;
    defs.reserve(count());
    for (const Item &it : m_items) {
        FieldDef d;
        d.name = it.name;
        d.relation = it.relation;
        d.origin = it.origin;
        d.required = !it.nullable;
        d.storedBytes = int(it.length);
        // The codec fills in the type-specific parts of the definition after the common ones.
        it.codec->describe(it, d);
        const QString base = d.name;
        // The suffix always starts from the original name and is compared case-insensitively with
        // every name taken so far: items ID, id, ID become ID, id_1 and ID_2, because ID_1 clashes
        // with id_1.
        for (int k = 1;; ++k) {
            bool clash = false;
            for (const FieldDef &e : defs)
                clash = clash || e.name.compare(d.name, Qt::CaseInsensitive) == 0;
            if (!clash)
                break;
            d.name = base + QLatin1Char('_') + QString::number(k);
        }
        defs.append(d);
    }
    return defs;
}

void FbMessage::decodeRow(ColumnTable &table, Io &io) const
{
    const unsigned char *buf = m_buffer.data();
    // Bounds taken once: the compiler cannot know that the codecs leave the items alone.
    const Item *it = m_items.data();
    const Item *const end = it + m_items.size();
    // Column col pairs with item col, so the table needs at least as many columns as the message
    // has items.
    for (int col = 0; it != end; ++it, ++col) {
        ColumnTable::Column &column = table.column(col);
        std::int16_t null;
        // The null indicator is a 16-bit value at its own offset, copied with memcpy so no aligned
        // read is needed; any non-zero value means null.
        std::memcpy(&null, buf + it->nullOffset, 2);
        if (null)
            column.appendNull();
        else
            it->codec->decode(*it, buf + it->offset, column, io);
    }
    table.commitRow();
}

void FbMessage::encode(int i, const Value &value, const QString &fieldName, Io &io)
{
    const Item &it = m_items[size_t(i)];
    unsigned char *buf = m_buffer.data();
    // The flag is written whether the value is null or not; a null value leaves the item's data
    // bytes as they were.
    const std::int16_t null = value.isNull() ? -1 : 0;
    std::memcpy(buf + it.nullOffset, &null, 2);
    if (value.isNull())
        return;
    // Each failing result of the codec throws with its own message; only Refused falls through.
    switch (it.codec->encode(it, value, buf + it.offset, io)) {
    case FbCodec::Encoded::Done:
        return;
    case FbCodec::Encoded::NotInCharSet:
        throw DatabaseError(QStringLiteral("Hodnotu pole %1 nelze zapsat ve znakové sadě %2: obsahuje znaky, "
                                           "které v ní nejsou.")
                                .arg(fieldName, CharacterSet::fromId(it.charSet & 0xFF)->name()));
    case FbCodec::Encoded::TooLong:
        throw DatabaseError(
            QStringLiteral("Hodnota pole %1 je delší než %2 bajtů.").arg(fieldName).arg(it.length));
    case FbCodec::Encoded::ReadOnly:
        throw DatabaseError(QStringLiteral("Pole %1 je typu ARRAY a lze je jen číst.").arg(fieldName));
    case FbCodec::Encoded::Refused:
        break;
    }
    // A refused value is quoted as text; a number refused by an integer item reads as out of
    // range, anything else as not storable.
    const QString text = FieldText::text(value, FieldDef(), io.settings);
    const bool number = value.kind == Value::Kind::Int || value.kind == Value::Kind::Decimal ||
                        value.kind == Value::Kind::Double;
    if (number && (it.sqlType == SQL_SHORT || it.sqlType == SQL_LONG || it.sqlType == SQL_INT64))
        throw DatabaseError(QStringLiteral("Hodnota \"%1\" je mimo rozsah pole %2.").arg(text, fieldName));
    throw DatabaseError(QStringLiteral("Hodnotu \"%1\" nelze uložit do pole %2.").arg(text, fieldName));
}
