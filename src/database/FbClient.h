#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace Firebird {
class IMaster;
class IStatus;
class IUtil;
class IProvider;
} // namespace Firebird

// The Firebird client library, loaded at the first connection or creation and never at start-up.
namespace FbClient {

// Loads the library when needed; throws DatabaseError naming the names and places tried.
Firebird::IMaster *master();
Firebird::IUtil *util();
Firebird::IProvider *provider();

// Library file names tried, in order, in the folder "LibraryWin" beside the executable and then
// through the system's own search.
QStringList libraryNames();
// Tests point the search elsewhere; an empty list restores the default places.
void setSearchFolders(const QStringList &folders, bool systemSearch);
bool isLoaded();

// The SQLSTATE of a status vector's errors, empty when the engine gives none.
QString sqlState(const intptr_t *errors);
// The full status text as the engine formats it.
QString formatStatus(Firebird::IStatus *status);

} // namespace FbClient
