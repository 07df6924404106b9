/*
 * Parses the connection options of the command line and turns them, with the settings' account,
 * into a ServerLogin and an open connection. accept() is called for each argument position while
 * the command line is read and stores the user, role and character set. login() later builds the
 * ServerLogin and takes a password from ISC_PASSWORD or the terminal only for a server address.
 * open() applies that login, attaches, and rewords a failed server attachment. Both login() and
 * open() hold an ExitScope, so an interruption while waiting ends the process at once.
 */
#include "cli/ConnectOptions.h"

#include "cli/Interruption.h"
#include "cli/TerminalPassword.h"
#include "database/ConnectError.h"
#include "database/Connection.h"
#include "database/DatabaseAddress.h"
#include "database/DatabaseError.h"
#include "database/ServerLogin.h"

namespace {
// "--name value" or "--name=value"; nullopt when args[i] is another option.
std::optional<QString> optionValue(const QString &name, const QStringList &args, int &i)
{
    // i moves only in the separate form. For args ["--user","bob"] and i=0 this returns "bob" and
    // leaves i=1. "--user=bob" returns "bob" with i unchanged. "--username" neither starts with
    // "--user=" nor equals "--user", so it gives nullopt.
    const QString &arg = args.at(i);
    if (arg.startsWith(name + QLatin1Char('=')))
        return arg.mid(name.size() + 1);
    if (arg != name)
        return std::nullopt;
    // The separate form as the last argument has no value; it throws rather than returning
    // nullopt, so the name is never taken for another option.
    if (i + 1 >= args.size())
        throw ConnectOptions::UsageError(QStringLiteral("Přepínač %1 potřebuje hodnotu.").arg(name));
    return args.at(++i);
}

QString serverPassword(const ServerLogin &login)
{
    // The variable wins whenever it is set, even to an empty text, and no prompt is shown then.
    if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        return qEnvironmentVariable("ISC_PASSWORD");
    // With no terminal on standard input (a pipe, a script) no prompt could be answered, so this
    // fails as a usage error before any attachment.
    if (!stdinIsTerminal())
        throw ConnectOptions::UsageError(
            QStringLiteral(
                "Chybí heslo k serveru %1: nastavte proměnnou prostředí ISC_PASSWORD, nebo spusťte "
                "příkaz v terminálu, který se na heslo zeptá.")
                .arg(login.address.serverName()));
    // The prompt names login.user and the server, so login() fills those fields before calling
    // here.
    const std::optional<QString> typed = readPasswordFromTerminal(
        QStringLiteral("Heslo uživatele %1 na serveru %2: ").arg(login.user, login.address.serverName()));
    if (!typed)
        throw ConnectOptions::UsageError(QStringLiteral("Heslo k serveru nebylo zadáno."));
    return *typed;
}
} // namespace

bool ConnectOptions::accept(const QStringList &args, int &i)
{
    const QString &arg = args.at(i);
    // All three spellings of the password option are refused before any other option is tried,
    // whatever value follows.
    if (arg == QLatin1String("-p") || arg == QLatin1String("--password") ||
        arg.startsWith(QLatin1String("--password=")))
        throw UsageError(
            QStringLiteral("Heslo se na příkazovém řádku nezadává (ostatní uživatelé počítače by je "
                           "viděli); použijte proměnnou prostředí ISC_PASSWORD, nebo je zadejte "
                           "na výzvu v terminálu."));
    if (const std::optional<QString> v = optionValue(QStringLiteral("--user"), args, i)) {
        // A value of only blanks trims to empty and is refused, so an explicit --user never falls
        // back silently to the settings' user in login().
        m_user = v->trimmed();
        if (m_user.isEmpty())
            throw UsageError(QStringLiteral("Přepínač --user potřebuje jméno uživatele."));
        return true;
    }
    if (const std::optional<QString> v = optionValue(QStringLiteral("--role"), args, i)) {
        // An empty role is accepted and stored as given.
        m_role = v->trimmed();
        return true;
    }
    if (const std::optional<QString> v = optionValue(QStringLiteral("--charset"), args, i)) {
        // Trimmed and upper-cased before the lookup and stored in that form; the error message
        // quotes the value as typed.
        const QString name = v->trimmed().toUpper();
        if (!ServerLogin::characterSets().contains(name))
            throw UsageError(QStringLiteral("Neznámá znaková sada %1; povolené jsou: %2.")
                                 .arg(*v, ServerLogin::characterSets().join(QStringLiteral(", "))));
        m_charSet = name;
        // Only this branch sets the flag; setCharSet() changes the set without marking it as
        // given.
        m_charSetGiven = true;
        return true;
    }
    // On false, i is untouched, so the caller can try its own options on the same argument.
    return false;
}

ServerLogin ConnectOptions::login(const QString &database, const Settings::Account &account) const
{
    // Nothing is written yet: Ctrl+C while asking for the password ends at once.
    const Interruption::ExitScope exitAtOnce;
    DatabaseAddress address;
    try {
        // A name that is no valid address is a fault of the command line, so it becomes a usage
        // error with exit code 2.
        address = DatabaseAddress::parse(database);
    } catch (const Error &e) {
        throw UsageError(e.message());
    }
    ServerLogin login;
    login.address = address;
    // --user replaces the account's user for a local file and a server alike.
    login.user = m_user.isEmpty() ? account.user : m_user;
    login.role = m_role;
    login.charSet = m_charSet;
    // A local file as before: the settings' account, through the embedded engine.
    login.password = address.isServer() ? serverPassword(login) : account.password;
    return login;
}

void ConnectOptions::open(Connection &connection, const QString &database,
                          const Settings::Account &account) const
{
    // Nothing is written yet: Ctrl+C while connecting or asking for the password ends at once.
    const Interruption::ExitScope exitAtOnce;
    const ServerLogin login = this->login(database, account);
    login.applyTo(connection);
    if (!login.address.isServer()) {
        // A local file skips the rewording below, and engine errors pass up unchanged.
        connection.setConnectTimeout(0);
        connection.open();
        return;
    }
    try {
        connection.open();
    } catch (const DatabaseError &e) {
        // Only failures that connectFailure classifies as other than Other are reworded; the
        // engine's code and SQL state are carried over.
        if (connectFailure(e) == ConnectFailure::Other)
            throw;
        // The code stays for the exit status; the Czech sentence is there already.
        throw DatabaseError(connectErrorMessage(e, login.address, login.timeout), e.code(), e.sqlState());
    }
}
