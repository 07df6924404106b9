/*
 * Copies a server login's fields onto a Connection, filling in defaults on the way, and lists the
 * connection character sets a login may choose from. applyTo is the one step that turns the
 * struct's fields into connection settings.
 */
#include "database/ServerLogin.h"

#include "database/Connection.h"

void ServerLogin::applyTo(Connection &connection) const
{
    connection.setDatabaseName(address.toString());
    connection.setUserName(user);
    connection.setPassword(password);
    connection.setRole(role);
    // An empty charSet falls back to UTF8, the same value the struct starts with, so a cleared
    // field still attaches with a character set.
    connection.setCharSet(charSet.isEmpty() ? QStringLiteral("UTF8") : charSet);
    connection.setWireCompression(wireCompression);
    // Zero or a negative timeout means the default: with timeout = -5 or 0 the connection gets
    // kConnectTimeout, 10 seconds.
    connection.setConnectTimeout(timeout > 0 ? timeout : kConnectTimeout);
}

QStringList ServerLogin::characterSets()
{
    // A new list is built on each call, UTF8 first as the header promises and the rest in the
    // order written here.
    return {
        QStringLiteral("UTF8"),      QStringLiteral("NONE"),        QStringLiteral("OCTETS"),
        QStringLiteral("ASCII"),     QStringLiteral("UNICODE_FSS"), QStringLiteral("WIN1250"),
        QStringLiteral("WIN1251"),   QStringLiteral("WIN1252"),     QStringLiteral("WIN1253"),
        QStringLiteral("WIN1254"),   QStringLiteral("WIN1255"),     QStringLiteral("WIN1256"),
        QStringLiteral("WIN1257"),   QStringLiteral("WIN1258"),     QStringLiteral("ISO8859_1"),
        QStringLiteral("ISO8859_2"), QStringLiteral("ISO8859_3"),   QStringLiteral("ISO8859_4"),
        QStringLiteral("ISO8859_5"), QStringLiteral("ISO8859_6"),   QStringLiteral("ISO8859_7"),
        QStringLiteral("ISO8859_8"), QStringLiteral("ISO8859_9"),   QStringLiteral("ISO8859_13"),
        QStringLiteral("DOS437"),    QStringLiteral("DOS737"),      QStringLiteral("DOS775"),
        QStringLiteral("DOS850"),    QStringLiteral("DOS852"),      QStringLiteral("DOS857"),
        QStringLiteral("DOS858"),    QStringLiteral("DOS860"),      QStringLiteral("DOS861"),
        QStringLiteral("DOS862"),    QStringLiteral("DOS863"),      QStringLiteral("DOS864"),
        QStringLiteral("DOS865"),    QStringLiteral("DOS866"),      QStringLiteral("DOS869"),
        QStringLiteral("KOI8R"),     QStringLiteral("KOI8U"),       QStringLiteral("CYRL"),
        QStringLiteral("TIS620"),    QStringLiteral("BIG_5"),       QStringLiteral("GB_2312"),
        QStringLiteral("GBK"),       QStringLiteral("GB18030"),     QStringLiteral("KSC_5601"),
        QStringLiteral("SJIS_0208"), QStringLiteral("EUCJ_0208"),   QStringLiteral("CP943C"),
        QStringLiteral("NEXT"),
    };
}
