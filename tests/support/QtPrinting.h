#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Lets test failures show texts instead of code units. Declared in Qt's namespace so that
// googletest finds them beside the types.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE
