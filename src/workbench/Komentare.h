#pragma once

#include "database/TextTrim.h"

#include <QString>

// Removes "--" line comments and "/* */" block comments, then trims; text inside string
// literals ('...') and quoted names ("...") is data and stays.
void OdstranitKomentare(QString &text);
