/*
 * Turns any field name into a string usable as an XML element name, and back. encodeXmlName walks
 * the name once. It keeps each character the name rules allow at its position and writes every
 * other one as _xHHHH_ through appendEscape. It does the same for any underscore that would read
 * as the start of an escape. decodeXmlName finds those escapes with escapeAt and puts each code
 * unit back. Because both sides share escapeAt, the encoder escapes exactly the patterns the
 * decoder would otherwise decode.
 */
#include "export/XmlNames.h"

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    // The colon is left out: a namespace-aware reader would take it for a prefix.
    return isNameStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.') || c.isMark() ||
           c.unicode() == 0x00B7;
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// "_xHHHH_" at position i; returns the code unit or -1.
int escapeAt(const QString &name, int i)
{
    if (i + 7 > name.size() || name.at(i) != QLatin1Char('_') || name.at(i + 1) != QLatin1Char('x') ||
        name.at(i + 6) != QLatin1Char('_'))
        return -1;
    int value = 0;
    for (int k = 2; k < 6; ++k) {
        const int h = hexValue(name.at(i + k));
        if (h < 0)
            return -1;
        value = value * 16 + h;
    }
    return value;
}

void appendEscape(QString &out, QChar c)
{
    out += QLatin1String("_x");
    out += QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    out += QLatin1Char('_');
}

} // namespace

QString encodeXmlName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Position 0 uses the stricter start rule, so "2nd col" encodes as "_x0032_nd_x0020_col":
        // the digit is allowed only later, the space nowhere.
        const bool ok = i == 0 ? isNameStart(c) : isNameChar(c);
        // An underscore that would read as the start of an escape is escaped itself.
        if (!ok || escapeAt(name, i) >= 0)
            appendEscape(out, c);
        else
            out += c;
    }
    return out;
}

QString decodeXmlName(const QString &name)
{
    if (!name.contains(QLatin1String("_x")))
        return name;
    QString out;
    out.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const int code = escapeAt(name, i);
        if (code >= 0) {
            out += QChar(char16_t(code));
            // Skips the rest of the escape; with the loop's ++i the next read starts after the
            // closing underscore, so "_x005F_x0041_" decodes to "_x0041_".
            i += 6;
        } else {
            out += name.at(i);
        }
    }
    return out;
}
