#pragma once

#include <QString>

// Whether a statement may give a password: PASSWORD is one of its words (outside literals and
// comments), whatever literal form follows it (q'{…}', _UTF8 '…', x'…', a comment between). Such
// a statement is never written to a file in the clear.
bool mentionsPassword(const QString &sql);
