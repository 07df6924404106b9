/*
 * Maps arbitrary field names to valid XML element names and back again. ZakodovatNazevXML checks
 * each code unit against jePocatecni at the first position and jeNasledujici later. It replaces
 * each rejected unit, and each underscore that begins a well-formed _xHHHH_ pattern, with
 * pridatEscape's upper-case hex form. DekodovatNazevXML replaces every pattern that escapeNa
 * recognizes with its code unit.
 */
#include "export/XmlNazvy.h"

namespace {

bool jePocatecni(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool jeNasledujici(QChar c)
{
    // The colon is left out: a namespace-aware reader would take it for a prefix.
    return jePocatecni(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.') || c.isMark() ||
           c.unicode() == 0x00B7;
}

int hexHodnota(QChar c)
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
int escapeNa(const QString &name, int i)
{
    if (i + 7 > name.size() || name.at(i) != QLatin1Char('_') || name.at(i + 1) != QLatin1Char('x') ||
        name.at(i + 6) != QLatin1Char('_'))
        return -1;
    int value = 0;
    for (int k = 2; k < 6; ++k) {
        const int h = hexHodnota(name.at(i + k));
        if (h < 0)
            return -1;
        value = value * 16 + h;
    }
    return value;
}

void pridatEscape(QString &out, QChar c)
{
    out += QLatin1String("_x");
    // number() gives lower-case hex without leading zeros, so a tab (code 9) becomes "9", then
    // "0009", giving "_x0009_".
    out += QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    out += QLatin1Char('_');
}

} // namespace

QString ZakodovatNazevXML(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool ok = i == 0 ? jePocatecni(c) : jeNasledujici(c);
        // An underscore that would read as the start of an escape is escaped itself.
        if (!ok || escapeNa(name, i) >= 0)
            pridatEscape(out, c);
        else
            out += c;
    }
    return out;
}

QString DekodovatNazevXML(const QString &name)
{
    // A name without "_x" cannot hold an escape, so it comes back unchanged without building a
    // copy.
    if (!name.contains(QLatin1String("_x")))
        return name;
    QString out;
    out.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const int code = escapeNa(name, i);
        if (code >= 0) {
            out += QChar(char16_t(code));
            i += 6;
        } else {
            out += name.at(i);
        }
    }
    return out;
}
