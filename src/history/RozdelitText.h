#pragma once

#include <QString>
#include <QStringList>

// Splits at every "|"; the text after the last "|" is always a piece, nothing is trimmed.
void RozdelitText(const QString &text, QStringList &seznam);

// Keeps only "-" and digits and converts them; 0 when that fails.
int TextNaCislo(const QString &text);
