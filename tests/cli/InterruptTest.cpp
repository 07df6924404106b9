// Ctrl+C and SIGTERM sent to a real velurion-cli while the engine works: the process ends with
// exit code 130 within a second, leaves no file (nor a temporary one) and keeps no uncommitted work.
#include "cli/CommandLine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {
// Runs for minutes: a cross join of the catalogue.
const char kLongSelect[] =
    "select a.rdb$field_name, b.rdb$field_name from rdb$fields a, rdb$fields b, rdb$fields c";
const char kLongScript[] = "create table T (A integer);\n"
                           "commit;\n"
                           "insert into T values (1);\n"
                           "select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d;\n";

struct Case
{
    const char *name;
    int signal;
    QStringList args; // %DB% and %DIR% stand for the database and its folder
};

QStringList expand(const QStringList &args, const QString &db, const QString &dir)
{
    QStringList out;
    for (QString a : args)
        out << a.replace(QStringLiteral("%DB%"), db).replace(QStringLiteral("%DIR%"), dir);
    return out;
}
} // namespace

class Interrupt : public ::testing::TestWithParam<Case>
{
};

TEST_P(Interrupt, EndsWithinASecondWith130AndLeavesNothing)
{
    const Case &c = GetParam();
    TestSupport::TempDatabase db;
    db.connection().close();
    const QString dir = db.folder();
    QFile script(dir + QStringLiteral("/long.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(kLongScript);
    script.close();
    const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QProcess cli;
    cli.start(QStringLiteral(VELURION_CLI_PATH), expand(c.args, db.path(), dir));
    ASSERT_TRUE(cli.waitForStarted());
    // Well inside the long statement.
    QThread::msleep(1500);
    ASSERT_EQ(cli.state(), QProcess::Running) << cli.readAllStandardError().toStdString();
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(::kill(pid_t(cli.processId()), c.signal), 0);
    const bool ended = cli.waitForFinished(10000);
    const qint64 elapsed = timer.elapsed();
    ASSERT_TRUE(ended) << "still running 10 s after the signal";
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), kExitInterrupted) << err.toStdString();
    EXPECT_LE(elapsed, 1000);
    EXPECT_EQ(err.count(QStringLiteral("Přerušeno.")), 1) << err.toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

    // Work the engine had done but not committed is gone.
    db.connection().open();
    if (c.args.first() == QLatin1String("run")) {
        EXPECT_TRUE(TestSupport::tableRows(db.connection(), QStringLiteral("T")).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Interrupt,
    ::testing::Values(Case{"ExportCsvSigint",
                           SIGINT,
                           {"export", "%DB%", kLongSelect, "%DIR%/vysledek.csv", "--format", "csv"}},
                      Case{"ExportJsonSigterm",
                           SIGTERM,
                           {"export", "%DB%", kLongSelect, "%DIR%/vysledek.json", "--format", "json"}},
                      Case{"ExportWholeDatasetSigint",
                           SIGINT,
                           {"export", "%DB%", kLongSelect, "%DIR%/vysledek.ds", "--format", "ds"}},
                      Case{"RunSigint", SIGINT, {"run", "%DB%", "%DIR%/long.sql"}},
                      Case{"RunSigterm", SIGTERM, {"run", "%DB%", "%DIR%/long.sql"}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// The structure listing stops at Ctrl+C as the other commands do, once its current query is
// cancelled, instead of listing every other table first; it says "Přerušeno." once and writes no
// partial listing.
TEST(Interrupt, StructureStopsAtCtrlC)
{
    TestSupport::TempDatabase db;
    db.connection().close();
    // Many tables, made in one transaction by isql (one by one they would take minutes).
    QByteArray script = "SET AUTODDL OFF;\n";
    for (int i = 0; i < 800; ++i)
        script += "CREATE TABLE T" + QByteArray::number(i) +
                  " (A INTEGER, B VARCHAR(10), C DATE, D NUMERIC(10,2));\n";
    script += "COMMIT;\n";
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), db.path()});
    isql.write(script);
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(300000));
    ASSERT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();

    // How long the whole listing takes here, as the measure of the interrupted one.
    QElapsedTimer timer;
    timer.start();
    QProcess whole;
    whole.start(QStringLiteral(VELURION_CLI_PATH), {QStringLiteral("structure"), db.path()});
    ASSERT_TRUE(whole.waitForFinished(120000));
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
    const qint64 listing = timer.elapsed();

    QProcess cli;
    cli.start(QStringLiteral(VELURION_CLI_PATH), {QStringLiteral("structure"), db.path()});
    ASSERT_TRUE(cli.waitForStarted());
    QThread::msleep(unsigned(listing / 3));
    ASSERT_EQ(cli.state(), QProcess::Running) << "the listing ended before the signal";
    timer.restart();
    ASSERT_EQ(::kill(pid_t(cli.processId()), SIGINT), 0);
    ASSERT_TRUE(cli.waitForFinished(10000));
    const qint64 elapsed = timer.elapsed();
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), kExitInterrupted) << err.toStdString();
    // It ends before the listing would have (its output stays empty too), the process's own end
    // included.
    EXPECT_LT(elapsed, listing * 2 / 3) << "the whole listing takes " << listing << " ms";
    // Once; on a loaded machine the last resort may say it, on a line of its own.
    EXPECT_EQ(err.trimmed(), QStringLiteral("Přerušeno."));
    EXPECT_TRUE(cli.readAllStandardOutput().isEmpty());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
