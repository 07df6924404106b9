/*
 * Shared helpers for database tests: pinned regional settings, the one account every test
 * connection uses, TempDatabase for a fresh database file, and readers that turn rows into texts
 * for comparison. tableRows and TempDatabase::exec commit after each step so other attachments see
 * the data. queryRows reads through an attachment of its own.
 */
#include "support/TestSupport.h"

#include "database/Query.h"
#include "database/Transaction.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace TestSupport {
RegionalSettings czech()
{
    RegionalSettings s;
    s.setDecimalSeparator(QLatin1Char(','));
    s.setThousandSeparator(QChar(0x00A0));
    s.setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    s.setLongTimeFormat(QStringLiteral("H:mm:ss"));
    return s;
}

RegionalSettings english()
{
    RegionalSettings s;
    s.setDecimalSeparator(QLatin1Char('.'));
    s.setThousandSeparator(QLatin1Char(','));
    s.setShortDateFormat(QStringLiteral("M/d/yyyy"));
    s.setLongTimeFormat(QStringLiteral("h:mm:ss AP"));
    return s;
}

void configure(Connection &connection, const QString &path)
{
    connection.setDatabaseName(path);
    connection.setUserName(QStringLiteral("SYSDBA"));
    connection.setPassword(QStringLiteral("tulipwand"));
    connection.setCharSet(QStringLiteral("UTF8"));
}

QList<QStringList> tableRows(Connection &connection, const QString &table)
{
    Query q(connection);
    // The table name is quoted, so mixed-case or reserved names work. Ordering by the first column
    // gives a stable row order to compare.
    q.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(quoteIdentifier(table)));
    q.open();
    const QList<QStringList> rows = rowTexts(q);
    q.close();
    // Commits so the read does not leave a transaction open on the caller's connection.
    connection.transaction().commit();
    return rows;
}

QList<QStringList> queryRows(const QString &path, const QString &sql)
{
    Connection other;
    configure(other, path);
    other.open();
    Query q(other);
    q.setSql(sql);
    q.open();
    // The rows are copied into texts before q and other go out of scope.
    return rowTexts(q);
}

QList<QStringList> rowTexts(const Dataset &rows)
{
    QList<QStringList> texts;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < rows.fieldCount(); ++c)
            row << (rows.isNull(r, c) ? QStringLiteral("<null>") : rows.text(r, c));
        texts << row;
    }
    return texts;
}

TempDatabase::TempDatabase(const QStringList &setupSql, const QString &fileName)
    : m_path(m_dir.filePath(fileName)), m_connection(std::make_unique<Connection>())
{
    configure(*m_connection, m_path);
    m_connection->createDatabase();
    m_connection->open();
    exec(setupSql);
}

TempDatabase::~TempDatabase()
{
    // The connection is released before m_dir removes the folder that holds the database file.
    m_connection.reset();
}

void TempDatabase::exec(const QStringList &sql)
{
    for (const QString &s : sql) {
        Query q(*m_connection);
        q.setSql(s);
        q.execSql();
        m_connection->transaction().commit();
    }
}

QStringList filesHolding(const QString &folder, const QString &text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Files that cannot be opened are skipped, and the text is matched as its UTF-8 bytes.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8()))
            found << f.fileName();
    }
    return found;
}

QByteArray readFile(const QString &path, const QByteArray &ifUnreadable)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : ifUnreadable;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    // Comparing with the size also fails a short write. ASSERT here returns from this helper only,
    // not from the calling test.
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

bool waitUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is checked before the time limit, so one that turns true on the last pass
        // still counts. Each pass runs events for up to 20 ms, then sleeps 5 ms.
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace TestSupport
