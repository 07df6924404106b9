/*
 * Runs the ddl command. It checks the arguments and refuses a bad output file before attaching,
 * then attaches with the settings' account. Once attached it checks the output again against the
 * file the engine actually opened, and reads the metadata under a CancelScope. The script goes to
 * out, or to an AtomicFile that is committed after it was written. Every exception, usage errors
 * and interruptions included, becomes a message on err and an exit code through reportFailure.
 */
#include "cli/DdlCommand.h"

#include "cli/CommandLine.h"
#include "cli/CommandSupport.h"
#include "cli/ConnectOptions.h"
#include "cli/Interruption.h"
#include "cli/OutputFile.h"
#include "database/AtomicFile.h"
#include "database/Connection.h"
#include "metadata/DdlScript.h"
#include "metadata/MetadataReader.h"

int runDdlCommand(const QStringList &args, const QString &format, bool force, const ConnectOptions &options,
                  QTextStream &out, QTextStream &err)
{
    try {
        // One positional argument is the database; a second, optional one is the output file.
        if (args.isEmpty() || args.size() > 2)
            throw UsageError(
                QStringLiteral("Příkaz ddl má tvar: velurion-cli ddl DATABÁZE [SOUBOR] [--force]"));
        if (!format.isEmpty())
            throw UsageError(QStringLiteral("Příkaz ddl nemá přepínač --format."));
        const QString database = args.at(0);
        // value(1) gives an empty string when there is no second argument, and every later step
        // takes empty as standard output.
        const QString output = args.value(1);
        // Refused before connecting, so a wrong output never costs a read of the catalogue.
        checkOutputFile(database, output, force);
        Connection connection;
        connectWithSettings(connection, database, options);
        // The name the database was given may not be the file the engine opened (an alias).
        checkOutputAgainstDatabase(connection, database, output);
        // Set only after attaching; while attaching, the ExitScope inside ConnectOptions::open
        // ends the process on an interruption instead.
        const Interruption::CancelScope cancelOnInterrupt(connection);
        const QString script = databaseDdl(readMetadata(connection));
        // Checked again after the read, so a request that came too late to cancel any engine call
        // still prevents writing.
        Interruption::throwIfRequested();
        if (output.isEmpty()) {
            out << script;
            out.flush();
            // The status is read after flush(), so a failed write to standard output ends with an
            // error code, not success.
            if (out.status() != QTextStream::Ok)
                throw FileError(QStringLiteral("Skript nelze zapsat na výstup."), QString());
        } else {
            AtomicFile file(output);
            file.write(script.toUtf8());
            // commit() is the last step; an exception from write() skips it.
            file.commit();
        }
        return kExitSuccess;
    } catch (...) {
        return reportFailure(err);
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
