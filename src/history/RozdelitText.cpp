/*
 * Helpers for "|"-separated text: splitting it into pieces and reading a number from one piece.
 */
#include "history/RozdelitText.h"

void RozdelitText(const QString &text, QStringList &seznam)
{
    seznam = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

int TextNaCislo(const QString &text)
{
    QString cislice;
    cislice.reserve(text.size());
    for (const QChar c : text) {
        // Example: "3a5" gives 35, while "1-2" fails toInt and gives 0.
        if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            cislice.append(c);
    }
    if (cislice.isEmpty())
        return 0;
    bool ok = false;
    const int cislo = cislice.toInt(&ok);
    return ok ? cislo : 0;
}
