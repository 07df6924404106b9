#pragma once

#include <QString>
#include <optional>

#include "database/TransactionSettings.h"

// The transaction settings the user chose for each database, in section "Transakce" of the
// settings file, newest first, as many as the history holds. A database without an entry runs
// with the defaults.
class TransactionSettingsStore
{
public:
    explicit TransactionSettingsStore(const QString &iniPath);

    // Throws FileError for an unreadable file.
    std::optional<TransactionSettings> find(const QString &database) const;
    // Puts the database's settings first, replacing older ones. Throws FileError.
    void remember(const QString &database, const TransactionSettings &settings);
    // Back to the defaults. Throws FileError.
    void forget(const QString &database);

    // "SNAPSHOT|1|WAIT|10": isolation, read-only, lock resolution and timeout; what the file holds.
    static QString toText(const TransactionSettings &settings);
    static std::optional<TransactionSettings> fromText(const QString &text);

private:
    void write(const QString &database, const std::optional<TransactionSettings> &settings);

    QString m_path;
};
