/*
 * Provides a shared check that one attachment can watch another through MonitorSnapshot, cancel
 * its running statement and end it. The caller's attach function opens two connections, monitor
 * and other. runLong runs a huge cross join on other in a background thread and records which of
 * three error codes its failure carries. waitForStatement polls snapshots until that statement
 * appears. The steps run in a fixed order: inspect the attachments, start the statement and find
 * it, cancel it and expect isc_cancelled within half a second, confirm other still works, then
 * start again and end the attachment, after which other must fail.
 */
#include "MonitorChecks.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <future>

#include "admin/MonitorSnapshot.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Transaction.h"

#include <ibase.h>

namespace MonitorChecks {

namespace {
// Counts rows of a cross join that would run for hours.
const char kLongStatement[] = "SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D";

struct Outcome
{
    // failed is set only when a DatabaseError was caught. codes lists which of isc_cancelled,
    // isc_att_shutdown and isc_shutdown the error carried.
    bool failed = false;
    long code = 0;
    QVector<long> codes;
    QString message;
};

Outcome runLong(Connection &c)
{
    Outcome o;
    try {
        Query q(c);
        q.setSql(QString::fromLatin1(kLongStatement));
        // open blocks until the statement ends or is stopped by the other connection.
        q.open();
    } catch (const DatabaseError &e) {
        o.failed = true;
        o.code = e.code();
        o.message = e.message();
        for (long code : {long(isc_cancelled), long(isc_att_shutdown), long(isc_shutdown)})
            if (e.hasCode(code))
                o.codes << code;
    }
    // The rollback runs in both outcomes, so no transaction stays open. The quiet form is used
    // because after the attachment has ended, a rollback has nothing to talk to.
    c.transaction().rollbackQuietly();
    return o;
}

// Waits for the other attachment's statement to show in the monitor; 0 when it did not within the time.
qint64 waitForStatement(Connection &monitor, qint64 attachmentId, int withinMs, qint64 &elapsed)
{
    QElapsedTimer t;
    t.start();
    // Snapshots are read every 50 ms until the time runs out. A statement matches only when its
    // attachment is right and its text contains a fragment found in kLongStatement.
    while (t.elapsed() < withinMs) {
        const MonitorSnapshot s = MonitorSnapshot::read(monitor);
        for (const MonitorSnapshot::Statement &st : s.statements)
            if (st.attachmentId == attachmentId && st.sql.contains(QLatin1String("RDB$FIELDS D"))) {
                elapsed = t.elapsed();
                return st.id;
            }
        QThread::msleep(50);
    }
    elapsed = t.elapsed();
    return 0;
}

qint64 ownId(Connection &c)
{
    Query q(c);
    // The transaction is committed right after reading, so this query leaves no transaction open
    // on the connection.
    q.setSql(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    q.open();
    const qint64 id = q.text(0, 0).toLongLong();
    q.close();
    c.transaction().commit();
    return id;
}
} // namespace

void longStatementIsSeenStoppedAndItsAttachmentEnded(const std::function<void(Connection &)> &attach)
{
    Connection monitor;
    Connection other;
    attach(monitor);
    attach(other);
    // otherId is how every later snapshot finds the other attachment.
    const qint64 otherId = ownId(other);

    {
        const MonitorSnapshot s = MonitorSnapshot::read(monitor);
        const MonitorSnapshot::Attachment *a = s.attachment(otherId);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->own);
        ASSERT_NE(s.attachment(s.ownAttachmentId), nullptr);
        EXPECT_TRUE(s.attachment(s.ownAttachmentId)->own);
        EXPECT_FALSE(a->user.isEmpty());
        EXPECT_TRUE(a->since.isValid());
    }

    // The background thread uses other by reference, while this thread keeps using only monitor.
    std::future<Outcome> running = std::async(std::launch::async, [&] { return runLong(other); });
    qint64 seenAfter = 0;
    const qint64 statementId = waitForStatement(monitor, otherId, 2000, seenAfter);
    ASSERT_NE(statementId, 0) << "the statement did not appear within two seconds";
    {
        const MonitorSnapshot s = MonitorSnapshot::read(monitor);
        bool inTransaction = false;
        for (const MonitorSnapshot::Transaction &t : s.transactions)
            inTransaction = inTransaction || t.attachmentId == otherId;
        EXPECT_TRUE(inTransaction);
        EXPECT_NE(s.oldestActiveTransaction(), 0);
        EXPECT_TRUE(s.text().contains(QLatin1String("RDB$FIELDS D")));
    }

    QElapsedTimer stopping;
    stopping.start();
    // The stop comes from the monitor connection. The future must be ready within 500 ms, and the
    // measured time is checked as well.
    MonitorSnapshot::cancelStatement(monitor, statementId);
    ASSERT_EQ(running.wait_for(std::chrono::milliseconds(500)), std::future_status::ready)
        << "the statement still runs half a second after Zastavit příkaz";
    const qint64 stoppedAfter = stopping.elapsed();
    const Outcome cancelled = running.get();
    EXPECT_TRUE(cancelled.failed);
    EXPECT_TRUE(cancelled.codes.contains(long(isc_cancelled))) << cancelled.message.toStdString();
    EXPECT_LT(stoppedAfter, 500);
    // The attachment stays usable.
    EXPECT_EQ(ownId(other), otherId);

    // Ending the monitor's own attachment must be refused with an Error.
    EXPECT_THROW(MonitorSnapshot::endAttachment(monitor, MonitorSnapshot::read(monitor).ownAttachmentId),
                 Error);

    running = std::async(std::launch::async, [&] { return runLong(other); });
    ASSERT_NE(waitForStatement(monitor, otherId, 2000, seenAfter), 0);
    MonitorSnapshot::endAttachment(monitor, otherId);
    // Ending an attachment gets up to five seconds, compared with half a second for a cancel.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const Outcome ended = running.get();
    EXPECT_TRUE(ended.failed);
    EXPECT_EQ(MonitorSnapshot::read(monitor).attachment(otherId), nullptr);
    // With its attachment ended, the other connection can no longer run any query.
    EXPECT_THROW(ownId(other), DatabaseError);
}

} // namespace MonitorChecks
