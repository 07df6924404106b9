/*
 * Checks that opening a Connection fails when no client library can be found in the given folder,
 * and that the thrown DatabaseError carries the Czech phrase and every library name placed under
 * that folder.
 */
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/FbClient.h"

#include <gtest/gtest.h>

// Runs in its own process: once loaded, the client library stays for the process's lifetime.
TEST(NoClient, MessageNamesNamesAndPlacesTried)
{
    // The folder does not exist, so no library can load, and each name in libraryNames() must
    // appear joined to this path.
    FbClient::setSearchFolders({QStringLiteral("/nonexistent/LibraryWin")}, false);
    Connection c;
    c.setDatabaseName(QStringLiteral("/tmp/x.fdb"));
    try {
        c.open();
        FAIL() << "connected without a client library";
    } catch (const DatabaseError &e) {
        const QString m = e.message();
        EXPECT_TRUE(m.contains(QStringLiteral("klientskou knihovnu"))) << m.toStdString();
        for (const QString &name : FbClient::libraryNames())
            EXPECT_TRUE(m.contains(QStringLiteral("/nonexistent/LibraryWin/") + name)) << m.toStdString();
    }
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(FbClient::isLoaded());
}
