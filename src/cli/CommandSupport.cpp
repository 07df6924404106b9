/*
 * Helpers shared by the commands. connectWithSettings opens a connection with the saved account
 * and the command-line options, turning a DatabaseError into a ConnectionError so the report says
 * the connection failed. currentFailure and reportFailure turn the exception being handled into a
 * message and an exit code; they rethrow it to learn its type, so they must be called from inside
 * a catch block.
 */
#include "cli/CommandSupport.h"

#include <QCoreApplication>

#include "cli/CommandLine.h"
#include "cli/ConnectOptions.h"
#include "cli/Interruption.h"
#include "database/DatabaseError.h"
#include "history/Settings.h"
#include "workbench/ScriptError.h"

void connectWithSettings(Connection &connection, const QString &database, const ConnectOptions &options)
{
    // The account is read from the settings file next to the program on each call.
    const Settings::Account account = Settings(QCoreApplication::applicationDirPath()).account();
    try {
        options.open(connection, database, account);
    } catch (const DatabaseError &e) {
        throw ConnectionError(e.message());
    }
}

Failure currentFailure()
{
    // An interruption takes precedence over whatever exception it caused: the message is
    // "Přerušeno." and the code is 130.
    if (Interruption::requested())
        return {QStringLiteral("Přerušeno."), kExitInterrupted};
    const QString hint = QStringLiteral("\nNápověda: velurion-cli --help");
    try {
        // Rethrows the active exception to sort it by type; with no exception active, this throw
        // would call std::terminate.
        throw;
    } catch (const UsageError &e) {
        return {e.message() + hint, kExitUsage};
    } catch (const ConnectionError &e) {
        return {QStringLiteral("Chyba připojení k databázi.\n") + e.message(), kExitError};
    } catch (const ScriptError &e) {
        // Says itself which statement failed and why.
        return {e.message(), kExitError};
    } catch (...) {
        return {QStringLiteral("Chyba: ") + currentErrorMessage(), kExitError};
    }
}

int reportFailure(QTextStream &err, const QString &epilogue)
{
    Failure failure = currentFailure();
    const bool interrupted = failure.exitCode == kExitInterrupted;
    // Joined with a space after "Přerušeno.", with a newline after any other message.
    if (!epilogue.isEmpty())
        failure.message += (interrupted ? QLatin1Char(' ') : QLatin1Char('\n')) + epilogue;
    // The last resort of Interruption may have said it already, or say it meanwhile: once only.
    if (!interrupted || Interruption::claimReport()) {
        err << failure.message << '\n';
        err.flush();
    }
    // The exit code is returned even when the message was not printed again.
    return failure.exitCode;
}
