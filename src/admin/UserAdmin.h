#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class Connection;

// The users of a server (SEC$USERS and the user statements of Firebird 3) and the roles of its
// database, on an open connection of their own. A password is sent only inside its statement,
// quoted as an SQL literal (the engine takes no parameter in these statements); that statement is
// never logged nor kept in the history, and the password never appears in an error message.
namespace UserAdmin {

struct User
{
    QString name;
    QString firstName;
    QString middleName;
    QString lastName;
    bool active = true;
    bool admin = false;
    QString plugin;
    QStringList roles; // granted in the connection's database
};

// Every user the login may see (all for an administrator, else its own), with their roles.
QVector<User> users(Connection &connection);
// The roles of the connection's database, the engine's RDB$ADMIN among them.
QStringList roles(Connection &connection);

// name: as typed; a plain name is taken in capitals, as SQL does, anything else exactly.
void createUser(Connection &connection, const QString &name, const QString &password,
                const QString &firstName = {}, const QString &lastName = {});
// name: exactly as SEC$USERS holds it.
void changePassword(Connection &connection, const QString &name, const QString &password);
void dropUser(Connection &connection, const QString &name);
void grantRole(Connection &connection, const QString &role, const QString &user);
void revokeRole(Connection &connection, const QString &role, const QString &user);

// The name of a typed user name as the engine stores it ("novak" → "NOVAK", "\"Novák\"" → "Novák");
// throws Error for an empty or unusable name.
QString storedName(const QString &typed);
// The password as an SQL literal, inner quotes doubled; throws Error for an empty password or one
// with control characters.
QString passwordLiteral(const QString &password);

} // namespace UserAdmin
