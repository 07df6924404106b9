/*
 * Sorts a failed attachment's engine error code into a category the user can act on, then phrases
 * that category as one Czech sentence about the address. connectErrorMessage chains the two and
 * appends the engine's own message on a new line.
 */
#include "database/ConnectError.h"

#include <firebird/Interface.h>

#include "database/DatabaseAddress.h"
#include "database/DatabaseError.h"

ConnectFailure connectFailure(const DatabaseError &error)
{
    // Any code not listed here falls to Other, which gets only the generic sentence below.
    switch (error.code()) {
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_lookup_err:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_connect_reject: // the handshake got no answer in time, or not a Firebird server
        return ConnectFailure::Unreachable;
    case isc_login:
        return ConnectFailure::LoginRefused;
    case isc_io_error:
        return ConnectFailure::DatabaseNotFound;
    case isc_wirecrypt_incompatible:
    case isc_miss_wirecrypt:
    case isc_wirecrypt_key:
    case isc_wirecrypt_plugin:
        return ConnectFailure::WireCryptRequired;
    default:
        return ConnectFailure::Other;
    }
}

QString connectFailureText(ConnectFailure failure, const DatabaseAddress &address, int timeout)
{
    const QString server = address.serverName();
    // A server address names the server in the login and not-found texts; a local database reads
    // as "on this computer".
    const QString where =
        address.isServer() ? QStringLiteral("na serveru %1").arg(server) : QStringLiteral("v tomto počítači");
    switch (failure) {
    case ConnectFailure::Unreachable:
        // The timeout is shown as given, in seconds: a timeout of 10 reads "do 10 s".
        return QStringLiteral(
                   "Server %1 není dostupný: nebyl nalezen, nepřijímá spojení nebo neodpověděl do %2 s.")
            .arg(server)
            .arg(timeout);
    case ConnectFailure::LoginRefused:
        return QStringLiteral("Přihlášení %1 bylo odmítnuto: neznámý uživatel nebo chybné heslo.").arg(where);
    case ConnectFailure::DatabaseNotFound:
        return QStringLiteral("Databáze „%1“ %2 nebyla nalezena nebo ji nelze otevřít.")
            .arg(address.path(), where);
    case ConnectFailure::WireCryptRequired:
        return QStringLiteral("Server %1 vyžaduje šifrovaný přenos, který klient nenabízí "
                              "(nastavení WireCrypt klienta).")
            .arg(server);
    case ConnectFailure::Other:
        break;
    }
    // Other reaches here through its break.
    return QStringLiteral("Chyba připojení k databázi.");
}

QString connectErrorMessage(const DatabaseError &error, const DatabaseAddress &address, int timeout)
{
    // For isc_login this gives the refusal sentence, a newline, then the engine's text.
    return connectFailureText(connectFailure(error), address, timeout) + QLatin1Char('\n') + error.message();
}
