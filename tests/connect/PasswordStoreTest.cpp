/*
 * Tests PasswordStore against the system keyring on the session bus, covering a working keyring, a
 * missing one and one that stops answering. Each test builds its store with the same name and
 * nothing else, yet expects it to be available in one test and unavailable in others. So the
 * outcome depends on the environment each test runs in. Entries are keyed per server and user, and
 * filesHolding checks that no file on disk contains a stored password as plain text.
 */
#include "database/DatabaseAddress.h"
#include "connect/PasswordStore.h"
#include "support/QtPrinting.h"
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace {
// A host with a port and a database path, so the tests can show which parts reach the entry key
// and which do not.
const DatabaseAddress kServer = DatabaseAddress::parse(QStringLiteral("db.example.cz/3051:/srv/ucto.fdb"));

// "Pw-" followed by the first 16 hex digits of a random UUID, so each run searches for text that
// no earlier run could have left in a file.
QString uniquePassword()
{
    return QStringLiteral("Pw-") + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

// An empty list means no file holds the text verbatim.
QStringList filesHolding(const QString &text)
{
    return TestSupport::SessionBus::current()->filesHolding(text);
}
} // namespace

TEST(KeychainAvailable, StoresReadsAndRemovesPerServerAndUser)
{
    PasswordStore store(QStringLiteral("Velurion test"));
    ASSERT_TRUE(store.isAvailable()) << store.unavailableReason().toStdString();
    EXPECT_TRUE(store.unavailableReason().isEmpty());

    const QString password = uniquePassword();
    // A read before any store yields no value, and lastError stays empty.
    EXPECT_FALSE(store.read(kServer, QStringLiteral("jana")).has_value());
    EXPECT_TRUE(store.lastError().isEmpty()) << "a missing entry is no error";
    ASSERT_TRUE(store.store(kServer, QStringLiteral("jana"), password)) << store.lastError().toStdString();

    // One entry per server and user: any database there, the user in any letter case.
    const DatabaseAddress otherDatabase = DatabaseAddress::parse(QStringLiteral("db.example.cz/3051:mzdy"));
    // This address differs only in its database path and the user differs only in case. It still
    // finds the entry, because the key keeps neither the path nor the user's case.
    EXPECT_EQ(store.read(otherDatabase, QStringLiteral("JANA")), std::optional<QString>(password));
    EXPECT_FALSE(store.read(kServer, QStringLiteral("petr")).has_value());
    // Dropping "/3051" changes the key, so the entry is not found.
    EXPECT_FALSE(store
                     .read(DatabaseAddress::parse(QStringLiteral("db.example.cz:/srv/ucto.fdb")),
                           QStringLiteral("jana"))
                     .has_value())
        << "another port is another server";
    // For example, user "jana" becomes "JANA", then comes "@", the host and "/3051". The path
    // "/srv/ucto.fdb" is left out.
    EXPECT_EQ(PasswordStore::key(kServer, QStringLiteral("jana")), QStringLiteral("JANA@db.example.cz/3051"));

    const QString changed = uniquePassword();
    // Storing again under the same key overwrites the value, so the read returns the new password.
    ASSERT_TRUE(store.store(kServer, QStringLiteral("jana"), changed));
    EXPECT_EQ(store.read(kServer, QStringLiteral("jana")), std::optional<QString>(changed));

    // The keyring keeps it encrypted: no file holds it as it is.
    EXPECT_EQ(filesHolding(password), QStringList());
    EXPECT_EQ(filesHolding(changed), QStringList());

    EXPECT_TRUE(store.remove(kServer, QStringLiteral("jana"))) << store.lastError().toStdString();
    EXPECT_FALSE(store.read(kServer, QStringLiteral("jana")).has_value());
    // Remove succeeds even when the entry is already gone.
    EXPECT_TRUE(store.remove(kServer, QStringLiteral("jana"))) << "removing a missing entry is no error";
}

TEST(KeychainMissing, IsUnavailableWithAReasonAndWritesNothing)
{
    PasswordStore store(QStringLiteral("Velurion test"));
    EXPECT_FALSE(store.isAvailable());
    const QString reason = store.unavailableReason();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Úložiště hesel systému"))) << reason.toStdString();

    const QString password = uniquePassword();
    EXPECT_FALSE(store.store(kServer, QStringLiteral("jana"), password));
    // A failed store or read sets lastError to the same text as unavailableReason.
    EXPECT_EQ(store.lastError(), reason);
    EXPECT_FALSE(store.read(kServer, QStringLiteral("jana")).has_value());
    EXPECT_EQ(store.lastError(), reason);
    EXPECT_FALSE(store.remove(kServer, QStringLiteral("jana")));
    // No plain-text file in place of the keychain.
    EXPECT_EQ(filesHolding(password), QStringList());
}

TEST(KeychainHung, GivesUpAfterTheProbeTime)
{
    PasswordStore store(QStringLiteral("Velurion test"));
    store.setTimeouts(1000, 1000);
    EXPECT_FALSE(store.isAvailable());
    // With both timeouts at 1000, the reason reports the wait as "1 s".
    EXPECT_EQ(store.unavailableReason(), QStringLiteral("Úložiště hesel systému neodpovědělo do 1 s."));
    EXPECT_FALSE(store.store(kServer, QStringLiteral("jana"), uniquePassword()));
}

TEST(KeychainMissing, FailuresSayWhyInCzechAboveTheKeychainsWords)
{
    // Each case pairs a keychain error code with the Czech clause that failureText must put after
    // the caller's prefix.
    const struct
    {
        int error;
        const char *reason;
    } cases[] = {
        {3, "přístup k němu uživatel odmítl"}, // AccessDeniedByUser
        {4, "přístup byl odepřen, úložiště je nejspíš zamčené"},
        {5, "v systému žádné není (například GNOME Keyring nebo KWallet)"},
        {6, "úložiště tuto operaci neumí"},
        {2, "záznam nelze odstranit"},
        {7, "úložiště ohlásilo chybu"},
    };
    for (const auto &c : cases) {
        // The keychain's text is trimmed and placed on its own line after the Czech sentence. Here
        // "  Keychain said no. " becomes "Keychain said no.".
        const QString text =
            PasswordStore::failureText(QStringLiteral("Heslo nelze uložit do úložiště hesel"), c.error,
                                       QStringLiteral("  Keychain said no. "));
        // The expected text is the prefix, ": ", the clause and a period. When the keychain gives
        // an empty text, nothing follows the period, not even the newline.
        EXPECT_EQ(text, QStringLiteral("Heslo nelze uložit do úložiště hesel: ") +
                            QString::fromUtf8(c.reason) + QStringLiteral(".\nKeychain said no."));
    }
    // Without words of the keychain's own, the Czech line alone.
    EXPECT_EQ(
        PasswordStore::failureText(QStringLiteral("Heslo nelze přečíst z úložiště hesel"), 7, QString()),
        QStringLiteral("Heslo nelze přečíst z úložiště hesel: úložiště ohlásilo chybu."));
    // The keychain that is missing here says so in Czech first.
    PasswordStore store(QStringLiteral("Velurion test"));
    EXPECT_FALSE(store.isAvailable());
    // The first line of the reason is the Czech sentence and ends with its period. Any words from
    // the keychain come after the newline.
    EXPECT_TRUE(store.unavailableReason().section(QLatin1Char('\n'), 0, 0).endsWith(QLatin1Char('.')))
        << store.unavailableReason().toStdString();
}
