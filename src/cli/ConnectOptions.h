#pragma once

#include <QString>
#include <QStringList>

#include "cli/CommandSupport.h"
#include "database/ServerLogin.h"
#include "history/Settings.h"

class Connection;

// The options of velurion-cli that say how to attach: --user, --role and --charset. A database
// written "host[/port]:path" is on a server; its password comes from the environment variable
// ISC_PASSWORD or is asked for on the terminal, never from the command line, where other users
// of the machine could read it.
class ConnectOptions
{
public:
    // A command line that cannot be carried out (exit code 2).
    class UsageError : public ::UsageError
    {
    public:
        using ::UsageError::UsageError;
    };

    // When args[i] is one of these options, takes it with its value (moving i past the value) and
    // returns true. Throws UsageError for a missing value, an unknown character set, or a password.
    bool accept(const QStringList &args, int &i);

    // Attaches: a local file with the settings' account (its user replaced by --user); a server
    // with --user or the settings' user and the server password. Throws UsageError when a server
    // password is needed and neither ISC_PASSWORD nor a terminal gives one; a failed attachment to a
    // server throws DatabaseError whose text begins with the Czech cause and ends with the engine's.
    void open(Connection &connection, const QString &database, const Settings::Account &account) const;
    // The login open() would attach with, the server password asked for as there, without attaching:
    // for the engine's services and for a database that does not exist yet. Throws UsageError.
    ServerLogin login(const QString &database, const Settings::Account &account) const;

    QString user() const { return m_user; }
    QString role() const { return m_role; }
    QString charSet() const { return m_charSet; }
    // Whether --charset was given; a script's SET NAMES may name the set otherwise.
    bool charSetGiven() const { return m_charSetGiven; }
    void setCharSet(const QString &charSet) { m_charSet = charSet; }

private:
    QString m_user;
    QString m_role;
    QString m_charSet = QStringLiteral("UTF8");
    bool m_charSetGiven = false;
};
