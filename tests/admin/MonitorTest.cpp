/*
 * Runs the shared monitor check on the embedded engine, each attachment configured for one
 * temporary database and then opened.
 */
#include <gtest/gtest.h>

#include "MonitorChecks.h"
#include "database/Connection.h"
#include "support/TestSupport.h"

TEST(Monitor, LongStatementIsSeenStoppedAndItsAttachmentEnded)
{
    TestSupport::TempDatabase db;
    MonitorChecks::longStatementIsSeenStoppedAndItsAttachmentEnded([&](Connection &c) {
        TestSupport::configure(c, db.path());
        c.open();
    });
}
