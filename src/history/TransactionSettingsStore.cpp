/*
 * Keeps per-database transaction settings in section "Transakce" under keys
 * "Databaze1".."Databaze<kHistorySize>", each holding "database|isolation|readonly|wait|timeout".
 * Every call rereads the file. find() scans what readAll returns, while remember() and forget()
 * share write(). write() drops any entry for the database, prepends the new one when given,
 * rewrites all slots in order and saves. toText and fromText handle the last four fields; readAll
 * splits those off from the right, so a database name may itself contain "|".
 */
#include "history/TransactionSettingsStore.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include "history/IniFile.h"
#include "history/Settings.h"

namespace {
const char kSection[] = "Transakce";
const QChar kSeparator = QLatin1Char('|');

using Isolation = TransactionSettings::Isolation;
// The single table that both toText and fromText search to turn an isolation into its word in the
// file and back.
const struct
{
    Isolation isolation;
    const char *name;
} kIsolations[] = {
    {Isolation::Snapshot, "SNAPSHOT"},
    {Isolation::ReadCommitted, "READ_COMMITTED"},
    {Isolation::ReadCommittedNoRecordVersion, "READ_COMMITTED_NO_REC"},
    {Isolation::TableStability, "TABLE_STABILITY"},
};

QByteArray keyName(int i)
{
    return "Databaze" + QByteArray::number(i + 1);
}

using Entry = QPair<QString, TransactionSettings>;

// "database|SNAPSHOT|0|NOWAIT|0"; the database may hold the separator, the rest cannot.
QList<Entry> readAll(const IniFile &ini)
{
    QList<Entry> entries;
    for (int i = 0; i < kHistorySize; ++i) {
        const std::optional<QString> v = ini.value(kSection, keyName(i).constData());
        if (!v)
            continue;
        QStringList parts = v->split(kSeparator);
        if (parts.size() < 5)
            continue;
        // Example: "C:\a|b.fdb|SNAPSHOT|0|NOWAIT|0" gives the tail "SNAPSHOT|0|NOWAIT|0" and the
        // database "C:\a|b.fdb".
        const QStringList tail = parts.mid(parts.size() - 4);
        parts = parts.mid(0, parts.size() - 4);
        const std::optional<TransactionSettings> s =
            TransactionSettingsStore::fromText(tail.join(kSeparator));
        const QString database = parts.join(kSeparator);
        // An entry whose tail does not parse, or whose database part is empty, is skipped. Because
        // write() rewrites only what readAll returns, such an entry leaves the file at the next
        // write.
        if (s && !database.isEmpty())
            entries.append({database, *s});
    }
    return entries;
}

bool sameDatabase(const QString &a, const QString &b)
{
    // As the history compares its entries.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

TransactionSettingsStore::TransactionSettingsStore(const QString &iniPath) : m_path(iniPath) {}

QString TransactionSettingsStore::toText(const TransactionSettings &s)
{
    QString isolation;
    for (const auto &i : kIsolations) {
        if (i.isolation == s.isolation)
            isolation = QString::fromLatin1(i.name);
    }
    return QStringList{isolation, s.readOnly ? QStringLiteral("1") : QStringLiteral("0"),
                       s.wait ? QStringLiteral("WAIT") : QStringLiteral("NOWAIT"),
                       QString::number(s.wait ? qMax(0, s.lockTimeout) : 0)}
        .join(kSeparator);
}

std::optional<TransactionSettings> TransactionSettingsStore::fromText(const QString &text)
{
    const QStringList parts = text.split(kSeparator);
    if (parts.size() != 4)
        return std::nullopt;
    TransactionSettings s;
    bool known = false;
    for (const auto &i : kIsolations) {
        // Names match regardless of letter case and surrounding spaces, so "snapshot " reads as
        // Snapshot.
        if (parts[0].trimmed().compare(QLatin1String(i.name), Qt::CaseInsensitive) == 0) {
            s.isolation = i.isolation;
            known = true;
        }
    }
    const QString wait = parts[2].trimmed().toUpper();
    bool number = false;
    const int timeout = parts[3].trimmed().toInt(&number);
    // Example: "SNAPSHOT|1|WAIT|-5" fails on the negative timeout. "SNAPSHOT|x|NOWAIT|7" reads as
    // not read-only with timeout 0, since any word other than "1" means false and NOWAIT discards
    // the number.
    if (!known || (wait != QLatin1String("WAIT") && wait != QLatin1String("NOWAIT")) || !number ||
        timeout < 0)
        return std::nullopt;
    s.readOnly = parts[1].trimmed() == QLatin1String("1");
    s.wait = wait == QLatin1String("WAIT");
    s.lockTimeout = s.wait ? timeout : 0;
    return s;
}

std::optional<TransactionSettings> TransactionSettingsStore::find(const QString &database) const
{
    for (const Entry &e : readAll(IniFile(m_path))) {
        if (sameDatabase(e.first, database))
            return e.second;
    }
    return std::nullopt;
}

void TransactionSettingsStore::remember(const QString &database, const TransactionSettings &settings)
{
    write(database, settings);
}

void TransactionSettingsStore::forget(const QString &database)
{
    write(database, std::nullopt);
}

void TransactionSettingsStore::write(const QString &database,
                                     const std::optional<TransactionSettings> &settings)
{
    IniFile ini(m_path);
    QList<Entry> entries = readAll(ini);
    // Every entry for the database is removed, whatever its letter case, so at most one remains
    // after a write.
    entries.removeIf([&](const Entry &e) { return sameDatabase(e.first, database); });
    if (settings)
        entries.prepend({database, *settings});
    // Example: with 3 entries, slots 1..3 are written, and slots 4..20 that exist in the file are
    // set to an empty value rather than removed. readAll skips those later, since they split into
    // fewer than five parts. With 21 entries, the oldest is not written.
    for (int i = 0; i < kHistorySize; ++i) {
        const QByteArray key = keyName(i);
        if (i < entries.size())
            ini.setValue(kSection, key.constData(),
                         entries.at(i).first + kSeparator + toText(entries.at(i).second));
        else if (ini.value(kSection, key.constData()))
            ini.setValue(kSection, key.constData(), QString());
    }
    ini.save();
}
