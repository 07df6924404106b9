// Measured steps of the benchmark, one per run, each printing "key=value" pairs on one line.
//   fixture DIR               makes the fixture databases and files once
//   open DB SQL               Query::open as F9 does: time, memory added, bytes of the values
//   formats                   the export formats' names, one a line
//   export DB SQL FMT OUT     opens (not timed), then times one writer
//   import DB TABLE FILE      ImportovatSoubor (xml) into an empty table
//   structure DB              the structure text of every table
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/FieldText.h"
#include "database/Query.h"
#include "database/Struktura.h"
#include "database/Transaction.h"
#include "export/ExportFormats.h"
#include "export/ExportXML.h"
#include "import/ZapisImportu.h"
#include "ProcessMemory.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

using namespace ProcessMemory;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Only sets the parameters; the caller chooses createDatabase or open afterwards, so one helper
// serves both making a fixture and reading one.
void connect(Connection &c, const QString &path)
{
    c.setDatabaseName(path);
    c.setUserName(QStringLiteral("SYSDBA"));
    c.setPassword(QStringLiteral("masterkey"));
    c.setCharSet(QStringLiteral("UTF8"));
}

// Each statement gets a fresh Query that is destroyed after execSql; what it changes stays in the
// connection's transaction until commit is called.
void exec(Connection &c, const QString &sql)
{
    Query q(c);
    q.setSql(sql);
    q.execSql();
}

void commit(Connection &c)
{
    c.transaction().commit();
}

// The same warm-up as the bare fetch loop: the engine's page cache holds the table before timing.
void warmUp(Connection &c, const QString &sql)
{
    // Opening the query fetches the result, and the commit ends the warm-up's reading before the
    // timed step starts.
    Query q(c);
    q.setSql(sql);
    q.open();
    q.close();
    commit(c);
}

// %1 is the table name filled in by arg; BIG, IMP and impfull's IMP all share these columns, so
// the XML and script made from BIG fit IMP.
const char kBigTable[] = "CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, NAZEV VARCHAR(40), "
                         "CENA NUMERIC(18,2), DATUM DATE, HODNOTA DOUBLE PRECISION)";

// A table of BIG's columns holding the records first .. first + rows - 1.
void makeBig(const QString &path, int rows, const QString &table = QStringLiteral("BIG"), int first = 1)
{
    Connection c;
    connect(c, path);
    // createDatabase expects a file that does not exist yet; fixture calls this only after
    // checking that the file is missing.
    c.createDatabase();
    c.open();
    exec(c, QString::fromLatin1(kBigTable).arg(table));
    // The table is committed before the block inserts into it.
    commit(c);
    // Generated inside the engine: one statement instead of a million round trips.
    exec(c, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = %2; BEGIN WHILE (i < %3) DO BEGIN "
                           "INSERT INTO %1 VALUES (:i, 'Žluťoučký kůň ' || :i, :i * 1.25, "
                           "DATE '2000-01-01' + MOD(:i, 9000), CAST(:i AS DOUBLE PRECISION) / 7); "
                           "i = i + 1; END END")
                .arg(table)
                .arg(first)
                .arg(first + rows));
    // With first = 1 and rows = 10000, the block runs i from 1 while i < 10001, giving IDs 1 to
    // 10000; for impfull, first = 1000001 and rows = 4000000 give IDs 1000001 to 5000000.
    commit(c);
    c.close();
}

void makeWide(const QString &path)
{
    Connection c;
    connect(c, path);
    c.createDatabase();
    c.open();
    for (int t = 1; t <= 500; ++t) {
        // arg with width 3 and fill '0' names the tables W001 to W500.
        exec(c, QStringLiteral("CREATE TABLE W%1 (ID INTEGER NOT NULL PRIMARY KEY, "
                               "JMENO VARCHAR(30) DEFAULT 'nový' NOT NULL, POCET INTEGER DEFAULT 0, "
                               "CENA NUMERIC(12,3), DATUM DATE DEFAULT CURRENT_DATE, "
                               "HODNOTA DOUBLE PRECISION NOT NULL, KOD CHAR(10), "
                               "VELKE BIGINT DEFAULT 7 NOT NULL, CAS TIMESTAMP, MALE SMALLINT DEFAULT 1)")
                    .arg(t, 3, 10, QLatin1Char('0')));
        // The 500 tables are committed in batches of 50, at t = 50, 100, … 500.
        if (t % 50 == 0)
            commit(c);
    }
    commit(c);
    c.close();
}

// An empty target for the import, the XML the program reads, and the same records as an isql
// script of inserts in one transaction.
void makeImport(const QString &dir, const QString &source)
{
    const QString target = dir + QStringLiteral("/imp.fdb");
    {
        Connection c;
        connect(c, target);
        c.createDatabase();
        c.open();
        exec(c, QString::fromLatin1(kBigTable).arg(QStringLiteral("IMP")));
        commit(c);
        c.close();
    }
    Connection c;
    connect(c, source);
    c.open();
    Query q(c);
    // Ordered by ID, so the XML and the SQL script list the records in the same order.
    q.setSql(QStringLiteral("SELECT * FROM BIG ORDER BY ID"));
    q.open();
    UlozitXML(q, dir + QStringLiteral("/imp100k.xml"));

    // With AUTODDL OFF and a single COMMIT at the end, isql runs every insert in one transaction.
    std::string sql = "SET NAMES UTF8;\nSET AUTODDL OFF;\n";
    const ColumnTable &t = q.table();
    const std::string dot = ".";
    for (int r = 0; r < t.rowCount(); ++r) {
        sql += "INSERT INTO IMP (ID, NAZEV, CENA, DATUM, HODNOTA) VALUES (";
        // Values come straight from the column storage in the columns' order ID, NAZEV, CENA,
        // DATUM, HODNOTA; the decimal separator is always a dot, whatever the settings.
        FieldText::appendInt(sql, t.column(0).intAt(r));
        sql += ", '";
        // The name goes between quotes as its raw bytes; the generated names contain no
        // apostrophe.
        sql += t.column(1).bytesAt(r);
        sql += "', ";
        // CENA is read as an integer and written with scale 2: for ID 1 the value 1.25 is held as
        // 125 and written as "1.25".
        FieldText::appendDecimal(sql, t.column(2).intAt(r), 2, dot);
        sql += ", '";
        FieldText::appendSqlDate(sql, std::int32_t(t.column(3).intAt(r)));
        sql += "', ";
        FieldText::appendFloat(sql, t.column(4).doubleAt(r), dot);
        sql += ");\n";
    }
    sql += "COMMIT;\n";
    QFile f(dir + QStringLiteral("/imp100k.sql"));
    // A DatabaseError reaches main, which prints it and returns 1.
    if (!f.open(QIODevice::WriteOnly))
        throw DatabaseError(QStringLiteral("cannot write ") + f.fileName());
    f.write(sql.data(), qint64(sql.size()));
}

int fixture(const QString &dir)
{
    // mkpath also makes missing parent folders and succeeds when the folder exists.
    QDir().mkpath(dir);
    const struct
    {
        const char *name;
        int rows;
    } bigs[] = {{"big10k.fdb", 10000}, {"big100k.fdb", 100000}, {"big1m.fdb", 1000000}};
    for (const auto &b : bigs) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(b.name);
        // Existing files are kept, so a second run makes only what is missing.
        if (!QFile::exists(path)) {
            const auto t0 = Clock::now();
            makeBig(path, b.rows);
            std::printf("made %s in %.1f s\n", b.name, since(t0));
        }
    }
    if (!QFile::exists(dir + QStringLiteral("/wide.fdb")))
        makeWide(dir + QStringLiteral("/wide.fdb"));
    // The SQL script marks the import files as made; makeImport reads big100k.fdb, which the loop
    // above has made by then.
    if (!QFile::exists(dir + QStringLiteral("/imp100k.sql")))
        makeImport(dir, dir + QStringLiteral("/big100k.fdb"));
    // The import's target holding 4 M records already, after the IDs the import brings; the window
    // reads it as its 4 M-row result.
    if (!QFile::exists(dir + QStringLiteral("/impfull.fdb"))) {
        const auto t0 = Clock::now();
        // The 100 000 imported records bring IDs 1 to 100000, all below 1000001.
        makeBig(dir + QStringLiteral("/impfull.fdb"), 4000000, QStringLiteral("IMP"), 1000001);
        std::printf("made impfull.fdb in %.1f s\n", since(t0));
    }
    return 0;
}

int open(const QString &db, const QString &sql, const QString &warm)
{
    Connection c;
    connect(c, db);
    c.open();
    warmUp(c, warm);
    Query q(c);
    // Resident size is read after the warm-up and the peak is reset, so added and peakadded count
    // only the timed open.
    const long long before = statusBytes("VmRSS");
    resetPeak();
    const auto t0 = Clock::now();
    q.setSql(sql);
    q.open();
    const double time = since(t0);
    const long long after = statusBytes("VmRSS");
    // used is what the table reports for itself, and values the bytes of its values alone, for
    // comparing the two.
    const long long peak = statusBytes("VmHWM");
    std::printf("time=%.6f rows=%d added=%lld peakadded=%lld used=%zu values=%lld peak=%lld\n", time,
                q.recordCount(), after - before, peak - before, q.table().memoryUsed(), valueBytes(q.table()),
                peak);
    return 0;
}

int exportTo(const QString &db, const QString &sql, const QString &format, const QString &out)
{
    Connection c;
    connect(c, db);
    c.open();
    Query q(c);
    q.setSql(sql);
    // The open is outside the timing; an unknown format is refused only after it.
    q.open();
    const ExportFormat *f = findExportFormat(format);
    if (!f)
        throw DatabaseError(QStringLiteral("unknown format ") + format);
    ExportOptions options;
    options.delimiter = QLatin1Char(';');
    options.title = QStringLiteral("BIG");
    const auto t0 = Clock::now();
    f->save(q, out, options);
    const double time = since(t0);
    // peak is the process's highest resident size since it began, including the untimed open.
    std::printf("time=%.6f rows=%d peak=%lld\n", time, q.recordCount(), statusBytes("VmHWM"));
    return 0;
}

int import(const QString &db, const QString &table, const QString &file)
{
    Connection c;
    connect(c, db);
    c.open();
    const auto t0 = Clock::now();
    // Only the import is timed; the count that follows reads what actually arrived in the table.
    ImportovatSoubor(c, table, file, QStringLiteral("xml"));
    const double time = since(t0);
    Query q(c);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    q.open();
    std::printf("time=%.6f rows=%lld peak=%lld\n", time, (long long)q.value(0, 0).i, statusBytes("VmHWM"));
    return 0;
}

int structure(const QString &db)
{
    // The timing starts before connecting, so connection and table listing are included.
    const auto t0 = Clock::now();
    Connection c;
    connect(c, db);
    c.open();
    const QStringList tables = tableNames(c);
    long long chars = 0;
    for (const QString &t : tables)
        chars += StrukturaTabulky(c, t).size();
    const double time = since(t0);
    std::printf("time=%.6f rows=%d chars=%lld peak=%lld\n", time, int(tables.size()), chars,
                statusBytes("VmHWM"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's name; a command is taken only with its exact number of arguments,
    // and anything else falls through to the usage line and exit code 2.
    const QStringList a = app.arguments().mid(1);
    try {
        if (a.size() == 2 && a[0] == QLatin1String("fixture"))
            return fixture(a[1]);
        if (a.size() == 4 && a[0] == QLatin1String("open"))
            return open(a[1], a[2], a[3]);
        if (a.size() == 1 && a[0] == QLatin1String("formats")) {
            for (const QString &name : exportFormatNames())
                std::printf("%s\n", qPrintable(name));
            return 0;
        }
        if (a.size() == 5 && a[0] == QLatin1String("export"))
            return exportTo(a[1], a[2], a[3], a[4]);
        if (a.size() == 4 && a[0] == QLatin1String("import"))
            return import(a[1], a[2], a[3]);
        if (a.size() == 2 && a[0] == QLatin1String("structure"))
            return structure(a[1]);
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: velurion_bench fixture DIR | open DB SQL WARMUP-SQL | formats | export DB SQL FMT OUT | "
        "import DB TABLE FILE | structure DB\n");
    return 2;
}
