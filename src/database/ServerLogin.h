#pragma once

#include <QString>
#include <QStringList>

#include "database/DatabaseAddress.h"

class Connection;

// What attaching to a database on a server takes. The password is held only here and in the
// attachment's parameters: never in the settings file, a log or on screen.
struct ServerLogin
{
    // Seconds a server has to answer before the attachment fails, unless the user chose others.
    static constexpr int kConnectTimeout = 10;

    DatabaseAddress address;
    QString user;
    QString password;
    QString role;
    QString charSet = QStringLiteral("UTF8");
    bool wireCompression = false;
    int timeout = kConnectTimeout; // seconds

    // Sets the connection's database, account, role, character set, compression and time limit.
    void applyTo(Connection &connection) const;

    // The engine's connection character sets, UTF8 first.
    static QStringList characterSets();
};
