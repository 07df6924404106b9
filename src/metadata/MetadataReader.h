#pragma once

#include "metadata/DatabaseMetadata.h"

class Connection;

// Reads the user objects of the open database from its catalogue (Firebird 3 system tables) in
// one transaction: the connection's own when one is active, else a new one ended afterwards.
// Objects of the engine (system flag set) and routines inside packages are left out. Throws
// DatabaseError when the catalogue cannot be read.
DatabaseMetadata readMetadata(Connection &connection);
