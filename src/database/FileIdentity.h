#pragma once

#include <QString>

// Whether two paths name one file: the same canonical path, or the same file reached through
// another name (a hard link). False when either does not exist.
bool isSameFile(const QString &a, const QString &b);

// Whether a server host name or address is this machine (loopback, the machine's name, or an
// address of one of its interfaces), so that the server's paths are paths here too.
bool isThisMachine(const QString &host);
