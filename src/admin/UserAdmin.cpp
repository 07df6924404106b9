/*
 * Manages the users of a Firebird server and the roles of its database through SQL on a
 * Connection. users and roles read the security and system tables; the five statement functions
 * build CREATE, ALTER or DROP USER and GRANT or REVOKE text and hand it to execute. Every function
 * works in connection.transaction() and either commits, or rolls back before rethrowing, so no
 * transaction stays open between calls. Names are quoted with SqlNames::sqlName. storedName checks
 * a typed name and turns it into its stored form, and passwordLiteral checks and quotes a
 * password. The password is also passed to execute so that it can be masked in any error text.
 */
#include "admin/UserAdmin.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/SqlNames.h"
#include "database/Transaction.h"

#include <ibase.h>

namespace UserAdmin {

namespace {
// The engine's names are at most 31 characters in Firebird 3.
constexpr int kMaxName = 31;

QString cell(const Query &q, int row, int col)
{
    // NULL becomes an empty string. Values are trimmed so that names compare as plain text, as
    // users does when it matches RDB$USER against the user names.
    return q.isNull(row, col) ? QString() : q.text(row, col).trimmed();
}

// Runs a statement and commits. A statement holding a password is kept nowhere, and an error
// from the engine loses any trace of the password before anyone reads it.
void execute(Connection &connection, const QString &sql, const QString &password = {})
{
    try {
        Query q(connection);
        q.setSql(sql);
        q.execSql();
        q.close();
        connection.transaction().commit();
    } catch (const DatabaseError &e) {
        // The transaction is rolled back before the new error is built, so the connection is left
        // with no half-done transaction.
        connection.transaction().rollbackQuietly();
        QString message = e.message();
        // Every occurrence of the password in the engine's text becomes "***". dropUser, grantRole
        // and revokeRole pass no password, so nothing is masked for them.
        if (!password.isEmpty())
            message.replace(password, QStringLiteral("***"));
        // The engine's words do not say who may do this.
        if (e.hasCode(isc_no_priv))
            message += QStringLiteral(
                "\nUživatele smí spravovat jen SYSDBA, nebo správce uživatelů (GRANT ADMIN ROLE) "
                "připojený s rolí RDB$ADMIN, kterou mu musí přidělit i tato databáze.");
        // The rethrown error keeps the engine's code and SQL state, so callers can still test
        // them; only its text is changed.
        throw DatabaseError(message, e.code(), e.sqlState());
    } catch (...) {
        // Any other exception rolls back the same way and propagates unchanged.
        connection.transaction().rollbackQuietly();
        throw;
    }
}

QString name(const QString &stored)
{
    return SqlNames::sqlName(stored);
}
} // namespace

QString storedName(const QString &typed)
{
    const QString t = typed.trimmed();
    QString stored;
    // A name in double quotes is taken exactly as written. The outer quotes are dropped and each
    // doubled inner quote becomes one, so "A""B" in quotes is stored as A"B.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'))) {
        stored = t.mid(1, t.size() - 2);
        stored.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    } else {
        // An unquoted name is plain only if it starts with an ASCII letter and holds only ASCII
        // letters, digits, _ and $. A plain name is stored in capitals ("novak" → "NOVAK");
        // anything else, such as Novák or a-b, is stored as typed.
        bool plain = !t.isEmpty() && t.at(0).isLetter() && t.at(0).unicode() < 128;
        for (const QChar c : t)
            plain = plain && c.unicode() < 128 &&
                    (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'));
        stored = plain ? t.toUpper() : t;
    }
    // The checks apply to the stored form. For example, "" (two quote marks) passes the quote
    // branch with an empty result and is refused here, and the length limit counts characters
    // after unquoting.
    if (stored.trimmed().isEmpty())
        throw Error(QStringLiteral("Zadejte jméno uživatele."));
    if (stored.size() > kMaxName)
        throw Error(QStringLiteral("Jméno uživatele může mít nejvýše %1 znaků.").arg(kMaxName));
    for (const QChar c : stored)
        if (c.category() == QChar::Other_Control)
            throw Error(QStringLiteral("Jméno uživatele nesmí obsahovat řídicí znaky."));
    return stored;
}

QString passwordLiteral(const QString &password)
{
    if (password.isEmpty())
        throw Error(QStringLiteral("Zadejte heslo."));
    for (const QChar c : password)
        if (c.category() == QChar::Other_Control)
            throw Error(QStringLiteral("Heslo nesmí obsahovat řídicí znaky (konec řádku, tabulátor)."));
    QString inner = password;
    // Each single quote is doubled, so O'Brien becomes 'O''Brien'. Control characters have already
    // been refused, so the literal contains no line breaks.
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QVector<User> users(Connection &connection)
{
    QVector<User> list;
    try {
        Query q(connection);
        q.setSql(QStringLiteral(
            "SELECT SEC$USER_NAME, SEC$FIRST_NAME, SEC$MIDDLE_NAME, SEC$LAST_NAME, SEC$ACTIVE, "
            "SEC$ADMIN, SEC$PLUGIN FROM SEC$USERS ORDER BY SEC$USER_NAME"));
        q.open();
        // A NULL in SEC$ACTIVE counts as active, and a NULL in SEC$ADMIN counts as not admin.
        for (int r = 0; r < q.recordCount(); ++r) {
            User u;
            u.name = cell(q, r, 0);
            u.firstName = cell(q, r, 1);
            u.middleName = cell(q, r, 2);
            u.lastName = cell(q, r, 3);
            u.active = q.isNull(r, 4) || q.value(r, 4).i != 0;
            u.admin = !q.isNull(r, 5) && q.value(r, 5).i != 0;
            u.plugin = cell(q, r, 6);
            list.append(u);
        }
        q.close();
        // The second query reads the grants that this code treats as roles held by users, in
        // role-name order. Each grant is added to every listed user with that name; grants to
        // names not in the list are dropped.
        q.setSql(
            QStringLiteral("SELECT RDB$USER, RDB$RELATION_NAME FROM RDB$USER_PRIVILEGES "
                           "WHERE RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = 8 ORDER BY RDB$RELATION_NAME"));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString user = cell(q, r, 0);
            for (User &u : list)
                if (u.name == user)
                    u.roles << cell(q, r, 1);
        }
        q.close();
        connection.transaction().commit();
    } catch (...) {
        connection.transaction().rollbackQuietly();
        throw;
    }
    return list;
}

QStringList roles(Connection &connection)
{
    QStringList list;
    try {
        Query q(connection);
        q.setSql(QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES ORDER BY RDB$ROLE_NAME"));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            list << cell(q, r, 0);
        q.close();
        connection.transaction().commit();
    } catch (...) {
        connection.transaction().rollbackQuietly();
        throw;
    }
    return list;
}

void createUser(Connection &connection, const QString &userName, const QString &password,
                const QString &firstName, const QString &lastName)
{
    // storedName normalises and checks the name before name() quotes it. passwordLiteral throws
    // before anything is sent if the password is empty or contains control characters.
    QString sql = QStringLiteral("CREATE USER %1 PASSWORD %2")
                      .arg(name(storedName(userName)), passwordLiteral(password));
    // First and last names are quoted the same way as the password but without its checks, and
    // blank ones are left out of the statement.
    const auto literal = [](const QString &text) {
        QString inner = text;
        inner.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + inner + QLatin1Char('\'');
    };
    if (!firstName.trimmed().isEmpty())
        sql += QStringLiteral(" FIRSTNAME ") + literal(firstName.trimmed());
    if (!lastName.trimmed().isEmpty())
        sql += QStringLiteral(" LASTNAME ") + literal(lastName.trimmed());
    execute(connection, sql, password);
}

void changePassword(Connection &connection, const QString &userName, const QString &password)
{
    // Unlike createUser, this does not pass the name through storedName, so it must already be in
    // the stored form, as users() returns it.
    execute(connection,
            QStringLiteral("ALTER USER %1 PASSWORD %2").arg(name(userName), passwordLiteral(password)),
            password);
}

void dropUser(Connection &connection, const QString &userName)
{
    execute(connection, QStringLiteral("DROP USER %1").arg(name(userName)));
}

void grantRole(Connection &connection, const QString &role, const QString &user)
{
    execute(connection, QStringLiteral("GRANT %1 TO USER %2").arg(name(role), name(user)));
}

void revokeRole(Connection &connection, const QString &role, const QString &user)
{
    execute(connection, QStringLiteral("REVOKE %1 FROM USER %2").arg(name(role), name(user)));
}

} // namespace UserAdmin
