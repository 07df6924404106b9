#pragma once

#include "database/TextTrim.h"

#include <QString>

// Removes the comments the engine would skip ("--" to the line feed, "/* */"), then trims; a
// block comment leaves one blank. Literals of every form and quoted names are data and stay.
void OdstranitKomentare(QString &text);
