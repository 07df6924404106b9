#include "cli/DdlCommand.h"

#include <QCoreApplication>

#include "cli/CommandLine.h"
#include "cli/ConnectOptions.h"
#include "cli/Interruption.h"
#include "cli/OutputFile.h"
#include "database/AtomicFile.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "history/Settings.h"
#include "metadata/DdlScript.h"
#include "metadata/MetadataReader.h"

namespace {

int fail(QTextStream &err, const QString &message, int code)
{
    err << message << '\n';
    err.flush();
    return code;
}

} // namespace

int runDdlCommand(const QStringList &args, const QString &format, bool force, const ConnectOptions &options,
                  QTextStream &out, QTextStream &err)
{
    const QString hint = QStringLiteral("\nNápověda: velurion-cli --help");
    if (args.isEmpty() || args.size() > 2)
        return fail(err,
                    QStringLiteral("Příkaz ddl má tvar: velurion-cli ddl DATABÁZE [SOUBOR] [--force]") + hint,
                    kExitUsage);
    if (!format.isEmpty())
        return fail(err, QStringLiteral("Příkaz ddl nemá přepínač --format.") + hint, kExitUsage);
    const QString database = args.at(0);
    const QString output = args.value(1);
    try {
        // Refused before connecting, so a wrong output never costs a read of the catalogue.
        checkOutputFile(database, output, force);
        Connection connection;
        try {
            options.open(connection, database, Settings(QCoreApplication::applicationDirPath()).account());
        } catch (const DatabaseError &e) {
            return fail(err, QStringLiteral("Chyba připojení k databázi.\n") + e.message(), kExitError);
        }
        const Interruption::CancelScope cancelOnInterrupt(connection);
        const QString script = databaseDdl(readMetadata(connection));
        Interruption::throwIfRequested();
        if (output.isEmpty()) {
            out << script;
            out.flush();
            if (out.status() != QTextStream::Ok)
                throw FileError(QStringLiteral("Skript nelze zapsat na výstup."), QString());
        } else {
            AtomicFile file(output);
            file.write(script.toUtf8());
            file.commit();
        }
        return kExitSuccess;
    } catch (const ConnectOptions::UsageError &e) {
        return fail(err, e.message() + hint, kExitUsage);
    } catch (...) {
        if (Interruption::requested())
            return fail(err, QStringLiteral("Přerušeno."), kExitInterrupted);
        return fail(err, QStringLiteral("Chyba: ") + currentErrorMessage(), kExitError);
    }
}

QString ddlCommandHelp()
{
    return QStringLiteral(
        "  ddl DATABÁZE [SOUBOR] [--force]\n"
        "      Vypíše skript DDL, který v prázdné databázi znovu vytvoří metadata (domény, generátory,\n"
        "      výjimky, tabulky, klíče, indexy, pohledy, procedury, triggery, práva). Bez souboru píše\n"
        "      na standardní výstup; existující soubor přepíše jen s přepínačem --force.\n"
        "      Příklad: velurion-cli ddl data.fdb metadata.sql\n");
}
