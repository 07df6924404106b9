#pragma once

#include <QString>

#include "database/FileIdentity.h"

class Connection;

// Refuses an output file before anything is read or written: the database being read, whatever
// the options, and an existing file unless force is given. Standard output ("-"), a pipe and a
// character device are written as they are and need no force. Throws FileError in the user's
// words.
void checkOutputFile(const QString &database, const QString &output, bool force);

// Refuses the output when it is the file the engine actually opened for the attachment, however
// the database was named: an alias, blanks around the name, a server on this machine reached
// through a loopback or own address. Call once attached, before anything is written. Throws
// FileError.
void checkOutputAgainstDatabase(Connection &connection, const QString &database, const QString &output);
