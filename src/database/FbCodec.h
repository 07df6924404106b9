#pragma once

#include "database/ColumnTable.h"
#include "database/FbMessage.h"
#include "database/FieldDef.h"
#include "database/Value.h"

// What the layer does with one SQL type: the dataset column an item of it becomes, how a
// fetched value is stored in that column and how a value is written into a parameter. Each
// type has its one codec, so a new type is added in one place. Inside the library only.
class FbCodec
{
public:
    enum class Encoded { Done, Refused, TooLong, NotInCharSet, ReadOnly };

    // The codec of a type (the null flag bit cleared); an unknown type fetches nulls and takes
    // no value.
    static const FbCodec &forType(unsigned sqlType);

    // Fills the column's type and size.
    virtual void describe(const FbMessage::Item &item, FieldDef &def) const = 0;
    // Appends the item's value, which is not null, to the column.
    virtual void decode(const FbMessage::Item &item, const unsigned char *data, ColumnTable::Column &column,
                        FbMessage::Io &io) const = 0;
    // Writes a value, which is not null, at the item's place in the buffer.
    virtual Encoded encode(const FbMessage::Item &item, const Value &value, unsigned char *data,
                           FbMessage::Io &io) const = 0;

protected:
    ~FbCodec() = default;
};
