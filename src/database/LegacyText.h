#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

// Text whose bytes may predate UTF-8: the check for UTF-8 and the one legacy code page the program
// reads, Windows-1250 (the legacy Czech one).
namespace LegacyText {

// Well-formed UTF-8: no stray or missing continuation bytes, overlong forms, surrogates or code
// points past U+10FFFF.
bool isUtf8(std::string_view bytes);

// Windows-1250 as UTF-8. The five bytes the code page leaves unassigned become the C1 controls of
// the same number, as Windows converts them, so no byte is lost.
void appendWindows1250(std::string &out, std::string_view bytes);
QString fromWindows1250(const QByteArray &bytes);

} // namespace LegacyText
