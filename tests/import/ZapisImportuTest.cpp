#include "database/DatabaseError.h"
#include "database/MemoryDataset.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "export/ExportXML.h"
#include "import/ImportError.h"
#include "import/LoadError.h"
#include "import/NacitaniSouboru.h"
#include "import/ZapisImportu.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QString kTabulka = QStringLiteral("CREATE TABLE KNIHY (ID INTEGER NOT NULL PRIMARY KEY, NAZEV "
                                        "VARCHAR(40), CENA NUMERIC(10,2), VYDANO DATE, "
                                        "\"Cas vlozeni\" TIMESTAMP, DOBA TIME)");

class ZapisImportu : public ::testing::Test
{
protected:
    void SetUp() override { RegionalSettings::setCurrent(TestSupport::czech()); }

    Connection &spojeni() { return m_db.connection(); }

    QList<QStringList> obsah(const QString &tabulka) { return TestSupport::tableRows(spojeni(), tabulka); }

    QString soubor(const QByteArray &obsah)
    {
        const QString path = m_db.folder() + QStringLiteral("/vstup.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(obsah);
        return path;
    }

    void nacist(MemoryDataset &zdroj, Query &dotaz, const QString &tabulka, const QByteArray &xml)
    {
        zdroj.open(DefinicePoliTabulky(spojeni(), dotaz, tabulka));
        NacistXML(zdroj, soubor(xml));
    }

    TestSupport::TempDatabase m_db{{kTabulka}};
};

TEST_F(ZapisImportu, DefinitionsComeFromAOneRowQueryLeftClosed)
{
    m_db.exec({"CREATE TABLE \"Malá tabulka\" (\"id\" INTEGER, \"s mezerou\" VARCHAR(5) NOT NULL)"});
    Query dotaz(spojeni());
    const QVector<FieldDef> defs = DefinicePoliTabulky(spojeni(), dotaz, QStringLiteral("Malá tabulka"));
    ASSERT_EQ(defs.size(), 2);
    EXPECT_EQ(defs[0].name, "id");
    EXPECT_EQ(defs[1].name, "s mezerou");
    EXPECT_TRUE(defs[1].required);
    EXPECT_FALSE(dotaz.isActive());

    EXPECT_THROW(DefinicePoliTabulky(spojeni(), dotaz, QStringLiteral("NENI")), DatabaseError);
    EXPECT_FALSE(dotaz.isActive());
}

TEST_F(ZapisImportu, WritesEveryRecordAsLoadedOrEditedAndCommits)
{
    Query dotaz(spojeni());
    MemoryDataset zdroj;
    nacist(zdroj, dotaz, "KNIHY",
           "<data><zaznam><NAZEV>Babička</NAZEV><CENA>12,5</CENA><VYDANO>1855-01-01</VYDANO></zaznam>"
           "<zaznam><NAZEV>Kytice</NAZEV><Cas_x0020_vlozeni>2024-03-05 14:07:09</Cas_x0020_vlozeni>"
           "<DOBA>08:30:00</DOBA></zaznam></data>");
    zdroj.setText(1, 1, QStringLiteral("Kytice z pověstí"));

    ImportovatZaznamy(spojeni(), dotaz, zdroj, "KNIHY");

    EXPECT_FALSE(dotaz.isActive());
    EXPECT_FALSE(spojeni().transaction().isActive());
    EXPECT_EQ(zdroj.recordCount(), 2);
    EXPECT_FALSE(zdroj.controlsDisabled());
    const QList<QStringList> ocekavane = {
        {"1", "Babička", "12,5", "01.01.1855", "<null>", "<null>"},
        {"2", "Kytice z pověstí", "<null>", "<null>", "05.03.2024 14:07:09", "8:30:00"}};
    EXPECT_EQ(obsah("KNIHY"), ocekavane);
}

TEST_F(ZapisImportu, FailureRollsBackEverythingAndNamesTheRecord)
{
    m_db.exec({"INSERT INTO KNIHY (ID, NAZEV) VALUES (3, 'puvodni')"});
    const QList<QStringList> predtim = obsah("KNIHY");

    struct Pripad
    {
        const char *jmeno;
        QByteArray xml;
        int zaznam;
        const char *vZprave; // part of the database's message
    };
    const Pripad pripady[] = {
        {"duplicate key on the third",
         "<data><z><NAZEV>a</NAZEV></z><z><NAZEV>b</NAZEV></z><z><NAZEV>c</NAZEV></z><z><NAZEV>d</NAZEV></"
         "z></data>",
         3, "PRIMARY"},
        {"too long for the column",
         "<data><z><NAZEV>a</NAZEV></z><z><NAZEV>" + QByteArray(60, 'x') + "</NAZEV></z></data>", 2, ""},
    };
    for (const Pripad &p : pripady) {
        Query dotaz(spojeni());
        MemoryDataset zdroj;
        nacist(zdroj, dotaz, "KNIHY", p.xml);
        const int nacteno = zdroj.recordCount();
        try {
            ImportovatZaznamy(spojeni(), dotaz, zdroj, "KNIHY");
            ADD_FAILURE() << p.jmeno << ": no error";
        } catch (const ImportError &e) {
            EXPECT_EQ(e.record(), p.zaznam) << p.jmeno << ": " << e.what();
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("Import záznamu č. %1 selhal:\r\n").arg(p.zaznam)))
                << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String(p.vZprave))) << e.what();
        }
        EXPECT_FALSE(dotaz.isActive()) << p.jmeno;
        EXPECT_FALSE(spojeni().transaction().isActive()) << p.jmeno;
        EXPECT_FALSE(zdroj.controlsDisabled()) << p.jmeno;
        EXPECT_FALSE(dotaz.controlsDisabled()) << p.jmeno;
        EXPECT_EQ(zdroj.recordCount(), nacteno) << p.jmeno;
        EXPECT_EQ(obsah("KNIHY"), predtim) << p.jmeno;
    }
}

TEST_F(ZapisImportu, ImportingTwiceRepeatsTheIdsAndIsRefused)
{
    Query dotaz(spojeni());
    MemoryDataset zdroj;
    nacist(zdroj, dotaz, "KNIHY", "<data><z><NAZEV>a</NAZEV></z><z><NAZEV>b</NAZEV></z></data>");
    ImportovatZaznamy(spojeni(), dotaz, zdroj, "KNIHY");
    const QList<QStringList> poPrvnim = obsah("KNIHY");
    ASSERT_EQ(poPrvnim.size(), 2);
    try {
        ImportovatZaznamy(spojeni(), dotaz, zdroj, "KNIHY");
        FAIL() << "no error";
    } catch (const ImportError &e) {
        EXPECT_EQ(e.record(), 1);
    }
    EXPECT_EQ(obsah("KNIHY"), poPrvnim);
}

TEST_F(ZapisImportu, ExportedTableComesBackTheSame)
{
    m_db.exec(
        {"CREATE TABLE KOPIE (ID INTEGER NOT NULL PRIMARY KEY, NAZEV VARCHAR(40), CENA NUMERIC(10,2), "
         "VYDANO DATE, \"Cas vlozeni\" TIMESTAMP, DOBA TIME)",
         "INSERT INTO KNIHY VALUES (1, 'R&D <beta>', 12.5, '2024-03-05', '2024-03-05 14:07:09', '23:59:58')",
         "INSERT INTO KNIHY VALUES (2, NULL, NULL, NULL, NULL, NULL)",
         "INSERT INTO KNIHY VALUES (3, 'Žluťoučký kůň \"úpěl\"', -0.01, '1900-02-28', '2000-01-01 00:00:00', "
         "'00:00:00')"});
    const QString xml = m_db.folder() + QStringLiteral("/export.xml");
    {
        Query vysledek(spojeni());
        vysledek.setSql(QStringLiteral("SELECT * FROM KNIHY"));
        vysledek.open();
        UlozitXML(vysledek, xml);
        vysledek.close();
    }
    Query dotaz(spojeni());
    MemoryDataset zdroj;
    zdroj.open(DefinicePoliTabulky(spojeni(), dotaz, "KOPIE"));
    NacistXML(zdroj, xml);
    ImportovatZaznamy(spojeni(), dotaz, zdroj, "KOPIE");
    EXPECT_EQ(obsah("KOPIE"), obsah("KNIHY"));
}

TEST_F(ZapisImportu, ImportFileWithoutAWindow)
{
    ImportovatSoubor(spojeni(), "KNIHY", soubor("ID\tNAZEV\tCENA\nx\t1,25\n\ny\n"), "tsv");
    const QList<QStringList> ocekavane = {{"1", "x", "1,25", "<null>", "<null>", "<null>"},
                                          {"2", "y", "<null>", "<null>", "<null>", "<null>"}};
    EXPECT_EQ(obsah("KNIHY"), ocekavane);

    EXPECT_THROW(ImportovatSoubor(spojeni(), "KNIHY", soubor("<data/>"), "xml"), ImportError);
    EXPECT_THROW(ImportovatSoubor(spojeni(), "KNIHY", soubor("<data>"), "xml"), LoadError);
    EXPECT_THROW(ImportovatSoubor(spojeni(), "KNIHY", soubor("x"), "json"), ImportError);
    EXPECT_EQ(obsah("KNIHY"), ocekavane);
}

} // namespace
