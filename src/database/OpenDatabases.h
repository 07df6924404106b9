#pragma once

#include <QString>

// The database files this process has attached, as the engine opened them, so that no file the
// program writes (an export, a script, a listing) replaces one of them, whatever name it is given.
// Thread-safe.
namespace OpenDatabases {
// Each add is taken back by one remove; a file attached twice stays until both are gone.
void add(const QString &path);
void remove(const QString &path);
// Whether path names one of them (through a link, another spelling, a hard link).
bool contains(const QString &path);
} // namespace OpenDatabases
