#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "database/ServerLogin.h"

// What the history's server entries were last connected with (user, role, character set,
// compression, timeout), in section "Servery" of the settings file, newest first, as many as the history
// holds. Never a password: a login read from here has none, and one written loses it.
class ServerLogins
{
public:
    explicit ServerLogins(const QString &iniPath);

    // Every login kept, the newest first. Throws FileError for an unreadable file.
    QList<ServerLogin> all() const;
    // The last login to the server database at the address; nullopt when there is none.
    // Throws FileError for an unreadable file.
    std::optional<ServerLogin> find(const DatabaseAddress &address) const;
    // Puts the login first, replacing an older one of the same address; a login with a control
    // character in any part is not kept. Throws FileError.
    void remember(const ServerLogin &login);

private:
    QString m_path;
};
