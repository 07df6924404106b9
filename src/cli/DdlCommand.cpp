#include "cli/DdlCommand.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include "cli/PrikazovaRadka.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "history/Settings.h"
#include "metadata/DdlScript.h"
#include "metadata/MetadataReader.h"

namespace {

struct UsageError
{
    QString message;
};

struct ConnectError
{
    QString message;
};

struct Arguments
{
    QString database;
    QString output;
    bool force = false;
    bool help = false;
};

// As the other commands see it: a single word beginning with "-" is an option.
bool isOption(const QString &arg)
{
    if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : arg) {
        if (c.isSpace())
            return false;
    }
    return true;
}

Arguments parse(const QStringList &args)
{
    Arguments a;
    QStringList positional;
    bool optionsEnded = false;
    for (const QString &arg : args) {
        if (optionsEnded || !isOption(arg))
            positional << arg;
        else if (arg == QLatin1String("--"))
            optionsEnded = true;
        else if (arg == QLatin1String("--force"))
            a.force = true;
        else if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            a.help = true;
        else if (arg == QLatin1String("--format") || arg.startsWith(QLatin1String("--format=")))
            throw UsageError{QStringLiteral("Příkaz ddl nemá přepínač --format.")};
        else
            throw UsageError{QStringLiteral("Neznámý přepínač %1.").arg(arg)};
    }
    if (a.help)
        return a;
    if (positional.size() < 2 || positional.size() > 3)
        throw UsageError{QStringLiteral("Příkaz ddl má tvar: velurion-cli ddl DATABÁZE [SOUBOR] [--force]")};
    a.database = positional.at(1);
    a.output = positional.value(2);
    return a;
}

// Refused before connecting, so a wrong command line never touches anything.
void checkOutput(const Arguments &a)
{
    if (a.output.isEmpty())
        return;
    const QFileInfo out(a.output);
    if (!out.exists())
        return;
    if (out.canonicalFilePath() == QFileInfo(a.database).canonicalFilePath())
        throw FileError(QStringLiteral("Soubor \"%1\" je sama databáze.").arg(a.output), a.output);
    if (!a.force)
        throw FileError(
            QStringLiteral("Soubor \"%1\" už existuje; přepíše ho přepínač --force.").arg(a.output),
            a.output);
}

// The same account and character set as the window's connection.
void attach(Connection &connection, const QString &database)
{
    const Settings::Account account = Settings(QCoreApplication::applicationDirPath()).account();
    connection.setDatabaseName(database);
    connection.setUserName(account.user);
    connection.setPassword(account.password);
    connection.setCharSet(QStringLiteral("UTF8"));
    try {
        connection.open();
    } catch (const DatabaseError &e) {
        throw ConnectError{e.message()};
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Soubor \"%1\" nelze vytvořit: %2").arg(path, file.errorString()),
                        path);
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw FileError(QStringLiteral("Do souboru \"%1\" nelze zapisovat: %2").arg(path, why), path);
    }
    if (!file.commit())
        throw FileError(QStringLiteral("Soubor \"%1\" nelze uložit: %2").arg(path, file.errorString()), path);
}

int fail(QTextStream &err, const QString &message, int code)
{
    err << message << '\n';
    err.flush();
    return code;
}

} // namespace

bool isDdlCommand(const QStringList &args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--"))
            return args.value(i + 1) == QLatin1String("ddl");
        if (arg == QLatin1String("--format"))
            ++i; // its value
        else if (!isOption(arg))
            return arg == QLatin1String("ddl");
    }
    return false;
}

int runDdlCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    try {
        const Arguments a = parse(args);
        if (a.help) {
            out << napovedaCli();
            out.flush();
            return kKodUspech;
        }
        checkOutput(a);
        Connection connection;
        attach(connection, a.database);
        const QString script = databaseDdl(readMetadata(connection));
        if (a.output.isEmpty()) {
            out << script;
            out.flush();
            if (out.status() != QTextStream::Ok)
                throw FileError(QStringLiteral("Skript nelze zapsat na výstup."), QString());
        } else {
            writeFile(a.output, script.toUtf8());
        }
        return kKodUspech;
    } catch (const UsageError &e) {
        return fail(err, e.message + QStringLiteral("\nNápověda: velurion-cli --help"), kKodPouziti);
    } catch (const ConnectError &e) {
        return fail(err, QStringLiteral("Chyba připojení k databázi.\n") + e.message, kKodChyba);
    } catch (...) {
        return fail(err, QStringLiteral("Chyba: ") + currentErrorMessage(), kKodChyba);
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
