#pragma once

#include <QString>

// Removes "--" line comments and "/* */" block comments, then trims; text inside string
// literals ('...') and quoted names ("...") is data and stays.
void OdstranitKomentare(QString &text);
// Trims characters below code 33 from both ends.
QString OrezatZnaky(const QString &text);
