/*
 * Cuts every character with code below 33 from both ends of the text.
 */
#include "database/TextTrim.h"

QString trimControlChars(const QString &text)
{
    int b = 0, e = text.size();
    while (b < e && text.at(b).unicode() < 33)
        ++b;
    while (e > b && text.at(e - 1).unicode() < 33)
        --e;
    return text.mid(b, e - b);
}
