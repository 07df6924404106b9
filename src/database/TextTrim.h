#pragma once

#include <QString>

// The text without the characters of code 32 or below at either end (blanks, tabs, line breaks,
// other control characters), as the program trims names, values and statements everywhere.
QString trimControlChars(const QString &text);
