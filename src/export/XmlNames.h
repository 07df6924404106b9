#pragma once

#include <QString>

// Field names as XML element names: a character that a name may not hold is written as _xHHHH_
// (the UTF-16 code unit in four upper-case hex digits), so any field name survives the round trip.
QString encodeXmlName(const QString &name);
QString decodeXmlName(const QString &name);
