/*
 * Builds and fills test databases and turns their contents into comparable text for the admin
 * tests. createEveryFieldType runs each rich-schema statement and then fillEveryFieldType, which
 * leaves a fixed set of rows and one array value committed. allRows walks the tables of tables()
 * in order, so two databases filled the same way give equal texts. RecordingReport keeps a task's
 * lines under a mutex and can raise a stop flag from progress. runTool starts an external
 * command-line program with the SYSDBA account set in its environment.
 */
#include "AdminFixture.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

#include "database/Connection.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "support/ArrayValues.h"
#include "support/TestSupport.h"

#include "../metadata/MetadataFixture.h"

namespace AdminFixture {

void createEveryFieldType(Connection &connection)
{
    // The connection must already be configured for its target, because the database is created at
    // that location. It stays open for the caller afterwards.
    connection.createDatabase();
    connection.open();
    for (const QString &sql : MetadataFixture::richSchema()) {
        Query q(connection);
        q.setSql(sql);
        q.execSql();
        // Each statement is committed on its own, so every schema change is committed before the
        // next statement runs and before the inserts that follow.
        connection.transaction().commit();
    }
    fillEveryFieldType(connection);
}

ServiceLogin loginFor(const QString &path)
{
    Connection c;
    // The connection is only configured and never opened; ServiceLogin::of takes the login from
    // its settings.
    TestSupport::configure(c, path);
    return ServiceLogin::of(c);
}

QStringList tables()
{
    // allRows prints the tables in this order, so equal texts need equal order. Two names are
    // quoted identifiers in the inserts: one has mixed case and accents, the other is a reserved
    // word.
    return {QStringLiteral("ZEME"), QStringLiteral("ZBOZI"), QStringLiteral("Smíšená"),
            QStringLiteral("ORDER")};
}

void fillEveryFieldType(Connection &connection)
{
    // The rows cover edge values: the 64-bit minimum and maximum, the 16-bit minimum and maximum,
    // a doubled quote inside a literal, hex binary literals, fractional seconds, and NULLs from
    // omitted columns. Row 2 sets only ID, KOD_ZEME, NAZEV and MALE.
    const QStringList sql = {
        QStringLiteral(
            "INSERT INTO ZEME (KOD, NAZEV, POPIS) VALUES ('CZE', 'Česko', 'Země „uprostřed“ Evropy')"),
        QStringLiteral("INSERT INTO ZEME (KOD, NAZEV, POPIS) VALUES ('SVK', 'Slovensko', NULL)"),
        QStringLiteral(
            "INSERT INTO ZBOZI (ID, KOD_ZEME, NAZEV, CENA, DPH, MNOZSTVI, STAV, DATA, VELKE, MALE, R, DT, "
            "CAS, TS, B) VALUES (1, 'CZE', 'Rohlík ''tukový''', 12.50, 21.0, 5, x'41', x'00FF100D0A', "
            "9223372036854775807, -32768, 1.5, DATE '2024-03-05', TIME '14:07:09.8', "
            "TIMESTAMP '2024-03-05 14:07:09.8', TRUE)"),
        QStringLiteral("INSERT INTO ZBOZI (ID, KOD_ZEME, NAZEV, MALE) VALUES (2, 'CZE', 'prázdné', 0)"),
        QStringLiteral(
            "INSERT INTO ZBOZI (ID, KOD_ZEME, NAZEV, CENA, VELKE, MALE, R, DT, TS, B) VALUES (3, 'SVK', "
            "'Žluťoučký kůň', 0.01, -9223372036854775808, 32767, -2.5e-10, DATE '1858-11-17', "
            "TIMESTAMP '9999-12-31 23:59:59.9999', FALSE)"),
        QStringLiteral("INSERT INTO \"Smíšená\" (\"Id\", \"pozn.\", ZBOZI_ID) VALUES (1, 'ščř', 1)"),
        QStringLiteral("INSERT INTO \"ORDER\" (\"VALUE\", DALSI, JMENO) VALUES (5, 2, 'Ďábel')"),
    };
    for (const QString &s : sql) {
        Query q(connection);
        q.setSql(s);
        q.execSql();
    }
    // The inserts are committed once, and only then is the array column MATICE of row ID = 1
    // written separately. Its five 32-bit elements include 0, a negative value and 2147483647.
    connection.transaction().commit();
    TestSupport::writeArray(
        connection, QStringLiteral("ZBOZI"), QStringLiteral("MATICE"), QStringLiteral("ID = 1"),
        {TestSupport::int32Element(1), TestSupport::int32Element(-2), TestSupport::int32Element(3),
         TestSupport::int32Element(0), TestSupport::int32Element(2147483647)});
}

QStringList bigTable(int count)
{
    return {QStringLiteral(
                "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(12,2))"),
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                           "INSERT INTO T VALUES (:I, 'name ' || :I, :I * 1.5); I = I + 1; END END")
                .arg(count)};
}

QString allRows(Connection &connection)
{
    // The text has each table name on its own line, followed by one line per row with the values
    // joined by " | ". A row holding a, b and c becomes "a | b | c".
    QString text;
    for (const QString &table : tables()) {
        text += table + QLatin1Char('\n');
        for (const QStringList &row : TestSupport::tableRows(connection, table))
            text += row.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    }
    return text;
}

void RecordingReport::line(const QString &text)
{
    // m_lines is shared with lines(), which takes the same mutex, so a reader never sees the list
    // while it is being appended to.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines << text;
}

void RecordingReport::progress(qint64 done, qint64 total, const QString &what)
{
    // progressCalls and stop are atomics, so no lock is taken here. stopWhen may be empty. Once
    // stop is set it is never cleared here.
    ++progressCalls;
    if (stopWhen && stopWhen(done, total, what))
        stop = true;
}

QStringList RecordingReport::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

ToolResult runTool(const QString &program, const QStringList &args, const QString &password)
{
    // The process starts from the current environment, with ISC_USER set to SYSDBA. Without a
    // password, any inherited ISC_PASSWORD is removed, so it cannot leak into the run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
    else
        env.remove(QStringLiteral("ISC_PASSWORD"));
    // When the program is not on PATH, the path falls back to /usr/bin, and runProgram gets that
    // path whether or not the file exists.
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        path = QStringLiteral("/usr/bin/") + program;
    return TestSupport::runProgram(path, args, env);
}

} // namespace AdminFixture
