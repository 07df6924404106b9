/*
 * Writes a whole Firebird array value: the elements are laid into one zeroed slice buffer,
 * putSlice stores it and yields an array id, and an UPDATE binds that id to the column of the
 * matching rows before the transaction is committed.
 */
#include "support/ArrayValues.h"

#include "database/FbArray.h"
#include "database/FbStatement.h"
#include "database/Query.h"
#include "database/Transaction.h"

#include <cstring>
#include <vector>

namespace TestSupport {

void writeArray(Connection &connection, const QString &table, const QString &column, const QString &where,
                const QList<QByteArray> &elements)
{
    Firebird::ITransaction *transaction = connection.transaction().handle();
    const FbArray array(connection.attachment(), transaction, table, column);
    // The slice always spans the whole array: with element size 4, 3 elements and two values
    // given, bytes 8 to 11 stay zero; values past the element count are dropped and each is cut to
    // the element size.
    std::vector<unsigned char> slice(size_t(array.elementSize()) * array.elementCount(), 0);
    for (int i = 0; i < elements.size() && unsigned(i) < array.elementCount(); ++i)
        std::memcpy(slice.data() + size_t(i) * array.elementSize(), elements[i].constData(),
                    qMin(size_t(elements[i].size()), size_t(array.elementSize())));
    ISC_QUAD id{};
    FbStatus st;
    connection.attachment()->putSlice(&st, transaction, &id, unsigned(array.sdl().size()), array.sdl().data(),
                                      0, nullptr, int(slice.size()), slice.data());
    st.check();
    FbStatement update(connection.attachment(), transaction,
                       QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                           .arg(quoteIdentifier(table), quoteIdentifier(column), where)
                           .toUtf8());
    FbMessage &input = update.input();
    const FbMessage::Item &item = input.item(0);
    // The statement's only parameter takes the array id, and a null indicator of 0 marks it as not
    // null.
    std::memcpy(input.buffer() + item.offset, &id, sizeof id);
    const std::int16_t notNull = 0;
    std::memcpy(input.buffer() + item.nullOffset, &notNull, sizeof notNull);
    update.execute(transaction);
    connection.transaction().commit();
}

QByteArray int32Element(qint32 value)
{
    // The value's four bytes in the host's byte order.
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace TestSupport
