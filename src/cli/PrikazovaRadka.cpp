/*
 * Runs the export, structure and import commands of velurion-cli and hands ddl on to
 * runDdlCommand. spustitPrikaz either prints the help or dispatches on the first positional word,
 * after rozebrat has split the arguments into positional words and one --format value. Each
 * command checks its word count and format, attaches with pripojit and does its work. Failures are
 * thrown as ChybaPouziti, as ChybaPripojeni or as any other exception, and spustitPrikaz turns
 * each into a message on err and an exit code.
 */
#include "cli/PrikazovaRadka.h"

#include <QCoreApplication>
#include <QDir>

#include "cli/DdlCommand.h"
#include "cli/ProudZaznamu.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/RegionalSettings.h"
#include "database/Struktura.h"
#include "export/ExportDataset.h"
#include "export/ZapisovacExportu.h"
#include "history/Settings.h"
#include "import/ZapisImportu.h"

namespace {

// The order matters: exportovat takes a format's position in this list, counted from 1, as its
// writer type.
const QStringList kFormatyExportu = {QStringLiteral("xml"), QStringLiteral("json"), QStringLiteral("sql"),
                                     QStringLiteral("csv"), QStringLiteral("html"), QStringLiteral("ds"),
                                     QStringLiteral("dsz")};
const QStringList kFormatyImportu = {QStringLiteral("xml"), QStringLiteral("tsv")};

// Thrown for a command line that cannot be carried out; nothing has been touched yet.
struct ChybaPouziti
{
    // Caught by its own clause in spustitPrikaz, which appends the help hint and returns
    // kKodPouziti.
    QString zprava;
};

// Thrown when the attachment itself fails, so the message gets the window's connection prefix.
struct ChybaPripojeni
{
    // spustitPrikaz puts a line about the database connection before this text and returns
    // kKodChyba.
    QString zprava;
};

struct Parametry
{
    // The first word is the command name, so a command with n arguments needs n+1 words here.
    QStringList pozicni;
    QString format;
    // Set by -h or --help at any position, even after the command name.
    bool napoveda = false;
};

// "-" alone is positional, "-- comment" holds a blank and is positional too, while "--" and "-x"
// count as options.
bool jePrepinac(const QString &arg)
{
    // An SQL text may begin with "-" (a comment); only a single word counts as an option.
    if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : arg) {
        if (c.isSpace())
            return false;
    }
    return true;
}

Parametry rozebrat(const QStringList &args)
{
    Parametry p;
    bool konecPrepinacu = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // After "--" every word is positional, "--help" included.
        if (konecPrepinacu || !jePrepinac(arg)) {
            p.pozicni << arg;
        } else if (arg == QLatin1String("--")) {
            konecPrepinacu = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            p.napoveda = true;
        } else if (arg == QLatin1String("--format")) {
            if (i + 1 >= args.size())
                throw ChybaPouziti{QStringLiteral("Přepínač --format potřebuje hodnotu.")};
            // The next word is taken whatever it looks like; a later --format replaces an earlier
            // one.
            p.format = args.at(++i);
        } else if (arg.startsWith(QLatin1String("--format="))) {
            // 9 is the length of "--format=".
            p.format = arg.mid(9);
        } else {
            // Any other single word starting with '-' is refused, so a file named "-data.csv"
            // needs "--" before it.
            throw ChybaPouziti{QStringLiteral("Neznámý přepínač %1.").arg(arg)};
        }
    }
    return p;
}

void pozadovatPocet(const Parametry &p, int pocet, const QString &tvar)
{
    // For export the count is 3, so exactly 4 words are required; first() is safe because
    // spustitPrikaz comes here only with at least one word.
    if (p.pozicni.size() != pocet + 1)
        throw ChybaPouziti{QStringLiteral("Příkaz %1 má tvar: velurion-cli %2").arg(p.pozicni.first(), tvar)};
}

QString pozadovatFormat(const Parametry &p, const QStringList &povolene)
{
    if (p.format.isEmpty())
        throw ChybaPouziti{
            QStringLiteral("Chybí přepínač --format (%1).").arg(povolene.join(QLatin1Char('|')))};
    // Compared and returned in lower case; the error message quotes the value as typed.
    const QString format = p.format.toLower();
    if (!povolene.contains(format))
        throw ChybaPouziti{QStringLiteral("Neznámý formát %1; povolené jsou: %2.")
                               .arg(p.format, povolene.join(QStringLiteral(", ")))};
    return format;
}

// The same account and character set as the window's connection.
void pripojit(Connection &spojeni, const QString &databaze)
{
    // The account is read from the settings in the program's own directory on every attachment.
    const Settings::Account ucet = Settings(QCoreApplication::applicationDirPath()).account();
    spojeni.setDatabaseName(databaze);
    spojeni.setUserName(ucet.user);
    spojeni.setPassword(ucet.password);
    spojeni.setCharSet(QStringLiteral("UTF8"));
    try {
        spojeni.open();
    } catch (const DatabaseError &e) {
        // Only DatabaseError becomes a connection failure; other exceptions pass up unchanged.
        throw ChybaPripojeni{e.message()};
    }
}

void ulozitDataset(Dataset &vysledek, const QString &format, const QString &soubor)
{
    // Only "ds" is saved plain; any other format that reaches here is saved compressed.
    if (format == QLatin1String("ds"))
        UlozitDataset(vysledek, soubor);
    else
        UlozitDatasetKomprimovany(vysledek, soubor);
}

int exportovat(const Parametry &p)
{
    pozadovatPocet(p, 3, QStringLiteral("export DATABÁZE \"SQL\" SOUBOR --format FORMÁT"));
    const QString format = pozadovatFormat(p, kFormatyExportu);
    Connection spojeni;
    pripojit(spojeni, p.pozicni.at(1));
    Query dotaz(spojeni);
    dotaz.setSql(p.pozicni.at(2));
    // As in the window, the statement type reported by the server decides; anything else is never run.
    dotaz.prepare();
    if (!dotaz.returnsRows())
        throw DatabaseError(QStringLiteral("Příkaz nevrací žádná data."));
    const QString soubor = p.pozicni.at(3);
    // Example: csv sits at index 3 and gives typ 4, while ds gives 6 and dsz gives 7.
    const int typ = kFormatyExportu.indexOf(format) + 1;
    // A type outside TypXML..TypHTML is opened whole and saved as a dataset.
    if (typ < TypXML || typ > TypHTML) {
        dotaz.open();
        ulozitDataset(dotaz, format, soubor);
        return kKodUspech;
    }
    // Text formats are written while the engine still fetches: nothing waits for the whole result.
    SouborovyVystup vystup(soubor);
    const std::unique_ptr<ZapisovacExportu> zapisovac =
        VytvoritZapisovac(typ, vystup, soubor, RegionalSettings::current());
    zapisovac->zacatek(dotaz.fieldDefs());
    // ProudZaznamu passes the rows in blocks of kChunkRows, and each block goes to the writer in
    // full.
    ProudZaznamu(dotaz, ColumnTable::kChunkRows,
                 [&](const ColumnTable &blok) { zapisovac->radky(blok, 0, blok.rowCount()); });
    zapisovac->konec();
    // commit() comes after konec(); an exception while fetching or writing skips it.
    vystup.commit();
    return kKodUspech;
}

int vypsatStrukturu(const Parametry &p, QTextStream &out)
{
    pozadovatPocet(p, 1, QStringLiteral("structure DATABÁZE"));
    if (!p.format.isEmpty())
        throw ChybaPouziti{QStringLiteral("Příkaz structure nemá přepínač --format.")};
    const QString databaze = p.pozicni.at(1);
    Connection spojeni;
    pripojit(spojeni, databaze);
    const QStringList radky = TextTabulek(spojeni, databaze, spojeni.tableNames());
    // Built whole first, so a failing table leaves no partial listing behind.
    QString text;
    for (const QString &radek : radky) {
        text += radek;
        // Each line ends with CRLF.
        text += QLatin1String("\r\n");
    }
    out << text;
    out.flush();
    // A failed write to standard output is reported through the catch-all as an error with
    // kKodChyba.
    if (out.status() != QTextStream::Ok)
        throw DatabaseError(QStringLiteral("Výpis nelze zapsat na výstup."));
    return kKodUspech;
}

int importovat(const Parametry &p)
{
    pozadovatPocet(p, 3, QStringLiteral("import DATABÁZE TABULKA SOUBOR --format FORMÁT"));
    const QString format = pozadovatFormat(p, kFormatyImportu);
    Connection spojeni;
    pripojit(spojeni, p.pozicni.at(1));
    // The table name and the file go to ImportovatSoubor as typed.
    ImportovatSoubor(spojeni, p.pozicni.at(2), p.pozicni.at(3), format);
    return kKodUspech;
}

int chyba(QTextStream &err, const QString &zprava, int kod)
{
    err << zprava << '\n';
    err.flush();
    return kod;
}

} // namespace

QString napovedaCli()
{
    QString text = QStringLiteral(
        "Použití: velurion-cli PŘÍKAZ PARAMETRY [PŘEPÍNAČE]\n"
        "\n"
        "Příkazy:\n"
        "  export DATABÁZE \"SQL\" SOUBOR --format FORMÁT\n"
        "      Uloží výsledek dotazu do souboru (xml, json, sql, csv, html, ds, dsz).\n"
        "      Příklad: velurion-cli export data.fdb \"SELECT * FROM ZAKAZNICI\" zakaznici.csv --format csv\n"
        "  structure DATABÁZE\n"
        "      Vypíše text záložky Tabulky: tabulky databáze a strukturu jejich sloupců.\n"
        "      Příklad: velurion-cli structure data.fdb > tabulky.txt\n"
        "  import DATABÁZE TABULKA SOUBOR --format FORMÁT\n"
        "      Načte záznamy ze souboru (xml, tsv) a zapíše je do tabulky.\n"
        "      Příklad: velurion-cli import data.fdb ZAKAZNICI zakaznici.xml --format xml\n"
        "\n"
        "Přepínače:\n"
        "  --format FORMÁT  formát souboru, též --format=FORMÁT\n"
        "  -h, --help       tato nápověda\n"
        "  --               další parametry nejsou přepínače (např. soubor -data.csv)\n"
        "\n"
        "Účet k databázi se čte ze souboru brizolan.ini vedle programu (jinak SYSDBA).\n"
        "Návratový kód: 0 úspěch, 1 chyba databáze nebo souboru, 2 chybné použití.\n");
    // The ddl entry goes in before the options section, or at the end when that heading is not
    // found.
    const int options = text.indexOf(QStringLiteral("\nPřepínače:"));
    return text.insert(options < 0 ? text.size() : options, ddlCommandHelp());
}

int spustitPrikaz(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString odkaz = QStringLiteral("\nNápověda: velurion-cli --help");
    try {
        // ddl is tested before rozebrat, which would refuse an option such as --force as unknown.
        if (isDdlCommand(args))
            return runDdlCommand(args, out, err);
        const Parametry p = rozebrat(args);
        if (p.napoveda || p.pozicni.isEmpty()) {
            out << napovedaCli();
            out.flush();
            // With no words at all the help is printed too, but the exit code is kKodPouziti.
            return p.napoveda ? kKodUspech : kKodPouziti;
        }
        const QString prikaz = p.pozicni.first();
        if (prikaz == QLatin1String("export"))
            return exportovat(p);
        if (prikaz == QLatin1String("structure"))
            return vypsatStrukturu(p, out);
        if (prikaz == QLatin1String("import"))
            return importovat(p);
        throw ChybaPouziti{QStringLiteral("Neznámý příkaz %1.").arg(prikaz)};
    } catch (const ChybaPouziti &e) {
        return chyba(err, e.zprava + odkaz, kKodPouziti);
    } catch (const ChybaPripojeni &e) {
        return chyba(err, QStringLiteral("Chyba připojení k databázi.\n") + e.zprava, kKodChyba);
    } catch (...) {
        // Every other exception, including DatabaseError thrown by the commands, ends here with
        // kKodChyba.
        return chyba(err, QStringLiteral("Chyba: ") + currentErrorMessage(), kKodChyba);
    }
}
