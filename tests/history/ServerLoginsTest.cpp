/*
 * Tests ServerLogins, which keeps the last login per server database in the same settings file as
 * the history. Each login is one "ServerN=address|user|role|charset|compression[|timeout]" line,
 * numbered newest first, with the password never written. The tests check that a lookup by
 * DatabaseAddress finds the latest login, that the list is capped and that writing logins leaves
 * the history section intact. They also check that fields with line breaks are refused and that an
 * address containing "|" is read back whole.
 */
#include "history/Historie.h"
#include "history/ServerLogins.h"
#include "support/QtPrinting.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Builds a login from a parsed address; the password defaults to empty.
ServerLogin login(const QString &address, const QString &user, const QString &password = QString())
{
    ServerLogin l;
    l.address = DatabaseAddress::parse(address);
    l.user = user;
    l.password = password;
    return l;
}
} // namespace

TEST(ServerLogins, RemembersTheLastLoginPerDatabaseWithoutThePassword)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("brizolan.ini"));
    QStringList historie(kPosledniIndexHistorie + 1, kVolnaPolozka);
    ServerLogin ucto = login(QStringLiteral("db.example.cz/3051:/srv/ucto|2024.fdb"), QStringLiteral("JANA"),
                             QStringLiteral("Heslo-Nikdy-V-Souboru"));
    ucto.role = QStringLiteral("UCETNI");
    ucto.charSet = QStringLiteral("WIN1250");
    ucto.wireCompression = true;

    // The history holds the address as "host/port:path", beside files.
    ASSERT_TRUE(PridatDoHistorie(QStringLiteral("/data/mistni.fdb"), historie, kPosledniIndexHistorie));
    // The server address goes into the history in its toString() form, beside a plain file path;
    // newest is first, as the later read shows.
    ASSERT_TRUE(PridatDoHistorie(ucto.address.toString(), historie, kPosledniIndexHistorie));
    UlozitHistorii(ini, historie, kPosledniIndexHistorie);
    ServerLogins(ini).remember(ucto);
    // This login, remembered last, becomes Server1. It shows the defaults written for an address
    // without a port (3050), an empty role, charset UTF8 and compression 0.
    ServerLogins(ini).remember(login(QStringLiteral("[::1]:mzdy"), QStringLiteral("PETR")));

    QStringList nactena;
    NacistHistorii(ini, nactena, kPosledniIndexHistorie);
    EXPECT_EQ(nactena.mid(0, 2), (QStringList{QStringLiteral("db.example.cz/3051:/srv/ucto|2024.fdb"),
                                              QStringLiteral("/data/mistni.fdb")}));

    // The host is given in different letter case and still matches, while an address with another
    // port and path below finds nothing.
    const std::optional<ServerLogin> found = ServerLogins(ini).find(
        DatabaseAddress::parse(QStringLiteral("DB.example.cz/3051:/srv/ucto|2024.fdb")));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->address, ucto.address);
    EXPECT_EQ(found->user, QStringLiteral("JANA"));
    EXPECT_EQ(found->role, QStringLiteral("UCETNI"));
    EXPECT_EQ(found->charSet, QStringLiteral("WIN1250"));
    EXPECT_TRUE(found->wireCompression);
    EXPECT_TRUE(found->password.isEmpty());
    EXPECT_FALSE(
        ServerLogins(ini).find(DatabaseAddress::parse(QStringLiteral("db.example.cz:/srv/ucto.fdb"))));

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_FALSE(text.contains("Heslo-Nikdy-V-Souboru"));
    EXPECT_TRUE(text.contains("Server1=[::1]/3050:mzdy|PETR||UTF8|0\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Server2=db.example.cz/3051:/srv/ucto|2024.fdb|JANA|UCETNI|WIN1250|1\r\n"));
}

// kHistorySize + 3 logins drop the three oldest (srv0 to srv2). Remembering srv5 again updates its
// entry instead of adding one; otherwise srv3 would also have dropped out.
TEST(ServerLogins, KeepsAsManyAsTheHistoryNewestFirst)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("brizolan.ini"));
    ServerLogins logins(ini);
    for (int i = 0; i < kHistorySize + 3; ++i)
        logins.remember(login(QStringLiteral("srv%1:/db.fdb").arg(i), QStringLiteral("U%1").arg(i)));
    logins.remember(login(QStringLiteral("srv5:/db.fdb"), QStringLiteral("NOVY")));
    EXPECT_EQ(logins.find(DatabaseAddress::parse(QStringLiteral("srv5:/db.fdb")))->user,
              QStringLiteral("NOVY"));
    EXPECT_TRUE(logins.find(DatabaseAddress::parse(QStringLiteral("srv22:/db.fdb"))).has_value());
    EXPECT_FALSE(logins.find(DatabaseAddress::parse(QStringLiteral("srv0:/db.fdb"))).has_value())
        << "the oldest fell out";
    EXPECT_FALSE(logins.find(DatabaseAddress::parse(QStringLiteral("srv2:/db.fdb"))).has_value());
    EXPECT_TRUE(logins.find(DatabaseAddress::parse(QStringLiteral("srv3:/db.fdb"))).has_value());
}

// A login with a line break in its path, user or role is not kept: the settings file would read
// it back as keys of its own.
TEST(ServerLogins, KeepsNoLoginWithALineBreak)
{
    const struct
    {
        const char *name;
        QString path, user, role;
    } cases[] = {
        {"path", QStringLiteral("/srv/a.fdb\r\n[Pripojeni]\r\nUzivatel=EVIL"), QStringLiteral("JANA"), {}},
        {"user", QStringLiteral("/srv/a.fdb"), QStringLiteral("JANA\n[Pripojeni]\nUzivatel=EVIL"), {}},
        {"role", QStringLiteral("/srv/a.fdb"), QStringLiteral("JANA"), QStringLiteral("R\rUzivatel=EVIL")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("brizolan.ini"));
        // A valid login remembered first must survive the refused one.
        ServerLogins(ini).remember(login(QStringLiteral("db/3050:/srv/b.fdb"), QStringLiteral("PETR")));
        ServerLogin l = login(QStringLiteral("db/3050:") + c.path, c.user);
        l.role = c.role;
        ServerLogins(ini).remember(l);
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_FALSE(text.contains("EVIL")) << text.toStdString();
        // The account user stays at the default, so no injected "Uzivatel" key was read from the
        // file.
        EXPECT_EQ(Settings(dir.path()).account().user, QStringLiteral("SYSDBA"));
        EXPECT_TRUE(ServerLogins(ini).find(DatabaseAddress::parse(QStringLiteral("db/3050:/srv/b.fdb"))));
    }
}

TEST(ServerLogins, KeepsAnOwnTimeLimitAndListsEveryLoginNewestFirst)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("brizolan.ini"));
    ServerLogins logins(ini);
    // An address that holds the separator and ends like a flag must not be taken for a time limit.
    ServerLogin odd = login(QStringLiteral("srv:/data/a|1"), QStringLiteral("EVA"));
    odd.charSet = QStringLiteral("WIN1250");
    logins.remember(odd);
    ServerLogin slow = login(QStringLiteral("daleko.example.cz/3052:/db/sklad.fdb"), QStringLiteral("KAREL"));
    slow.timeout = 45;
    slow.wireCompression = true;
    logins.remember(slow);

    const QList<ServerLogin> all = logins.all();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0).address, slow.address);
    EXPECT_EQ(all.at(0).timeout, 45);
    EXPECT_TRUE(all.at(0).wireCompression);
    EXPECT_EQ(all.at(1).address, odd.address);
    EXPECT_EQ(all.at(1).user, QStringLiteral("EVA"));
    EXPECT_EQ(all.at(1).charSet, QStringLiteral("WIN1250"));
    // A login with no time limit of its own reads back with ServerLogin::kConnectTimeout.
    EXPECT_EQ(all.at(1).timeout, ServerLogin::kConnectTimeout);

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // A non-default time limit is written as a sixth field; Server2, at the default, ends after
    // the compression flag.
    EXPECT_TRUE(text.contains("Server1=daleko.example.cz/3052:/db/sklad.fdb|KAREL||UTF8|1|45\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Server2=srv/3050:/data/a|1|EVA||WIN1250|0\r\n")) << text.toStdString();
}
