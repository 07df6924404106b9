/*
 * Parses the batch tool's command line and runs one command. parse splits the arguments into
 * positionals, with the command first, and options, all gathered in an Arguments value. runCommand
 * then refuses options that don't belong to the command, runs export, structure and import here,
 * and hands ddl, run and the maintenance commands to their own modules. Any exception becomes an
 * exit code through reportFailure. Each local command checks its positional count and format,
 * connects with the saved account, ties interruption to the connection with a CancelScope, and
 * checks for a pending interruption before it writes or commits anything. helpText combines this
 * file's entries with those of the other modules.
 */
#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QDir>

#include "cli/AdminCommands.h"
#include "cli/CommandSupport.h"
#include "cli/ConnectOptions.h"
#include "cli/DdlCommand.h"
#include "cli/Interruption.h"
#include "cli/OutputFile.h"
#include "cli/ParameterArguments.h"
#include "cli/RecordStream.h"
#include "cli/RunCommand.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/MemoryDataset.h"
#include "database/Query.h"
#include "database/RegionalSettings.h"
#include "database/Struktura.h"
#include "export/ExportFormats.h"
#include "export/ExportWriter.h"
#include "export/FileSink.h"
#include "history/Settings.h"
#include "import/ImportError.h"
#include "import/ZapisImportu.h"
#include "sql/SqlParameters.h"

namespace {

// Compared after lowering the case in requireFormat, so "TSV" also matches.
const QStringList kImportFormats = {QStringLiteral("xml"), QStringLiteral("tsv")};

// Output of parse: positional[0] is the command name, and the command's own arguments follow in
// the order given; options may appear anywhere between them.
struct Arguments
{
    QStringList positional;
    QString format;
    bool help = false;
    bool force = false;
    QString table; // --table: as given, SQL rules not yet applied
    ConnectOptions connect;
    ParameterValues parameters; // --param NAME=VALUE
    // run: how its transactions start; which options were given, for the commands without them.
    ScriptTransaction transaction;
    // Each option name is recorded so runCommand can name the first one when it refuses them for a
    // command other than run.
    QStringList transactionOptions;
};

// The value of an option given as "--name VALUE" or "--name=VALUE"; i moves past it.
QString optionValue(const QStringList &args, int &i, const QString &name)
{
    const QString &arg = args.at(i);
    // A longer argument can only be "name=…", because callers test isOptionNamed first, so the
    // value starts after the '='; "--lock-timeout=5" gives "5", and "--param=" gives an empty
    // value.
    if (arg.size() > name.size())
        return arg.mid(name.size() + 1);
    // A value-taking option given as the last argument is a usage error, never an empty value.
    if (i + 1 >= args.size())
        throw UsageError{QStringLiteral("Přepínač %1 potřebuje hodnotu.").arg(name)};
    return args.at(++i);
}

// Matches "--param" and "--param=…" but not a longer name such as "--params".
bool isOptionNamed(const QString &arg, const QString &name)
{
    return arg == name || arg.startsWith(name + QLatin1Char('='));
}

// "-" alone and "-- comment text" stay positional, so an SQL text that begins with a comment is
// not mistaken for an option.
bool isOption(const QString &arg)
{
    // An SQL text may begin with "-" (a comment); only a single word counts as an option.
    if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-')))
        return false;
    // A parameter's value may hold anything, spaces included.
    if (arg.startsWith(QLatin1String("--param=")))
        return true;
    // Any whitespace makes the argument positional: "-x y" counts as text, while "-x" counts as an
    // option and fails as unknown unless ConnectOptions accepts it.
    for (const QChar c : arg) {
        if (c.isSpace())
            return false;
    }
    return true;
}

// Options are tested in a fixed order, with ConnectOptions last; anything left unclaimed is a
// usage error. Positionals keep their order, and when an option is repeated the last value wins,
// except --param, whose values all go to ParameterArguments::add.
Arguments parse(const QStringList &args)
{
    Arguments p;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // After "--", every argument is positional, even "--help" or "-data.csv".
        if (optionsEnded || !isOption(arg)) {
            p.positional << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            p.help = true;
        } else if (arg == QLatin1String("--format")) {
            // The next argument is taken as the value whatever it looks like, even "--force".
            if (i + 1 >= args.size())
                throw UsageError{QStringLiteral("Přepínač --format potřebuje hodnotu.")};
            p.format = args.at(++i);
        } else if (arg.startsWith(QLatin1String("--format="))) {
            // 9 is the length of "--format=".
            p.format = arg.mid(9);
        } else if (arg == QLatin1String("--force")) {
            p.force = true;
        } else if (arg == QLatin1String("--table") || arg.startsWith(QLatin1String("--table="))) {
            // 7 is the length of "--table" and 8 the length of "--table="; "--table" as the last
            // argument has no value and is refused.
            if (arg.size() == 7 && i + 1 >= args.size())
                throw UsageError{QStringLiteral("Přepínač --table potřebuje hodnotu.")};
            p.table = arg.size() == 7 ? args.at(++i) : arg.mid(8);
            // A blank or all-space name is refused here; tableName trims what remains later.
            if (p.table.trimmed().isEmpty())
                throw UsageError{QStringLiteral("Přepínač --table potřebuje název tabulky.")};
        } else if (isOptionNamed(arg, QStringLiteral("--param"))) {
            QString error;
            const std::optional<ParameterValue> value =
                ParameterArguments::parse(optionValue(args, i, QStringLiteral("--param")), error);
            // A value that fails to parse, or that add refuses, fills error, and that text becomes
            // the usage message.
            if (!value || !ParameterArguments::add(p.parameters, *value, error))
                throw UsageError{error};
        } else if (isOptionNamed(arg, QStringLiteral("--isolation"))) {
            const QString name = optionValue(args, i, QStringLiteral("--isolation"));
            const std::optional<TransactionSettings::Isolation> isolation =
                ParameterArguments::isolation(name);
            if (!isolation)
                throw UsageError{QStringLiteral("Neznámá izolace %1; povolené jsou: %2.")
                                     .arg(name, ParameterArguments::isolationNames())};
            // The last --isolation wins, but each one is recorded for the check in runCommand.
            p.transaction.settings.isolation = *isolation;
            p.transactionOptions << QStringLiteral("--isolation");
        } else if (arg == QLatin1String("--read-only")) {
            p.transaction.settings.readOnly = true;
            p.transactionOptions << arg;
        } else if (arg == QLatin1String("--no-wait")) {
            p.transaction.noWait = true;
            p.transactionOptions << arg;
        } else if (isOptionNamed(arg, QStringLiteral("--lock-timeout"))) {
            const QString value = optionValue(args, i, QStringLiteral("--lock-timeout"));
            bool number = false;
            const int seconds = value.toInt(&number);
            // Only whole numbers from 1 to 32767 pass; "0", "40000" and "5s" are refused with the
            // value quoted.
            if (!number || seconds < 1 || seconds > 32767)
                throw UsageError{
                    QStringLiteral("Přepínač --lock-timeout potřebuje počet sekund od 1 do 32767, ne \"%1\".")
                        .arg(value)};
            p.transaction.lockTimeout = seconds;
            p.transactionOptions << QStringLiteral("--lock-timeout");
        } else if (!p.connect.accept(args, i)) {
            throw UsageError{QStringLiteral("Neznámý přepínač %1.").arg(arg)};
        }
    }
    return p;
}

// count excludes the command itself: export needs 3 arguments, so exactly 4 positionals.
void requireCount(const Arguments &p, int count, const QString &usage)
{
    if (p.positional.size() != count + 1)
        throw UsageError{
            // first() always exists here, because runCommand dispatches only when a command was
            // given.
            QStringLiteral("Příkaz %1 má tvar: velurion-cli %2").arg(p.positional.first(), usage)};
}

// The match ignores case and returns the lowercase name; an error message quotes the format as it
// was typed.
QString requireFormat(const Arguments &p, const QStringList &allowed)
{
    if (p.format.isEmpty())
        throw UsageError{QStringLiteral("Chybí přepínač --format (%1).").arg(allowed.join(QLatin1Char('|')))};
    const QString format = p.format.toLower();
    if (!allowed.contains(format))
        throw UsageError{QStringLiteral("Neznámý formát %1; povolené jsou: %2.")
                             .arg(p.format, allowed.join(QStringLiteral(", ")))};
    return format;
}

// The table named as in SQL: unquoted in upper case, "quoted" exactly (a doubled quote is one).
QString tableName(const QString &identifier)
{
    const QString name = identifier.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        QString exact = name.mid(1, name.size() - 2);
        exact.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return exact;
    }
    QString upper = name;
    for (QChar &c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return upper;
}

// Everything that needs no database (format, --table, parameters and the output file) is checked
// before connecting, so those mistakes exit with code 2 and touch nothing.
int exportQuery(const Arguments &p)
{
    requireCount(p, 3, QStringLiteral("export DATABÁZE \"SQL\" SOUBOR --format FORMÁT"));
    // Dereferenced without a check: it relies on findExportFormat finding every name that
    // exportFormatNames lists.
    const ExportFormat &format = *findExportFormat(requireFormat(p, exportFormatNames()));
    ExportOptions options;
    if (!p.table.isEmpty()) {
        // cliName is a C string, so it is compared with qstrcmp.
        if (qstrcmp(format.cliName, "sql") != 0 && qstrcmp(format.cliName, "firebird-sql") != 0)
            throw UsageError{QStringLiteral("Přepínač --table platí jen pro formáty sql a firebird-sql.")};
        options.table = tableName(p.table);
    }
    // Each distinct :NAME in the SQL text is checked against the given --param values; any problem
    // that check reports is a usage error.
    const QString parameterProblem =
        ParameterArguments::check(distinctParameterNames(sqlParameters(p.positional.at(2))), p.parameters);
    if (!parameterProblem.isEmpty())
        throw UsageError{parameterProblem};
    // Never over the database being read, and over an existing file only when asked to.
    checkOutputFile(p.positional.at(1), p.positional.at(3), p.force);
    Connection connection;
    connectWithSettings(connection, p.positional.at(1), p.connect);
    // The name the database was given may not be the file the engine opened (an alias).
    checkOutputAgainstDatabase(connection, p.positional.at(1), p.positional.at(3));
    const Interruption::CancelScope cancelOnInterrupt(connection);
    Query query(connection);
    query.setSql(p.positional.at(2));
    for (const ParameterValue &v : p.parameters)
        query.setParam(v.name, v.value);
    // As in the window, the statement type reported by the server decides; anything else is never run.
    query.prepare();
    // A statement that returns no rows is refused after prepare and before it is executed.
    if (!query.returnsRows())
        throw DatabaseError(QStringLiteral("Příkaz nevrací žádná data."));
    const QString file = p.positional.at(3);
    // A format that neither streams nor builds a whole-result writer needs the whole result: the
    // query is opened and the format saves it itself.
    if (!format.streams() && !format.createWholeWriter) {
        query.open();
        // Checked between opening and saving, so an interruption during the fetch writes no file.
        Interruption::throwIfRequested();
        format.save(query, file);
        return kExitSuccess;
    }
    // Text formats are written while the engine still fetches: nothing waits for the whole result.
    // The dataset files, which count their records first, gather them as they come.
    FileSink sink(file);
    const std::unique_ptr<ExportWriter> writer =
        format.streams() ? format.createWriter(sink, file, RegionalSettings::current(), options)
                         : format.createWholeWriter(sink);
    // The writer learns the columns before it receives any records.
    writer->begin(query.fieldDefs());
    // Records arrive in chunks of up to kChunkRows rows, and each chunk is handed over whole to
    // the writer.
    streamRecords(query, ColumnTable::kChunkRows, [&](const ColumnTable &chunk) {
        // The engine may be between two calls, with nothing to cancel.
        Interruption::throwIfRequested();
        writer->write(chunk, 0, chunk.rowCount());
    });
    writer->finish();
    // An interruption that arrives while the writer finishes still leaves the sink uncommitted.
    Interruption::throwIfRequested();
    sink.commit();
    return kExitSuccess;
}

// Prints the listing of the tables tab; the command takes only the database and has no --format.
int printStructure(const Arguments &p, QTextStream &out)
{
    requireCount(p, 1, QStringLiteral("structure DATABÁZE"));
    if (!p.format.isEmpty())
        throw UsageError{QStringLiteral("Příkaz structure nemá přepínač --format.")};
    const QString database = p.positional.at(1);
    Connection connection;
    connectWithSettings(connection, database, p.connect);
    const Interruption::CancelScope cancelOnInterrupt(connection);
    // Table names and the listing are read through the same connection while the CancelScope is
    // active.
    const QStringList lines = TextTabulek(connection, database, tableNames(connection));
    Interruption::throwIfRequested();
    // Built whole first, so a failing table leaves no partial listing behind.
    QString text;
    for (const QString &line : lines) {
        text += line;
        // CRLF after every line, whatever the platform.
        text += QLatin1String("\r\n");
    }
    out << text;
    out.flush();
    // A stream that failed to write is reported as an error instead of exiting with success.
    if (out.status() != QTextStream::Ok)
        throw DatabaseError(QStringLiteral("Výpis nelze zapsat na výstup."));
    return kExitSuccess;
}

// Arguments are the database, the table and the file; the table name follows the same SQL rules as
// --table.
int importFile(const Arguments &p)
{
    requireCount(p, 3, QStringLiteral("import DATABÁZE TABULKA SOUBOR --format FORMÁT"));
    const QString format = requireFormat(p, kImportFormats);
    const QString table = tableName(p.positional.at(2));
    Connection connection;
    connectWithSettings(connection, p.positional.at(1), p.connect);
    const Interruption::CancelScope cancelOnInterrupt(connection);
    // The steps of ImportovatSoubor, so that loading, which writes nothing, ends at once.
    Query target(connection);
    MemoryDataset records;
    // The in-memory dataset takes the target table's column definitions, and the records are
    // loaded into it.
    records.open(DefinicePoliTabulky(connection, target, table));
    {
        // The scope covers only the loading, which writes nothing; the later write runs under the
        // CancelScope.
        const Interruption::ExitScope exitAtOnce;
        loadImportFile(records, p.positional.at(3), format);
    }
    // An empty file is refused before anything is written to the database.
    if (records.recordCount() == 0)
        throw ImportError(QStringLiteral("Tabulka není naplněná daty."), 0);
    Interruption::throwIfRequested();
    ImportovatZaznamy(connection, target, records, table);
    return kExitSuccess;
}

} // namespace

// The placeholders, in order, are the export formats, the import formats, the ddl entry, the
// maintenance entries and the isolation names.
QString helpText()
{
    return QStringLiteral(
               "Použití: velurion-cli PŘÍKAZ PARAMETRY [PŘEPÍNAČE]\n"
               "\n"
               "Příkazy:\n"
               "  export DATABÁZE \"SQL\" SOUBOR --format FORMÁT [--table TABULKA] [--param N=H]… [--force]\n"
               "      Uloží výsledek dotazu do souboru (%1);\n"
               "      existující soubor přepíše jen s přepínačem --force. SOUBOR - je standardní\n"
               "      výstup; do roury nebo zařízení se píše rovnou, bez --force. Skript firebird-sql\n"
               "      vkládá do tabulky, z níž pocházejí všechny sloupce, jinak (a skript sql vždy)\n"
               "      do tabulky pojmenované podle souboru; --table TABULKA určí tabulku (název jako\n"
               "      v SQL).\n"
               "      Příklad: velurion-cli export data.fdb \"SELECT * FROM ZAKAZNICI\" zakaznici.csv "
               "--format csv\n"
               "  structure DATABÁZE\n"
               "      Vypíše text záložky Tabulky: tabulky databáze a strukturu jejich sloupců.\n"
               "      Příklad: velurion-cli structure data.fdb > tabulky.txt\n"
               "  import DATABÁZE TABULKA SOUBOR --format FORMÁT\n"
               "      Načte záznamy ze souboru (%2) a zapíše je do tabulky. TABULKA je název jako\n"
               "      v SQL: bez uvozovek platí velkými písmeny (zakaznici je ZAKAZNICI), v uvozovkách\n"
               "      přesně, jak je napsán (\"Zakaznici\"; v shellu '\"Zakaznici\"').\n"
               "      tsv: první řádek je hlavička, další řádky nesou hodnoty sloupců od druhého dál,\n"
               "      oddělené tabulátorem (sloupec ID čísluje program 1, 2, ...). Pojmenuje-li hlavička\n"
               "      všechny sloupce tabulky a řádky nesou pole pro každý z nich (výstup příkazu run),\n"
               "      přiřadí se pole podle názvů. Řádek s více poli, než kolik sloupců plní, import\n"
               "      odmítne dřív, než cokoli zapíše.\n"
               "      Příklad: velurion-cli import data.fdb ZAKAZNICI zakaznici.xml --format xml\n"
               "%3"
               "  run DATABÁZE SOUBOR [--charset SADA] [--param N=H]… [--isolation IZOLACE]\n"
               "      [--read-only] [--no-wait | --lock-timeout SEKUNDY]\n"
               "      Spustí skript SQL tak jako isql: příkazy odděluje ';' nebo znak z SET TERM; rozumí\n"
               "      COMMIT, ROLLBACK, SET AUTODDL ON|OFF, EXIT, QUIT a INPUT 'soubor' (relativní cesta\n"
               "      od složky skriptu, který jej vkládá; nejvýš 16 úrovní). Jak číst bajty souboru\n"
               "      a znakovou sadu spojení určuje --charset, jinak SET NAMES na začátku skriptu; bez\n"
               "      nich se čte UTF-8 a soubor, který v UTF-8 není, jako Windows-1250. Skript se\n"
               "      nejprve celý přečte: znak NUL, text mimo svou znakovou sadu, soubor z UTF-8\n"
               "      i jiných bajtů nebo příkaz delší než 10 MB jej odmítnou dřív, než se cokoli spustí.\n"
               "      Na první chybě skončí a vrátí zpět změny od posledního COMMIT, jinak vše potvrdí.\n"
               "      Na chybový výstup píše číslo, řádek a čas každého příkazu, na výstup záznamy\n"
               "      dotazů: řádek názvů polí a záznamy, pole oddělená tabulátorem, výsledky oddělené\n"
               "      prázdným řádkem; NULL je prázdné pole, znaky \\ tabulátor LF CR se píší \\\\ \\t \\n "
               "\\r,\n"
               "      binární hodnoty (BLOB SUB_TYPE BINARY, CHAR a VARCHAR v OCTETS) šestnáctkově\n"
               "      velkými písmeny (00FF10).\n"
               "      Transakce jako v isql: SNAPSHOT, zápis povolen, čeká na zamčené záznamy; příkaz\n"
               "      SET TRANSACTION ve skriptu platí tak jako v isql.\n"
               "      Příklad: velurion-cli run data.fdb skript.sql > vysledky.tsv\n"
               "%4"
               "\n"
               "Přepínače:\n"
               "  --format FORMÁT  formát souboru, též --format=FORMÁT\n"
               "  --force          přepsat existující výstupní soubor\n"
               "  --table TABULKA  tabulka, do níž vkládá skript sql a firebird-sql\n"
               "  --param NÁZEV=HODNOTA  hodnota parametru :NÁZEV v SQL (export, run; lze opakovat);\n"
               "                   předá se jako parametr, do textu příkazu se nevkládá\n"
               "  --isolation IZOLACE  run: %5\n"
               "  --read-only      run: transakce jen pro čtení\n"
               "  --no-wait        run: na zamčený záznam nečekat, konflikt ohlásit hned\n"
               "  --lock-timeout SEKUNDY  run: na zamčený záznam čekat nejvýše tolik sekund\n"
               "  --user UŽIVATEL  uživatel databáze (jinak ze souboru brizolan.ini)\n"
               "  --role ROLE      role, se kterou se připojit\n"
               "  --charset SADA   znaková sada spojení (výchozí UTF8); u run i skriptu\n"
               "  -h, --help       tato nápověda\n"
               "  --               další parametry nejsou přepínače (např. soubor -data.csv)\n"
               "\n"
               "DATABÁZE je soubor, nebo databáze na serveru: server[/port]:cesta nebo alias,\n"
               "např. db.firma.cz/3050:/data/ucto.fdb nebo [::1]:ucto.\n"
               "Účet k databázi se čte ze souboru brizolan.ini vedle programu (jinak SYSDBA).\n"
               "Heslo k serveru se čte z proměnné prostředí ISC_PASSWORD, jinak se na ně příkaz zeptá\n"
               "v terminálu; na příkazovém řádku se nezadává.\n"
               "Návratový kód: 0 úspěch, 1 chyba databáze nebo souboru, 2 chybné použití, 130 přerušeno\n"
               "(Ctrl+C nebo SIGTERM: rozpracovaný příkaz se zastaví, soubor nevznikne, nepotvrzené změny\n"
               "se vrátí zpět).\n")
        .arg(exportFormatNames().join(QStringLiteral(", ")), kImportFormats.join(QStringLiteral(", ")),
             ddlCommandHelp(), adminCommandsHelp(), ParameterArguments::isolationNames());
}

// Help, or no command at all, prints the help text: exit code 0 with --help and 2 without a
// command. Every option that belongs to another command is refused before any dispatch or
// connection.
int runCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    try {
        const Arguments p = parse(args);
        if (p.help || p.positional.isEmpty()) {
            out << helpText();
            out.flush();
            return p.help ? kExitSuccess : kExitUsage;
        }
        const QString command = p.positional.first();
        // --table has meaning only for export.
        if (!p.table.isEmpty() && command != QLatin1String("export"))
            throw UsageError{QStringLiteral("Přepínač --table patří jen k příkazu export.")};
        if (!p.parameters.isEmpty() && command != QLatin1String("export") && command != QLatin1String("run"))
            throw UsageError{QStringLiteral("Přepínač --param patří jen k příkazům export a run.")};
        if (!p.transactionOptions.isEmpty() && command != QLatin1String("run"))
            throw UsageError{
                QStringLiteral("Přepínač %1 patří jen k příkazu run.").arg(p.transactionOptions.first())};
        // Refused whatever the order in which the two switches were given.
        if (p.transaction.noWait && p.transaction.lockTimeout > 0)
            throw UsageError{QStringLiteral("Přepínače --no-wait a --lock-timeout se vylučují: bez čekání "
                                            "není na co čekat.")};
        if (command == QLatin1String("export"))
            return exportQuery(p);
        if (command == QLatin1String("structure"))
            return printStructure(p, out);
        if (command == QLatin1String("import"))
            return importFile(p);
        if (command == QLatin1String("ddl"))
            return runDdlCommand(p.positional.mid(1), p.format, p.force, p.connect, out, err);
        if (command == QLatin1String("run"))
            return runScriptCommand(p.positional.mid(1), p.format, p.connect, p.transaction, p.parameters,
                                    out, err);
        // Checked before dispatch because runAdminCommand runs any name it does not recognise as
        // monitor.
        if (isAdminCommand(command))
            return runAdminCommand(command, p.positional.mid(1), p.format, p.force, p.connect, out, err);
        throw UsageError{QStringLiteral("Neznámý příkaz %1.").arg(command)};
    } catch (...) {
        // Usage, connection, database and interruption errors all end here and become exit codes.
        return reportFailure(err);
    }
}
