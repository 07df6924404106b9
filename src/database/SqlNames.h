#pragma once

#include <QString>
#include <QStringList>

// Names in Firebird SQL: which words the engine keeps for itself and when a name from the
// catalogue has to be written in quotation marks.
namespace SqlNames {

// The reserved words of Firebird 3, in alphabetical order.
const QStringList &firebird3ReservedWords();
// Reserved in Firebird 3 or 4 (given in upper case): text written for either engine quotes a
// name spelt like one.
bool isReservedWord(const QString &upper);
// Anything but capitals, digits, "_" and "$" after a capital letter, or a reserved word.
bool needsQuoting(const QString &name);
// The name in quotation marks, inner ones doubled: exactly that name in any letter case.
QString quoted(const QString &name);
// The name as SQL text: bare where it can be, else quoted with inner quotation marks doubled
// ("Smíšená", "ORDER").
QString sqlName(const QString &name);

} // namespace SqlNames
