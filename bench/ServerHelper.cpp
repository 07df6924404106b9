// A Firebird server on the loopback for the benchmark, started as the tests start theirs
// (tests/support/FirebirdServer). Copies the given database files into the server's folder and
// lets its user read them; prints one line "port=… user=… password=… folder=…" and then one
// "database=host/port:path" per file, and runs until standard input ends.
#include "database/Connection.h"
#include "database/Error.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/FirebirdServer.h"

#include <cstdio>
#include <iostream>
#include <string>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {
// Through the embedded engine, before the server opens the copy.
void grantReading(const QString &path, const QString &user)
{
    Connection c;
    c.setDatabaseName(path);
    c.setUserName(QStringLiteral("SYSDBA"));
    c.setCharSet(QStringLiteral("UTF8"));
    c.open();
    Query tables(c);
    tables.setSql(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                 "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    tables.open();
    QStringList names;
    for (int r = 0; r < tables.recordCount(); ++r)
        names << tables.text(r, 0);
    tables.close();
    for (const QString &name : names) {
        Query grant(c);
        grant.setSql(QStringLiteral("GRANT SELECT ON %1 TO USER %2").arg(quoteIdentifier(name), user));
        grant.execSql();
    }
    c.transaction().commit();
    c.close();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        TestSupport::FirebirdServer server;
        std::printf("port=%d user=%s password=%s folder=%s\n", server.port(), qPrintable(server.user()),
                    qPrintable(server.password()), qPrintable(server.folder()));
        for (const QString &file : app.arguments().mid(1)) {
            const QString copy = server.address(QFileInfo(file).fileName()).path();
            if (!QFile::copy(file, copy))
                throw Error(QStringLiteral("cannot copy %1 to %2").arg(file, copy));
            QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            grantReading(copy, server.user());
            std::printf("database=%s\n", qPrintable(server.address(QFileInfo(file).fileName()).toString()));
        }
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
