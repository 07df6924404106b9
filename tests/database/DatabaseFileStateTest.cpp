// Whether anyone holds a database file, and what the user reads when another process has it.
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/DatabaseFileState.h"
#include "support/HoldingProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using TestSupport::TempDatabase;

namespace {
// Turns a state into text so that a failed comparison prints a readable name. The trailing return
// covers values outside the enum.
const char *stateName(DatabaseFileState s)
{
    switch (s) {
    case DatabaseFileState::Free:
        return "Free";
    case DatabaseFileState::NotDatabase:
        return "NotDatabase";
    case DatabaseFileState::InUse:
        return "InUse";
    }
    return "?";
}

using TestSupport::writeFile;
} // namespace

TEST(DatabaseFileState, KnowsWhoHoldsTheFile)
{
    // A long, repeatable run of varied bytes, set against the short text case, must still not pass
    // as a database.
    QByteArray garbage;
    for (int i = 0; i < 100000; ++i)
        garbage += char((i * 7919 + 13) % 256);
    const struct
    {
        const char *name;
        int holder;         // 0 nobody, 1 another process, 2 another attachment of this process
        QByteArray content; // empty: a real database
        DatabaseFileState expected;
    } cases[] = {
        {"free database", 0, {}, DatabaseFileState::Free},
        {"held by another process", 1, {}, DatabaseFileState::InUse},
        {"held by an attachment here", 2, {}, DatabaseFileState::InUse},
        {"short text file", 0, "not a database", DatabaseFileState::NotDatabase},
        {"garbage", 0, garbage, DatabaseFileState::NotDatabase},
    };
    for (const auto &c : cases) {
        TempDatabase db;
        // The temporary database's own attachment is closed first, so only the holder chosen by
        // the case keeps the file open.
        db.connection().close();
        // Writing content over the real database file turns it into a file that is not a database.
        if (!c.content.isEmpty())
            writeFile(db.path(), c.content);
        std::unique_ptr<HoldingProcess> other;
        if (c.holder == 1) {
            other = std::make_unique<HoldingProcess>(db.path());
            ASSERT_TRUE(other->isHolding()) << other->error().toStdString();
        } else if (c.holder == 2) {
            // Reopening this process's own connection gives the second kind of holder.
            db.connection().open();
        }
        // The state is read with fixed credentials and compared by name, so a mismatch reports
        // both states readably.
        EXPECT_STREQ(stateName(databaseFileState(db.path(), QStringLiteral("SYSDBA"), QStringLiteral("x"))),
                     stateName(c.expected))
            << c.name;
        // Probing the file must not disturb the holder: the other process still answers a query
        // afterwards.
        if (other) {
            EXPECT_TRUE(other->query("select 'STILL' || 'THERE' from rdb$database;").contains("STILLTHERE"))
                << c.name << ": the other process goes on";
        }
    }
}

// The engine's "incompatible with current" says nothing the user can act on: a Czech hint follows.
TEST(DatabaseFileState, FileInUseByAnotherProcessGetsACzechHint)
{
    TempDatabase db;
    db.connection().close();
    // The other process is asked to hold the file before this process tries to attach.
    HoldingProcess other(db.path());
    ASSERT_TRUE(other.isHolding()) << other.error().toStdString();
    try {
        // This open must throw. The Czech hint is appended after the engine's message rather than
        // replacing it.
        db.connection().open();
        FAIL() << "attached to a file another process holds";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("incompatible with current"))) << e.what();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("Soubor databáze má otevřený jiný program (jiné okno "
                                                        "Velurionu, isql, server Firebird). Zavřete jej "
                                                        "a zkuste to znovu.")))
            << e.what();
    }
}
