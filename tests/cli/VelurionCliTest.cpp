#include "cli/PrikazovaRadka.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/Struktura.h"
#include "database/Transaction.h"
#include "export/ExportCSV.h"
#include "export/ExportDataset.h"
#include "export/ExportHTML.h"
#include "export/ExportJSON.h"
#include "export/ExportSQL.h"
#include "export/ExportXML.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <functional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QStringList kSchema = {
    QStringLiteral(
        "CREATE TABLE KNIHY (ID INTEGER NOT NULL PRIMARY KEY, NAZEV VARCHAR(40) DEFAULT "
        "'Žluťoučký kůň', CENA NUMERIC(10,2), VYDANO DATE, ZMENA TIMESTAMP, POZNAMKA BLOB SUB_TYPE TEXT)"),
    QStringLiteral("CREATE TABLE PRAZDNA (ID INTEGER, KOD CHAR(3) NOT NULL)"),
    QStringLiteral("INSERT INTO KNIHY VALUES (1, 'Babička', 249.90, '1855-05-01', '2024-03-05 14:07:09', "
                   "'řádek 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'řádek 2')"),
    QStringLiteral("INSERT INTO KNIHY VALUES (2, 'A | \"B\" & <C>', -0.5, NULL, NULL, NULL)"),
    QStringLiteral("INSERT INTO KNIHY (ID) VALUES (3)"),
};

const QString kVyber = QStringLiteral("SELECT * FROM KNIHY ORDER BY ID");

struct Vysledek
{
    int kod = -1;
    QByteArray out;
    QByteArray err;
};

QByteArray nacist(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void zapsat(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class VelurionCli : public ::testing::Test
{
protected:
    void SetUp() override { RegionalSettings::setCurrent(TestSupport::czech()); }

    Vysledek spustit(const QStringList &args)
    {
        Vysledek v;
        QTextStream out(&v.out);
        QTextStream err(&v.err);
        v.kod = spustitPrikaz(args, out, err);
        out.flush();
        err.flush();
        return v;
    }

    // The real program, in its own process; the file must not be attached here meanwhile.
    Vysledek spustitProgram(const QStringList &args)
    {
        m_db.connection().close();
        QProcess p;
        p.start(QStringLiteral(VELURION_CLI_PATH), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        Vysledek v;
        v.kod = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        v.out = p.readAllStandardOutput();
        v.err = p.readAllStandardError();
        m_db.connection().open();
        return v;
    }

    QString cesta(const QString &name) const { return m_db.folder() + QLatin1Char('/') + name; }

    QByteArray ocekavanyExport(const QString &format, const QString &sql, const QString &file)
    {
        Query q(m_db.connection());
        q.setSql(sql);
        q.open();
        QByteArray bytes;
        if (format == "xml")
            bytes = VytvoritXML(q);
        else if (format == "json")
            bytes = VytvoritJSON(q);
        else if (format == "sql")
            bytes = VytvoritSQL(q, file);
        else if (format == "csv")
            bytes = VytvoritCSV(q, true, QLatin1Char('|'));
        else if (format == "html")
            bytes = VytvoritHTML(q, QStringLiteral("tabulka"), true, kRazitko);
        else if (format == "ds")
            bytes = VytvoritDataset(q);
        else
            bytes = VytvoritDatasetKomprimovany(q);
        q.close();
        m_db.connection().transaction().commit();
        return bytes;
    }

    QList<QStringList> obsah(const QString &tabulka)
    {
        return TestSupport::tableRows(m_db.connection(), tabulka);
    }

    QByteArray ocekavanaStruktura()
    {
        Connection &c = m_db.connection();
        QByteArray text;
        for (const QString &line : TextTabulek(c, m_db.path(), tableNames(c)))
            text += line.toUtf8() + "\r\n";
        c.transaction().commit();
        return text;
    }

    // The page without the line of the time stamp, which differs between two writes.
    static QList<QByteArray> bezRazitka(const QByteArray &html, const QByteArray &vzor)
    {
        const QByteArray stamp = RazitkoHTML(kRazitko, RegionalSettings::current()).toUtf8();
        const QList<QByteArray> vzorRadky = vzor.split('\n');
        QList<QByteArray> radky = html.split('\n');
        for (int i = 0; i < vzorRadky.size() && i < radky.size(); ++i) {
            if (vzorRadky[i].contains(stamp))
                radky.removeAt(i);
        }
        return radky;
    }

    static inline const QDateTime kRazitko{QDate(2001, 2, 3), QTime(4, 5, 6)};
    TestSupport::TempDatabase m_db{kSchema};
};

class ExportFormatu : public VelurionCli, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ExportFormatu, WritesWhatTheWindowsWriterWrites)
{
    const QString format = QString::fromLatin1(GetParam());
    // Neither the extension nor its absence decides the format.
    const QString out = cesta(QStringLiteral("vysledek dat.txt"));
    for (const QString &sql : {kVyber, QStringLiteral("SELECT * FROM PRAZDNA")}) {
        const Vysledek v = spustit({"export", m_db.path(), sql, out, "--format", format});
        ASSERT_EQ(v.kod, 0) << v.err.toStdString();
        EXPECT_TRUE(v.err.isEmpty());
        EXPECT_TRUE(v.out.isEmpty());
        const QByteArray ocekavane = ocekavanyExport(format, sql, out);
        const QByteArray zapsane = nacist(out);
        if (format == "html")
            EXPECT_EQ(bezRazitka(zapsane, ocekavane), bezRazitka(ocekavane, ocekavane)) << sql.toStdString();
        else
            EXPECT_EQ(zapsane, ocekavane) << sql.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(VsechnyFormaty, ExportFormatu,
                         ::testing::Values("xml", "json", "sql", "csv", "html", "ds", "dsz"));

TEST_F(VelurionCli, FormatNameIgnoresCaseAndTakesTheEqualsForm)
{
    const QString out = cesta(QStringLiteral("a.csv"));
    ASSERT_EQ(spustit({"export", "--format=JSON", m_db.path(), kVyber, out}).kod, 0);
    EXPECT_EQ(nacist(out), ocekavanyExport("json", kVyber, out));
}

TEST_F(VelurionCli, StructureIsTheTabulkyTextWithCrLf)
{
    const QByteArray ocekavane = ocekavanaStruktura();
    ASSERT_TRUE(ocekavane.contains("Žluťoučký kůň")) << ocekavane.toStdString();
    const Vysledek v = spustit({"structure", m_db.path()});
    ASSERT_EQ(v.kod, 0) << v.err.toStdString();
    EXPECT_EQ(v.out, ocekavane);
    EXPECT_TRUE(v.err.isEmpty());
}

TEST_F(VelurionCli, RealProgramWritesStructureBytesAndExports)
{
    // The program reads the regional settings of the environment, as the window does.
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale::system()));
    const QByteArray struktura = ocekavanaStruktura();
    const QString out = cesta(QStringLiteral("knihy.csv"));
    const QByteArray csv = ocekavanyExport("csv", kVyber, out);

    Vysledek v = spustitProgram({"structure", m_db.path()});
    ASSERT_EQ(v.kod, 0) << v.err.toStdString();
    EXPECT_EQ(v.out, struktura);

    v = spustitProgram({"export", m_db.path(), kVyber, out, "--format", "csv"});
    ASSERT_EQ(v.kod, 0) << v.err.toStdString();
    EXPECT_EQ(nacist(out), csv);

    v = spustitProgram({"export", m_db.path(), "DELETE FROM KNIHY", out + "2", "--format", "csv"});
    EXPECT_EQ(v.kod, 1);
    EXPECT_TRUE(QString::fromUtf8(v.err).contains("Příkaz nevrací žádná data.")) << v.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + "2"));

    v = spustitProgram({"--help"});
    EXPECT_EQ(v.kod, 0);
    EXPECT_TRUE(v.out.startsWith("Použití: velurion-cli"));
}

TEST_F(VelurionCli, ImportsTsvAndXmlFiles)
{
    const QString tsv = cesta(QStringLiteral("vstup.tsv"));
    zapsat(tsv, "\xEF\xBB\xBFID\tKOD\r\nMáj\r\nDub\r\n");
    Vysledek v = spustit({"import", m_db.path(), "PRAZDNA", tsv, "--format", "tsv"});
    ASSERT_EQ(v.kod, 0) << v.err.toStdString();
    EXPECT_EQ(obsah("PRAZDNA"), (QList<QStringList>{{"1", "Máj"}, {"2", "Dub"}}));

    m_db.exec({"DELETE FROM KNIHY"});
    const QString xml = cesta(QStringLiteral("vstup.xml"));
    zapsat(xml, "<data><zaznam><NAZEV>Kytice</NAZEV><CENA>99,9</CENA></zaznam>"
                "<zaznam><NAZEV>Máj</NAZEV><VYDANO>01.05.1836</VYDANO></zaznam></data>");
    v = spustit({"import", m_db.path(), "KNIHY", xml, "--format", "XML"});
    ASSERT_EQ(v.kod, 0) << v.err.toStdString();
    EXPECT_EQ(obsah("KNIHY"), (QList<QStringList>{{"1", "Kytice", "99,9", "<null>", "<null>", "<null>"},
                                                  {"2", "Máj", "<null>", "01.05.1836", "<null>", "<null>"}}));
}

TEST_F(VelurionCli, FailedImportWritesNothing)
{
    struct Pripad
    {
        const char *tabulka;
        QByteArray obsah;
        const char *format;
        const char *zprava;
    };
    const QList<Pripad> pripady = {
        {"PRAZDNA", "<data><zaznam><KOD>ABCDE</KOD></zaznam>", "xml", "XML"},
        {"PRAZDNA", "<data/>", "xml", "Tabulka není naplněná daty."},
        {"NENI_TABULKA", "ID\tKOD\nx\n", "tsv", "NENI_TABULKA"},
        {"KNIHY", "ID\tNAZEV\tCENA\nA\tneni cislo\n", "tsv", ""},
    };
    const QString vstup = cesta(QStringLiteral("vstup"));
    for (const Pripad &p : pripady) {
        zapsat(vstup, p.obsah);
        const Vysledek v = spustit({"import", m_db.path(), p.tabulka, vstup, "--format", p.format});
        EXPECT_EQ(v.kod, 1) << p.obsah.toStdString();
        EXPECT_TRUE(v.err.startsWith("Chyba")) << v.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(v.err).contains(QString::fromUtf8(p.zprava))) << v.err.toStdString();
    }
    const Vysledek v = spustit({"import", m_db.path(), "PRAZDNA", cesta("chybi.xml"), "--format", "xml"});
    EXPECT_EQ(v.kod, 1);
    EXPECT_TRUE(obsah("PRAZDNA").isEmpty());
    EXPECT_EQ(obsah("KNIHY").size(), 3);
}

TEST_F(VelurionCli, FailingExportLeavesNoFileAndKeepsAnExistingOne)
{
    struct Pripad
    {
        QString databaze;
        QString sql;
        const char *zprava;
    };
    const QList<Pripad> pripady = {
        {m_db.path(), "DELETE FROM KNIHY", "Chyba: Příkaz nevrací žádná data."},
        {m_db.path(), "UPDATE KNIHY SET NAZEV = 'x'", "Chyba: Příkaz nevrací žádná data."},
        {m_db.path(), "SELECT * FROM NENI_TABULKA", "NENI_TABULKA"},
        {m_db.path(), "SELEKT 1", "Chyba: "},
        {m_db.path(), "SELECT 1 / 0 FROM KNIHY", "Chyba: "},
        {cesta("chybi.fdb"), kVyber, "Chyba připojení k databázi.\n"},
    };
    const QString novy = cesta(QStringLiteral("novy.xml"));
    const QString stary = cesta(QStringLiteral("stary.xml"));
    zapsat(stary, "puvodni obsah");
    for (const Pripad &p : pripady) {
        for (const QString &out : {novy, stary}) {
            const Vysledek v = spustit({"export", p.databaze, p.sql, out, "--format", "xml"});
            EXPECT_EQ(v.kod, 1) << p.sql.toStdString();
            EXPECT_TRUE(QString::fromUtf8(v.err).contains(QString::fromUtf8(p.zprava)))
                << v.err.toStdString();
            EXPECT_TRUE(v.out.isEmpty());
        }
        EXPECT_FALSE(QFileInfo::exists(novy)) << p.sql.toStdString();
        EXPECT_EQ(nacist(stary), "puvodni obsah") << p.sql.toStdString();
    }
    // The statements above were only prepared, never run.
    EXPECT_EQ(obsah("KNIHY").size(), 3);
    EXPECT_EQ(obsah("KNIHY")[0][1], "Babička");

    const Vysledek v = spustit({"export", m_db.path(), kVyber, cesta("neni/slozka.xml"), "--format", "xml"});
    EXPECT_EQ(v.kod, 1);
    EXPECT_TRUE(v.err.startsWith("Chyba: ")) << v.err.toStdString();
}

TEST_F(VelurionCli, LargeResultStreamsInChunksAndAFailureMidwayLeavesNoFile)
{
    m_db.exec({QStringLiteral("CREATE TABLE VELKA (ID INTEGER, NAZEV VARCHAR(30), CENA NUMERIC(18,2))"),
               QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 40000) DO BEGIN "
                              "INSERT INTO VELKA VALUES (:I, 'Žluťoučký kůň ' || :I, :I / 7.0); I = I + 1; "
                              "END END")});
    const QString sql = QStringLiteral("SELECT * FROM VELKA ORDER BY ID");
    for (const QString format : {"csv", "sql", "json"}) {
        const QString out = cesta(QStringLiteral("velka.") + format);
        const Vysledek v = spustit({"export", m_db.path(), sql, out, "--format", format});
        ASSERT_EQ(v.kod, 0) << v.err.toStdString();
        EXPECT_TRUE(nacist(out) == ocekavanyExport(format, sql, out)) << format.toStdString();
    }
    const QString out = cesta(QStringLiteral("preruseny.csv"));
    const Vysledek v = spustit({"export", m_db.path(), "SELECT ID, 1 / (ID - 30000) FROM VELKA ORDER BY ID",
                                out, "--format", "csv"});
    EXPECT_EQ(v.kod, 1);
    EXPECT_TRUE(v.err.startsWith("Chyba: ")) << v.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(
        QDir(m_db.folder()).entryList({QStringLiteral("preruseny*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(VelurionCli, WrongUsageIsRefusedBeforeConnecting)
{
    const QString out = cesta(QStringLiteral("out.xml"));
    const QString chybi = cesta(QStringLiteral("chybi.fdb"));
    const QList<QStringList> pripady = {
        {"frob"},
        {"export", chybi},
        {"export", chybi, kVyber, out},
        {"export", chybi, kVyber, out, "--format", "pdf"},
        {"export", chybi, kVyber, out, "--format"},
        {"export", chybi, kVyber, out, "navic", "--format", "xml"},
        {"export", chybi, kVyber, out, "--format", "xml", "--rychle"},
        {"structure"},
        {"structure", chybi, "--format", "xml"},
        {"import", chybi, "KNIHY", out, "--format", "csv"},
        {"import", chybi, "KNIHY", "--format", "xml"},
    };
    for (const QStringList &args : pripady) {
        const Vysledek v = spustit(args);
        EXPECT_EQ(v.kod, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(v.err.contains("velurion-cli --help")) << v.err.toStdString();
        EXPECT_FALSE(v.err.contains("připojení")) << v.err.toStdString();
        EXPECT_TRUE(v.out.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(VelurionCli, SqlBeginningWithACommentIsNoOption)
{
    const QString out = cesta(QStringLiteral("-vysledek.csv"));
    const QString sql = QStringLiteral("-- vse\n") + kVyber;
    const Vysledek v = spustit({"export", m_db.path(), sql, "--format", "csv", "--", out});
    ASSERT_EQ(v.kod, 0) << v.err.toStdString();
    EXPECT_EQ(nacist(out), ocekavanyExport("csv", kVyber, out));
}

TEST_F(VelurionCli, HelpListsEveryCommandWithAnExample)
{
    for (const QStringList &args :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"export", "--help"}, QStringList{}}) {
        const Vysledek v = spustit(args);
        EXPECT_EQ(v.kod, args.isEmpty() ? 2 : 0);
        const QString text = QString::fromUtf8(v.out);
        for (const char *prikaz : {"velurion-cli export ", "velurion-cli structure ", "velurion-cli import "})
            EXPECT_TRUE(text.contains(QStringLiteral("Příklad: ") + QString::fromLatin1(prikaz))) << prikaz;
        for (const char *volba : {"--format", "--help", "xml, json, sql, csv, html, ds, dsz", "xml, tsv"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(volba))) << volba;
        EXPECT_TRUE(v.err.isEmpty());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
