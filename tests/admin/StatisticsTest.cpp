/*
 * Checks the program's reading of database statistics and its maintenance services against the
 * engine's own fbstat and gfix tools. Two helpers run fbstat here and parse its text on their own
 * into maps of names to values. The program's DatabaseHeader and TableStatistics are then compared
 * with those maps field by field. Other tests drive Maintenance through sweep, validation,
 * shutdown and a return online, check the text of the large-gap warning, and check the creation
 * date shown under each locale; that last test restores the global RegionalSettings when it ends.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>

#include "AdminFixture.h"
#include "admin/DatabaseStatistics.h"
#include "admin/Maintenance.h"
#include "admin/ServiceManager.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/RegionalSettings.h"
#include "database/Transaction.h"
#include "support/TestSupport.h"

using namespace AdminFixture;
using TestSupport::TempDatabase;

namespace {

// fbstat's own text read by this test, not by the program: "\tName\t\tvalue" and "Name: value".
QMap<QString, QString> fbstatHeader(const QString &path)
{
    // With -h, fbstat prints only the header page. A failing exit is recorded but parsing still
    // goes on, so later lookups then find empty values.
    const ToolResult r = runTool(QStringLiteral("fbstat"), {QStringLiteral("-h"), path});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    QMap<QString, QString> fields;
    for (const QString &line : r.output.split(QLatin1Char('\n'))) {
        // Only tab-indented lines are header fields, so the unindented title and file lines are
        // skipped.
        if (!line.startsWith(QLatin1Char('\t')))
            continue;
        // The separator is an optional colon followed by one or more tabs. For example, "\tPage
        // size\t\t8192" trims to "Page size\t\t8192" and splits into "Page size" and "8192".
        const QStringList parts = line.trimmed().split(QRegularExpression(QStringLiteral(":?\\t+")));
        // Lines that split into any other number of parts are dropped. A repeated name keeps its
        // last value, because QMap::insert replaces.
        if (parts.size() == 2)
            fields.insert(parts.at(0), parts.at(1));
    }
    return fields;
}

// The tables of fbstat -a -r, each a map of its "name: value" pairs, read here independently.
QMap<QString, QMap<QString, QString>> fbstatTables(const QString &path)
{
    // -a analyses every table and -r adds the record and version figures.
    const ToolResult r =
        runTool(QStringLiteral("fbstat"), {QStringLiteral("-a"), QStringLiteral("-r"), path});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    QMap<QString, QMap<QString, QString>> tables;
    QString table;
    bool inIndex = false;
    // A table heading starts at column one and ends with a number in parentheses; "VERZE (128)"
    // captures "VERZE".
    static const QRegularExpression head(QStringLiteral("^(\\S.*) \\(\\d+\\)$"));
    // A name of letters and spaces, a colon, a space and a number that may have a decimal point or
    // a trailing percent sign; one line may hold several pairs.
    static const QRegularExpression pair(QStringLiteral("([A-Za-z][A-Za-z ]*): ([0-9.]+%?)"));
    for (const QString &line : r.output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch h = head.match(line);
        if (h.hasMatch()) {
            table = h.captured(1);
            // A new heading starts a new table and leaves any index block.
            inIndex = false;
            continue;
        }
        // After an "Index " line, the rest of the table's lines are its indexes' figures and are
        // skipped until the next heading, so they never overwrite the table's own values.
        if (line.trimmed().startsWith(QLatin1String("Index ")))
            inIndex = true;
        // Lines before the first heading belong to no table.
        if (table.isEmpty() || inIndex)
            continue;
        auto it = pair.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // The name is trimmed because the pattern lets spaces come before the colon. A name
            // repeated within one table keeps its last value.
            tables[table].insert(m.captured(1).trimmed(), m.captured(2));
        }
    }
    return tables;
}

// Decimal text of a count, for comparing with the QString values parsed from fbstat.
QString number(qint64 n)
{
    return QString::number(n);
}

} // namespace

TEST(Statistics, HeaderFieldsAreThoseOfGstat)
{
    // A table with an insert and an update, so transactions have run before the header is read.
    TempDatabase db({QStringLiteral("CREATE TABLE A (X INTEGER)"), QStringLiteral("INSERT INTO A VALUES (1)"),
                     QStringLiteral("UPDATE A SET X = 2")});
    // The test's own attachment is closed before gfix rewrites the header.
    db.connection().close();
    // gfix sets the sweep interval to 7000 and page buffers to 3000. Both values are checked
    // below, the first again through effectiveSweepInterval.
    const ToolResult gfix =
        runTool(QStringLiteral("gfix"),
                {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-housekeeping"),
                 QStringLiteral("7000"), QStringLiteral("-buffers"), QStringLiteral("3000"), db.path()});
    ASSERT_EQ(gfix.exitCode, 0) << gfix.output.toStdString();
    const QMap<QString, QString> gstat = fbstatHeader(db.path());
    // Guards the parse itself: without this key, every comparison below would be made against an
    // empty string.
    ASSERT_TRUE(gstat.contains(QStringLiteral("Next transaction"))) << gstat.keys().join(',').toStdString();

    const DatabaseHeader h = DatabaseStatistics::readHeader(loginFor(db.path()));
    // Each pair holds fbstat's label and the program's value formatted as fbstat prints it.
    // Attributes are joined with ", ", and a missing sweep interval compares as an empty string.
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("Page size"), number(h.pageSize)},
        {QStringLiteral("ODS version"), h.odsVersion},
        {QStringLiteral("Oldest transaction"), number(h.oldestTransaction)},
        {QStringLiteral("Oldest active"), number(h.oldestActive)},
        {QStringLiteral("Oldest snapshot"), number(h.oldestSnapshot)},
        {QStringLiteral("Next transaction"), number(h.nextTransaction)},
        {QStringLiteral("Page buffers"), number(h.pageBuffers)},
        {QStringLiteral("Database dialect"), number(h.dialect)},
        {QStringLiteral("Creation date"), h.creationDate},
        {QStringLiteral("Attributes"), h.attributes.join(QStringLiteral(", "))},
        {QStringLiteral("Sweep interval"), h.sweepInterval ? number(*h.sweepInterval) : QString()},
        {QStringLiteral("Shadow count"), number(h.shadowCount)},
        {QStringLiteral("Implementation"), h.implementation},
    };
    // EXPECT rather than ASSERT, so every field that differs is reported, each under its label.
    for (const auto &field : expected)
        EXPECT_EQ(field.second.toStdString(), gstat.value(field.first).toStdString())
            << field.first.toStdString();
    EXPECT_TRUE(h.forcedWrites);
    EXPECT_FALSE(h.readOnly);
    EXPECT_EQ(h.shutdown, DatabaseHeader::Shutdown::None);
    // The interval that gfix set above.
    EXPECT_EQ(h.effectiveSweepInterval(), 7000);
    // The gap is next transaction minus oldest active, taken from the same header.
    EXPECT_EQ(h.activeGap(), h.nextTransaction - h.oldestActive);
}

TEST(Statistics, LargeGapBetweenOldestActiveAndNextIsWarnedOfInCzech)
{
    // A default header with only the two counters set, so the threshold can be tried on both
    // sides.
    DatabaseHeader h;
    h.oldestActive = 100;
    // One below kLargeActiveGap gives no warning at all.
    h.nextTransaction = 100 + DatabaseHeader::kLargeActiveGap - 1;
    EXPECT_TRUE(h.warning().isEmpty());
    // 5000 past the threshold. The text must carry the figure 25 000, with its digits grouped as
    // in Czech.
    h.nextTransaction = 100 + DatabaseHeader::kLargeActiveGap + 5000;
    const QString w = h.warning();
    EXPECT_TRUE(w.contains(QStringLiteral("nejstarší aktivní transakcí"))) << w.toStdString();
    // Digits grouped as in Czech, by a no-break space.
    EXPECT_TRUE(w.contains(QStringLiteral("25\u00A0000"))) << w.toStdString();
}

// Record versions left by updates that no one has collected yet, and a table without any.
TEST(Statistics, TableStatisticsAreThoseOfGstatWithRecordVersions)
{
    // VERZE gets 5000 rows and a primary key, while PRAZDNA stays empty. Comparing both covers a
    // table with versions and a table without any.
    TempDatabase db({QStringLiteral("CREATE TABLE VERZE (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(100))"),
                     QStringLiteral("CREATE TABLE PRAZDNA (ID INTEGER)"),
                     QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
                                    "INSERT INTO VERZE VALUES (:I, 'první ' || :I); I = I + 1; END END")});
    // An older transaction keeps the versions from being collected while the updates commit.
    Connection reader;
    TestSupport::configure(reader, db.path());
    reader.open();
    {
        // The open query gives reader a transaction that started before the updates. While it
        // stays open, the engine cannot collect the back versions those updates leave.
        Query q(reader);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM VERZE"));
        q.open();
    }
    // Rows with ID divisible by three are updated once. Those divisible by six match both
    // statements and are updated twice.
    db.exec({QStringLiteral("UPDATE VERZE SET T = 'druhá ' || ID WHERE MOD(ID, 3) = 0"),
             QStringLiteral("UPDATE VERZE SET T = 'třetí ' || ID WHERE MOD(ID, 6) = 0")});
    // Both attachments are closed before fbstat reads the file, and the versions are still in it.
    reader.close();
    db.connection().close();

    const QMap<QString, QMap<QString, QString>> gstat = fbstatTables(db.path());
    ASSERT_TRUE(gstat.contains(QStringLiteral("VERZE")));
    // Confirms the setup: a zero here would mean the versions were collected and the comparison
    // below would prove little.
    ASSERT_NE(gstat.value(QStringLiteral("VERZE")).value(QStringLiteral("total versions")),
              QStringLiteral("0"));

    RecordingReport report;
    // The program's own reading of the same file through the service login, with its progress
    // written into report.
    const QVector<TableStatistics> tables = DatabaseStatistics::readTables(loginFor(db.path()), report);
    // Both readings must list the same number of tables, and each of the program's tables must
    // have an entry from fbstat.
    ASSERT_EQ(tables.size(), gstat.size());
    for (const TableStatistics &t : tables) {
        SCOPED_TRACE(t.name.toStdString());
        const QMap<QString, QString> expected = gstat.value(t.name);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(number(t.records()), expected.value(QStringLiteral("total records")));
        EXPECT_EQ(number(t.versions()), expected.value(QStringLiteral("total versions")));
        EXPECT_EQ(number(t.maxVersions()), expected.value(QStringLiteral("max versions")));
        EXPECT_EQ(number(t.dataPages()), expected.value(QStringLiteral("Data pages")));
        // The program holds fill as a number, while fbstat prints it with a percent sign.
        EXPECT_EQ(number(t.averageFill()) + QLatin1Char('%'), expected.value(QStringLiteral("average fill")));
        // Lengths are compared at two decimals, the precision of the expected text.
        EXPECT_EQ(QString::number(t.averageRecordLength(), 'f', 2),
                  expected.value(QStringLiteral("Average record length")));
        EXPECT_EQ(QString::number(t.averageVersionLength(), 'f', 2),
                  expected.value(QStringLiteral("Average version length")));
        EXPECT_EQ(number(t.fragments()), expected.value(QStringLiteral("total fragments")));
    }
    const auto verze = std::find_if(tables.begin(), tables.end(), [](const TableStatistics &t) {
        return t.name == QLatin1String("VERZE");
    });
    ASSERT_NE(verze, tables.end());
    EXPECT_EQ(verze->records(), 5000);
    EXPECT_GT(verze->versions(), 0);
    // Only the primary key's index, and its node count equals the row count.
    ASSERT_EQ(verze->indexes.size(), 1);
    EXPECT_EQ(verze->indexes.first().values.value(QStringLiteral("nodes")), QStringLiteral("5000"));
}

TEST(Maintenance, SweepValidateShutdownAndOnline)
{
    // The insert and then the delete leave a deleted row behind for the sweep.
    TempDatabase db({QStringLiteral("CREATE TABLE A (X INTEGER NOT NULL PRIMARY KEY)"),
                     QStringLiteral("INSERT INTO A VALUES (1)"), QStringLiteral("DELETE FROM A")});
    const ServiceLogin login = loginFor(db.path());
    RecordingReport report;
    Maintenance::sweep(login, report);
    // The last line of the report confirms that the sweep finished.
    EXPECT_TRUE(report.lines().last().startsWith(QStringLiteral("Úklid (sweep) dokončen")))
        << report.lines().join('\n').toStdString();
    // validate returns zero on this database. Its report carries the engine's lines about each
    // relation.
    EXPECT_EQ(Maintenance::validate(login, report), 0) << report.lines().join('\n').toStdString();
    EXPECT_TRUE(report.lines().join('\n').contains(QStringLiteral("Relation")))
        << report.lines().join('\n').toStdString();

    // The attachment is closed before a full shutdown with no delay.
    db.connection().close();
    Maintenance::shutdown(login, Maintenance::ShutdownMode::Full, 0, report);
    EXPECT_EQ(DatabaseStatistics::readHeader(login).shutdown, DatabaseHeader::Shutdown::Full);
    // A full shutdown refuses even the administrator's attachment.
    EXPECT_THROW(db.connection().open(), DatabaseError);
    Maintenance::bringOnline(login, report);
    EXPECT_EQ(DatabaseStatistics::readHeader(login).shutdown, DatabaseHeader::Shutdown::None);
    // Reopened before the multi-user shutdown, so that the shutdown has an attachment to end.
    db.connection().open();
    Maintenance::shutdown(login, Maintenance::ShutdownMode::Multi, 0, report);
    EXPECT_EQ(DatabaseStatistics::readHeader(login).shutdown, DatabaseHeader::Shutdown::Multi);
    // Forcing ends every attachment, the administrator's too; in multi-user maintenance the
    // administrator may attach again.
    EXPECT_THROW(TestSupport::tableRows(db.connection(), QStringLiteral("A")), DatabaseError);
    // The ended attachment is closed and opened again, and multi-user maintenance lets it in.
    db.connection().close();
    db.connection().open();
    EXPECT_EQ(TestSupport::tableRows(db.connection(), QStringLiteral("A")).size(), 0);
    // Leaves the database online again at the end.
    Maintenance::bringOnline(login, report);
}

TEST(DatabaseHeaderText, CreationDateInTheUsersForm)
{
    // The regional settings are global. They are saved here and restored after the loop; since the
    // loop uses only EXPECT, the restore is always reached.
    const RegionalSettings before = RegionalSettings::current();
    // Each case gives a locale, the creation date as the engine wrote it, and the text the field
    // list should show. A shape the parser does not recognise passes through unchanged.
    const struct
    {
        const char *locale;
        const char *engine;
        const char *shown;
    } cases[] = {
        {"cs_CZ", "Dec 14, 2026 1:12:37", "14.12.2026 1:12:37"},
        {"C", "Dec 14, 2026 1:12:37", "2026-12-14 01:12:37"},
        {"cs_CZ", "14 prosince", "14 prosince"}, // a shape the engine never wrote stays as it came
    };
    for (const auto &c : cases) {
        RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(QString::fromLatin1(c.locale))));
        DatabaseHeader h;
        h.creationDate = QString::fromLatin1(c.engine);
        QString shown;
        // fields() gives the header's label and value pairs in Czech, and the creation date is
        // found by its label.
        for (const auto &field : h.fields())
            if (field.first == QStringLiteral("Datum vytvoření"))
                shown = field.second;
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.locale << " " << c.engine;
    }
    RegionalSettings::setCurrent(before);
}
