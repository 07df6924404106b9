#pragma once

#include <QString>
#include <optional>

#include "database/TransactionSettings.h"

class DatabaseError;

// The user's words for an error the engine raises when two transactions want the same record:
// which conflict it is (another transaction holds the record, waiting for it timed out, another
// transaction changed it since this one's snapshot, a deadlock) and the other transaction's
// number when the engine names it. settings: those the transaction started with, when known; the
// engine reports a conflict after waiting with the same codes as one without, so they tell which.
// Nothing for any other error.
std::optional<QString> lockConflictText(const DatabaseError &error,
                                        const std::optional<TransactionSettings> &settings = std::nullopt);
