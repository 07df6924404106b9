#include "database/DatabaseAddress.h"

#include <QRegularExpression>

#include "database/Error.h"

namespace {
bool isHostName(const QString &host)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return name.match(host).hasMatch();
}

bool isIpv6(const QString &host)
{
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*(%[A-Za-z0-9._-]+)?$"));
    return v6.match(host).hasMatch();
}

bool isIpv4(const QString &host)
{
    static const QRegularExpression v4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    return v4.match(host).hasMatch();
}

int portNumber(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        throw Error(QStringLiteral("Neplatné číslo portu „%1“; povolené je 1 až 65535.").arg(text));
    return port;
}

// "host/port:path" whose port is no number the parse above took: the engine would still take it
// for a server (a port of its own reading, or a service name), so it is refused as a port out of
// range is. A text after "/" that is neither a number nor begins like one, behind a plain name,
// stays a local path ("data/sub:x.fdb").
void refuseUnreadablePort(const QString &text)
{
    static const QRegularExpression withPort(QStringLiteral("^(\\[[^\\]]*\\]|[A-Za-z0-9._-]+)/([^:]*):"));
    const QRegularExpressionMatch m = withPort.match(text);
    if (!m.hasMatch())
        return;
    QString host = m.captured(1);
    const bool bracketed = host.startsWith(QLatin1Char('['));
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    const QString port = m.captured(2);
    const bool numberLike = port.isEmpty() || port.at(0).isDigit() || port.at(0) == QLatin1Char('-') ||
                            port.at(0) == QLatin1Char('+');
    const bool plainlyHost = (bracketed && isIpv6(host)) || isIpv4(host) ||
                             host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    // The parse above took every port of digits alone: this one is none.
    if (numberLike || plainlyHost)
        throw Error(QStringLiteral("Neplatné číslo portu „%1“; povolené je 1 až 65535.").arg(port));
}
} // namespace

DatabaseAddress DatabaseAddress::localFile(const QString &path)
{
    DatabaseAddress a;
    a.m_path = path;
    return a;
}

DatabaseAddress DatabaseAddress::server(const QString &host, int port, const QString &path)
{
    QString name = host.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    if (name.isEmpty())
        throw Error(QStringLiteral("Chybí název nebo adresa serveru."));
    if (!isHostName(name) && !isIpv6(name))
        throw Error(QStringLiteral("„%1“ není název ani adresa serveru.").arg(host));
    if (path.trimmed().isEmpty())
        throw Error(QStringLiteral("Chybí cesta nebo alias databáze na serveru."));
    if (port != 0)
        portNumber(QString::number(port));
    DatabaseAddress a;
    a.m_host = name;
    a.m_port = port == 0 ? kDefaultPort : port;
    a.m_path = path.trimmed();
    return a;
}

DatabaseAddress DatabaseAddress::parse(const QString &text)
{
    // host, then an optional "/port", then ":" and the path; the path may hold colons of its own.
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]*)\\](?:/([0-9]+))?:(.*)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression named(QStringLiteral("^([A-Za-z0-9._-]+)(?:/([0-9]+))?:(.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch m = bracketed.match(text);
    if (m.hasMatch()) {
        if (!isIpv6(m.captured(1)))
            return localFile(text);
    } else {
        m = named.match(text);
        if (!m.hasMatch()) {
            refuseUnreadablePort(text);
            return localFile(text);
        }
        // A single letter without a port is a drive: "C:\data\x.fdb", "d:x.fdb".
        if (m.captured(1).size() == 1 && !m.hasCaptured(2))
            return localFile(text);
    }
    const int port = m.hasCaptured(2) ? portNumber(m.captured(2)) : 0;
    return server(m.captured(1), port, m.captured(3));
}

QString DatabaseAddress::serverName() const
{
    if (!isServer())
        return {};
    const QString host =
        m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    return host + QLatin1Char('/') + QString::number(m_port);
}

QString DatabaseAddress::toString() const
{
    return isServer() ? serverName() + QLatin1Char(':') + m_path : m_path;
}
