#pragma once

#include "database/CharacterSet.h"
#include "database/ColumnTable.h"
#include "database/FbStatus.h"
#include "database/FieldDef.h"
#include "database/RegionalSettings.h"
#include "database/TextTranscoder.h"
#include "database/Value.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <memory>
#include <string>
#include <vector>

class FbArray;
class FbCodec;

// One message of a statement, its output row or its input parameters: the descriptor of each
// item read once from the metadata (after any coercion) and a buffer of the message's length.
// Values go in and out through the codec of each item's SQL type. Inside the library only: it
// carries the engine's headers.
class FbMessage
{
public:
    struct Item
    {
        unsigned sqlType = 0; // the null flag bit cleared
        int subType = 0;
        int scale = 0;
        unsigned length = 0; // bytes
        unsigned charSet = 0;
        // Text of a set that is not UTF-8, converted to and from it by the codec.
        bool transcoded = false;
        int chars = 0; // characters a text item holds
        unsigned offset = 0;
        unsigned nullOffset = 0;
        bool nullable = false;
        QString name; // the alias
        QString relation;
        QString origin;
        const FbCodec *codec = nullptr;
    };

    // What values outside the message need: blobs are read and written through the attachment
    // within the transaction, a number written to a character item takes its text with the
    // settings, and the status and scratch space are kept from cell to cell so that decoding
    // allocates nothing per cell. The description of each array column is read once.
    struct Io
    {
        Io(Firebird::IAttachment *attachment, Firebird::ITransaction *transaction,
           const RegionalSettings &settings)
            : attachment(attachment), transaction(transaction), settings(settings)
        {
        }

        Firebird::IAttachment *attachment;
        Firebird::ITransaction *transaction;
        const RegionalSettings &settings;
        FbStatus status;
        std::string scratch;
        std::string text;
        std::vector<char> segment;
        TextTranscoder transcoder;
        QHash<QString, std::shared_ptr<const FbArray>> arrays; // by relation and column
    };

    FbMessage() = default;
    // Takes over the reference to the metadata; names: the set the engine reports names in.
    explicit FbMessage(Firebird::IMessageMetadata *metadata, const CharacterSet &names = CharacterSet());

    Firebird::IMessageMetadata *metadata() const { return m_metadata.get(); }
    // Null for a message without items.
    unsigned char *buffer() { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    int count() const { return int(m_items.size()); }
    const Item &item(int i) const { return m_items[size_t(i)]; }

    // The SQL type of item i as a declaration would name it ("INTEGER", "VARCHAR(20)",
    // "NUMERIC(18,2)"); the precision of a scaled number is the widest its storage holds.
    QString typeName(int i) const;
    // The dataset's columns; a repeated name gets a suffix, as a dataset needs unique names.
    QVector<FieldDef> fieldDefs() const;
    // Appends the row in the buffer to the table, one column per item, and commits it.
    void decodeRow(ColumnTable &table, Io &io) const;
    // Writes a value, null included, into item i; a value the item cannot take is refused with
    // the field's name.
    void encode(int i, const Value &value, const QString &fieldName, Io &io);

private:
    FbRef<Firebird::IMessageMetadata> m_metadata;
    std::vector<Item> m_items;
    std::vector<unsigned char> m_buffer;
};
