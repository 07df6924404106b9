/*
 * Runs the batch tool's maintenance commands. runAdminCommand checks the argument count and the
 * options each command accepts, then dispatches to one function per command and turns any
 * exception into an exit code through reportFailure. Every command except restore connects with
 * the saved account and the command-line options, holds an Interruption::CancelScope on that
 * connection while the engine works, and passes a ServiceLogin built from it to the admin engine.
 * CliReport carries the engine's text lines: validate and sweep give it out, so lines appear as
 * they arrive, and the others give it null and stay silent. Commands that print build their whole
 * text first and write it once through write.
 */
#include "cli/AdminCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "admin/Backup.h"
#include "admin/DatabaseStatistics.h"
#include "admin/Maintenance.h"
#include "admin/MonitorSnapshot.h"
#include "admin/Restore.h"
#include "admin/ServiceManager.h"
#include "admin/TaskReport.h"
#include "cli/CommandLine.h"
#include "cli/CommandSupport.h"
#include "cli/ConnectOptions.h"
#include "cli/Interruption.h"
#include "cli/OutputFile.h"
#include "database/Connection.h"
#include "history/Settings.h"

namespace {

// The engine's report goes to err as it comes when asked to, and Ctrl+C asks the task to stop.
class CliReport : public TaskReport
{
public:
    // lines may be null, and then every reported line is dropped; the stream is not owned and must
    // outlive the report.
    CliReport(QTextStream *lines) : m_lines(lines) {}
    void line(const QString &text) override
    {
        if (!m_lines)
            return;
        *m_lines << text << '\n';
        // Flushed after each line, so progress shows while a long validation or sweep is still
        // running.
        m_lines->flush();
    }
    // Progress counts are ignored; only text lines reach the stream.
    void progress(qint64, qint64, const QString &) override {}
    // The engine polls this, so an interruption also stops work that is not waiting on the
    // connection.
    bool stopRequested() const override { return Interruption::requested(); }

private:
    QTextStream *m_lines;
};

// Read fresh from the settings file in the program's folder on each call; only restore uses it,
// because it builds its login without connectWithSettings.
Settings::Account account()
{
    return Settings(QCoreApplication::applicationDirPath()).account();
}

void write(QTextStream &out, const QString &text)
{
    out << text;
    out.flush();
    // The status is checked after the flush, so a failed write becomes a FileError and leaves
    // through reportFailure with an error exit code, not a silent success.
    if (out.status() != QTextStream::Ok)
        throw FileError(QStringLiteral("Výpis nelze zapsat na výstup."), QString());
}

// args holds exactly two entries, database then file, because runAdminCommand has already checked
// the count.
int backup(const QStringList &args, bool force, const ConnectOptions &options)
{
    const QString database = args.at(0);
    const QString file = args.at(1);
    // Refused before connecting: never over the database, over an existing file only with --force.
    checkOutputFile(database, file, force);
    Connection connection;
    connectWithSettings(connection, database, options);
    // An alias or a loopback address may name the database under another name.
    checkOutputAgainstDatabase(connection, database, file);
    // For as long as this scope lives, an interruption is tied to this connection, so it covers
    // the whole backup run.
    const Interruption::CancelScope cancelOnInterrupt(connection);
    // Null: the backup prints no progress, and only the exit code tells the result.
    CliReport report(nullptr);
    Backup(ServiceLogin::of(connection), file).run(report);
    return kExitSuccess;
}

int restore(const QStringList &args, bool force, const ConnectOptions &options)
{
    const QString file = args.at(0);
    const QString database = args.at(1);
    // restore never opens the target database, which may not exist yet, so only the backup file is
    // checked here, before any login is built.
    if (!QFileInfo(file).isFile())
        throw FileError(
            QStringLiteral("Soubor zálohy \"%1\" neexistuje.").arg(QDir::toNativeSeparators(file)), file);
    // Login built from the options and the saved account and applied to a Connection that is never
    // opened; it only carries the settings into ServiceLogin::of.
    const ServerLogin login = options.login(database, account());
    Connection settings;
    login.applyTo(settings);
    Restore::Options restoreOptions;
    restoreOptions.backupFile = file;
    // Without --force, an existing target makes Restore throw TargetExists, which is rethrown
    // below as an Error that names the switch.
    restoreOptions.replace = force;
    CliReport report(nullptr);
    try {
        Restore(ServiceLogin::of(settings), restoreOptions).run(report);
    } catch (const Restore::TargetExists &e) {
        throw Error(e.message() + QStringLiteral(" Přepíše ji jen přepínač --force."));
    }
    return kExitSuccess;
}

int stats(const QString &database, const ConnectOptions &options, QTextStream &out)
{
    Connection connection;
    connectWithSettings(connection, database, options);
    const Interruption::CancelScope cancelOnInterrupt(connection);
    const ServiceLogin login = ServiceLogin::of(connection);
    CliReport report(nullptr);
    const DatabaseHeader header = DatabaseStatistics::readHeader(login);
    const QVector<TableStatistics> tables = DatabaseStatistics::readTables(login, report);
    // Checked before anything is written, so an interrupted read prints no partial statistics and
    // exits through reportFailure.
    Interruption::throwIfRequested();
    // Header, a newline, then the table statistics, all sent in one write.
    write(out, header.text() + QLatin1Char('\n') + TableStatistics::text(tables));
    return kExitSuccess;
}

int validate(const QString &database, const ConnectOptions &options, QTextStream &out, QTextStream &err)
{
    Connection connection;
    connectWithSettings(connection, database, options);
    const Interruption::CancelScope cancelOnInterrupt(connection);
    CliReport report(&out);
    // Validation lines go to out as they come; the returned count decides the exit code: 0 means
    // success, while 3 puts "Validace našla chyby: 3." on err and returns kExitError.
    const int errors = Maintenance::validate(ServiceLogin::of(connection), report);
    if (errors == 0)
        return kExitSuccess;
    err << QStringLiteral("Validace našla chyby: %1.").arg(errors) << '\n';
    err.flush();
    return kExitError;
}

int sweep(const QString &database, const ConnectOptions &options, QTextStream &out)
{
    Connection connection;
    connectWithSettings(connection, database, options);
    const Interruption::CancelScope cancelOnInterrupt(connection);
    CliReport report(&out);
    Maintenance::sweep(ServiceLogin::of(connection), report);
    return kExitSuccess;
}

int monitor(const QString &database, const ConnectOptions &options, QTextStream &out)
{
    Connection connection;
    connectWithSettings(connection, database, options);
    const Interruption::CancelScope cancelOnInterrupt(connection);
    // The snapshot is read in full before anything is printed, and an interruption during the read
    // prints nothing.
    const MonitorSnapshot snapshot = MonitorSnapshot::read(connection);
    Interruption::throwIfRequested();
    write(out, snapshot.text());
    return kExitSuccess;
}

int fail(QTextStream &err, const QString &message, int code)
{
    err << message << '\n';
    err.flush();
    return code;
}

// Used only for the usage message; backup and restore take their two arguments in opposite orders,
// and every other command takes just the database.
QString usageOf(const QString &command)
{
    if (command == QLatin1String("backup"))
        return QStringLiteral("backup DATABÁZE SOUBOR.fbk [--force]");
    if (command == QLatin1String("restore"))
        return QStringLiteral("restore SOUBOR.fbk DATABÁZE [--force]");
    return command + QStringLiteral(" DATABÁZE");
}

} // namespace

bool isAdminCommand(const QString &command)
{
    // Must list exactly the names runAdminCommand handles, since runAdminCommand treats any name
    // it does not recognise as monitor.
    static const QStringList commands = {QStringLiteral("backup"), QStringLiteral("restore"),
                                         QStringLiteral("stats"),  QStringLiteral("validate"),
                                         QStringLiteral("sweep"),  QStringLiteral("monitor")};
    return commands.contains(command);
}

int runAdminCommand(const QString &command, const QStringList &args, const QString &format, bool force,
                    const ConnectOptions &options, QTextStream &out, QTextStream &err)
{
    const QString hint = QStringLiteral("\nNápověda: velurion-cli --help");
    const bool twoArguments = command == QLatin1String("backup") || command == QLatin1String("restore");
    // backup and restore need two arguments and the others one; for example, "stats a b" has two,
    // so it gets the usage line and exit code 2 before any connection.
    if (args.size() != (twoArguments ? 2 : 1))
        return fail(
            err, QStringLiteral("Příkaz %1 má tvar: velurion-cli %2").arg(command, usageOf(command)) + hint,
            kExitUsage);
    // No maintenance command takes --format, so a given value is refused rather than ignored.
    if (!format.isEmpty())
        return fail(err, QStringLiteral("Příkaz %1 nemá přepínač --format.").arg(command) + hint, kExitUsage);
    // --force means something only to backup and restore; elsewhere it is a usage error.
    if (force && !twoArguments)
        return fail(err, QStringLiteral("Příkaz %1 nemá přepínač --force.").arg(command) + hint, kExitUsage);
    try {
        if (command == QLatin1String("backup"))
            return backup(args, force, options);
        if (command == QLatin1String("restore"))
            return restore(args, force, options);
        if (command == QLatin1String("stats"))
            return stats(args.at(0), options, out);
        if (command == QLatin1String("validate"))
            return validate(args.at(0), options, out, err);
        if (command == QLatin1String("sweep"))
            return sweep(args.at(0), options, out);
        // Anything reaching this point runs as monitor, so callers pass only names that
        // isAdminCommand accepts.
        return monitor(args.at(0), options, out);
    } catch (...) {
        // reportFailure rethrows the active exception to choose the message and exit code, so it
        // must be called inside this catch.
        return reportFailure(err);
    }
}

// Inserted into helpText as its fourth placeholder, between the run and option sections.
QString adminCommandsHelp()
{
    return QStringLiteral(
        "  backup DATABÁZE SOUBOR.fbk [--force]\n"
        "      Zazálohuje databázi službou databázového stroje (jako gbak -b); záloha ze serveru se\n"
        "      uloží na tento počítač. Soubor vznikne, až je záloha celá; existující přepíše jen\n"
        "      s přepínačem --force.\n"
        "      Příklad: velurion-cli backup data.fdb data.fbk\n"
        "  restore SOUBOR.fbk DATABÁZE [--force]\n"
        "      Obnoví databázi ze zálohy (jako gbak -c). Existující databázi přepíše jen s přepínačem\n"
        "      --force, a nikdy ne databázi, kterou má někdo otevřenou.\n"
        "      Příklad: velurion-cli restore data.fbk kopie.fdb\n"
        "  stats DATABÁZE\n"
        "      Vypíše hlavičku databáze (jako gstat -h) a statistiku tabulek: záznamy, verze, stránky\n"
        "      a zaplnění (jako gstat -a -r).\n"
        "  validate DATABÁZE\n"
        "      Zkontroluje tabulky a indexy za provozu (online validace); při nalezených chybách\n"
        "      skončí kódem 1.\n"
        "  sweep DATABÁZE\n"
        "      Uklidí staré verze záznamů (jako gfix -sweep).\n"
        "  monitor DATABÁZE\n"
        "      Vypíše připojení, jejich transakce a běžící příkazy (tabulky MON$).\n");
}
