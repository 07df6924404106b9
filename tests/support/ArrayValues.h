#pragma once

#include "database/Connection.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace TestSupport {
// Puts an array into a column of the rows that match the condition, as SQL cannot: the elements in
// row-major order as the engine's slice holds them (integers as their bytes, a VARCHAR element as
// its UTF-8 text, zeros after it); commits.
void writeArray(Connection &connection, const QString &table, const QString &column, const QString &where,
                const QList<QByteArray> &elements);
// The bytes of a 32-bit integer element.
QByteArray int32Element(qint32 value);
} // namespace TestSupport
