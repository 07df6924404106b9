#pragma once

#include <QString>

// Whether two paths name one file: the same canonical path, or the same file reached through
// another name (a hard link). False when either does not exist.
bool isSameFile(const QString &a, const QString &b);

// Refuses an output file before anything is read or written: the database being read, whatever
// the options, and an existing file unless force is given. Throws FileError in the user's words.
void checkOutputFile(const QString &database, const QString &output, bool force);
