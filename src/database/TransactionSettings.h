#pragma once

#include <QByteArray>

// How a transaction starts: its isolation, whether it may write, and what it does when a record
// it needs is locked by another transaction.
struct TransactionSettings
{
    enum class Isolation {
        Snapshot,      // one picture of the database as it was when the transaction started (isql's)
        ReadCommitted, // each statement sees what others committed before it (record versions)
        ReadCommittedNoRecordVersion, // the same, but a record another transaction changed waits or fails
        TableStability, // a snapshot that also locks every table it reads (SNAPSHOT TABLE STABILITY)
    };

    Isolation isolation = Isolation::Snapshot;
    bool readOnly = false;
    // Wait for a lock to go (WAIT), or report the conflict at once (NO WAIT).
    bool wait = false;
    // With wait: seconds before a lock conflict is reported; 0 waits as long as it takes.
    int lockTimeout = 0;

    // The window's statements: a snapshot that never waits, so a conflict is reported at once.
    static TransactionSettings statements() { return {}; }
    // isql's own default transaction, which scripts run in: SNAPSHOT, READ WRITE, WAIT.
    static TransactionSettings isql() { return {Isolation::Snapshot, false, true, 0}; }

    // The engine's transaction parameter block.
    QByteArray parameterBlock() const;

    bool operator==(const TransactionSettings &o) const
    {
        return isolation == o.isolation && readOnly == o.readOnly && wait == o.wait &&
               (!wait || lockTimeout == o.lockTimeout);
    }
    bool operator!=(const TransactionSettings &o) const { return !(*this == o); }
};
