#include "history/ServerLogins.h"

#include <QList>
#include <QStringList>

#include "database/Error.h"
#include "history/IniFile.h"
#include "history/Settings.h"

namespace {
const char kSection[] = "Servery";
const QChar kSeparator = QLatin1Char('|');

QByteArray keyName(int i)
{
    return "Server" + QByteArray::number(i + 1);
}

// "address|user|role|charset|0 or 1[|timeout]"; the address may hold the separator, the rest
// cannot. The timeout is left out when it is the usual one.
QString write(const ServerLogin &l)
{
    QStringList parts{l.address.toString(), l.user, l.role, l.charSet,
                      l.wireCompression ? QStringLiteral("1") : QStringLiteral("0")};
    // The usual limit is not written: such entries read the same in older versions.
    if (l.timeout > 0 && l.timeout != ServerLogin::kConnectTimeout)
        parts << QString::number(l.timeout);
    return parts.join(kSeparator);
}

std::optional<ServerLogin> read(const QString &text)
{
    QStringList parts = text.split(kSeparator);
    if (parts.size() < 5)
        return std::nullopt;
    ServerLogin l;
    // A character set is never "0" or "1": before a flag of compression stands a timeout.
    const QString beforeLast = parts.at(parts.size() - 2).trimmed();
    if (parts.size() >= 6 && (beforeLast == QLatin1String("0") || beforeLast == QLatin1String("1"))) {
        bool ok = false;
        const int seconds = parts.takeLast().trimmed().toInt(&ok);
        if (ok && seconds > 0)
            l.timeout = seconds;
    }
    l.wireCompression = parts.takeLast().trimmed() == QLatin1String("1");
    l.charSet = parts.takeLast().trimmed();
    l.role = parts.takeLast().trimmed();
    l.user = parts.takeLast().trimmed();
    try {
        l.address = DatabaseAddress::parse(parts.join(kSeparator));
    } catch (const Error &) {
        return std::nullopt;
    }
    if (!l.address.isServer())
        return std::nullopt;
    if (l.charSet.isEmpty())
        l.charSet = QStringLiteral("UTF8");
    return l;
}

QList<ServerLogin> readAll(const IniFile &ini)
{
    QList<ServerLogin> logins;
    for (int i = 0; i < kHistorySize; ++i) {
        if (const std::optional<QString> v = ini.value(kSection, keyName(i).constData())) {
            if (const std::optional<ServerLogin> l = read(*v))
                logins << *l;
        }
    }
    return logins;
}

bool sameDatabase(const DatabaseAddress &a, const DatabaseAddress &b)
{
    // As the history compares its entries.
    return a.toString().toLower() == b.toString().toLower();
}
} // namespace

ServerLogins::ServerLogins(const QString &iniPath) : m_path(iniPath) {}

QList<ServerLogin> ServerLogins::all() const
{
    return readAll(IniFile(m_path));
}

std::optional<ServerLogin> ServerLogins::find(const DatabaseAddress &address) const
{
    for (const ServerLogin &l : readAll(IniFile(m_path))) {
        if (sameDatabase(l.address, address))
            return l;
    }
    return std::nullopt;
}

void ServerLogins::remember(const ServerLogin &login)
{
    // A line break in any part would be read back as keys of its own.
    if (!IniFile::canHold(write(login)))
        return;
    IniFile ini(m_path);
    QList<ServerLogin> logins = readAll(ini);
    logins.removeIf([&](const ServerLogin &l) { return sameDatabase(l.address, login.address); });
    logins.prepend(login);
    for (int i = 0; i < kHistorySize; ++i) {
        const QByteArray key = keyName(i);
        if (i < logins.size())
            ini.setValue(kSection, key.constData(), write(logins.at(i)));
        else if (ini.value(kSection, key.constData()))
            ini.setValue(kSection, key.constData(), QString());
    }
    ini.save();
}
