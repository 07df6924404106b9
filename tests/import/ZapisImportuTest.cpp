/*
 * Tests that records loaded into a MemoryDataset from XML or tab-separated input are written into
 * a database table by ImportovatZaznamy and ImportovatSoubor. The fixture builds a fresh temporary
 * database with the KNIHY table and switches to the Czech regional settings, which the expected
 * decimal, date and time texts depend on. It also writes input files into the database folder. A
 * typical test reads the target table's field definitions with DefinicePoliTabulky, opens the
 * dataset on them, loads a file and imports it. It then checks the rows, the transaction, the
 * query and the dataset's record count and control state. A value that cannot be read is expected
 * as LoadError, a write or pre-write refusal as ImportError, each with a record number and message
 * prefix.
 */
#include "database/DatabaseError.h"
#include "database/MemoryDataset.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "export/ExportXML.h"
#include "import/ImportError.h"
#include "import/LoadError.h"
#include "import/NacitaniSouboru.h"
#include "import/ZapisImportu.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>

namespace {

// Six columns, including a quoted name with a space that the XML input spells Cas_x0020_vlozeni;
// NAZEV holds at most 40 characters, so a 60-character value makes a record fail on writing.
const QString kBooksTable = QStringLiteral("CREATE TABLE KNIHY (ID INTEGER NOT NULL PRIMARY KEY, NAZEV "
                                           "VARCHAR(40), CENA NUMERIC(10,2), VYDANO DATE, "
                                           "\"Cas vlozeni\" TIMESTAMP, DOBA TIME)");

class ZapisImportu : public ::testing::Test
{
protected:
    // Runs before every test, so texts such as "12,5" and "01.01.1855" in the expectations are
    // read and printed with the Czech separators and date order.
    void SetUp() override { RegionalSettings::setCurrent(TestSupport::czech()); }

    Connection &connection() { return m_db.connection(); }

    QList<QStringList> tableRows(const QString &table) { return TestSupport::tableRows(connection(), table); }

    // Every call writes the same vstup.txt and truncates it, so a shorter input never keeps the
    // tail of an earlier, longer one; the returned path is what the load and import functions
    // read.
    QString writeInput(const QByteArray &content)
    {
        const QString path = m_db.folder() + QStringLiteral("/vstup.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }

    // The dataset is opened on the table's field definitions before loading, so the XML elements
    // are matched against exactly the table's columns; the query serves only to read those
    // definitions and is left closed.
    void loadXml(MemoryDataset &source, Query &query, const QString &table, const QByteArray &xml)
    {
        source.open(DefinicePoliTabulky(connection(), query, table));
        NacistXML(source, writeInput(xml));
    }

    // A member, so each test gets its own database with an empty KNIHY table.
    TestSupport::TempDatabase m_db{{kBooksTable}};
};

// Names are kept exactly as stored, lower case and spaces included; a NOT NULL column is marked
// required, and the query is closed again whether the table exists or not.
TEST_F(ZapisImportu, DefinitionsComeFromAQueryLeftClosedWithoutReadingRows)
{
    m_db.exec({"CREATE TABLE \"Malá tabulka\" (\"id\" INTEGER, \"s mezerou\" VARCHAR(5) NOT NULL)"});
    Query query(connection());
    const QVector<FieldDef> defs = DefinicePoliTabulky(connection(), query, QStringLiteral("Malá tabulka"));
    ASSERT_EQ(defs.size(), 2);
    EXPECT_EQ(defs[0].name, "id");
    EXPECT_EQ(defs[1].name, "s mezerou");
    EXPECT_TRUE(defs[1].required);
    EXPECT_FALSE(query.isActive());

    EXPECT_THROW(DefinicePoliTabulky(connection(), query, QStringLiteral("NENI")), DatabaseError);
    EXPECT_FALSE(query.isActive());
}

// The XML carries no ID, yet the expected rows have IDs 1 and 2; missing elements arrive as null,
// shown as "<null>".
TEST_F(ZapisImportu, WritesEveryRecordAsLoadedOrEditedAndCommits)
{
    Query query(connection());
    MemoryDataset source;
    loadXml(source, query, "KNIHY",
            "<data><zaznam><NAZEV>Babička</NAZEV><CENA>12,5</CENA><VYDANO>1855-01-01</VYDANO></zaznam>"
            "<zaznam><NAZEV>Kytice</NAZEV><Cas_x0020_vlozeni>2024-03-05 14:07:09</Cas_x0020_vlozeni>"
            "<DOBA>08:30:00</DOBA></zaznam></data>");
    // Row 1, column 1 is NAZEV of the second record: an edit made after loading is what gets
    // written.
    source.setText(1, 1, QStringLiteral("Kytice z pověstí"));

    ImportovatZaznamy(connection(), query, source, "KNIHY");

    // After a successful import the query is closed, the transaction is committed, and the source
    // keeps its two records with its controls enabled again.
    EXPECT_FALSE(query.isActive());
    EXPECT_FALSE(connection().transaction().isActive());
    EXPECT_EQ(source.recordCount(), 2);
    EXPECT_FALSE(source.controlsDisabled());
    const QList<QStringList> ocekavane = {
        {"1", "Babička", "12,5", "01.01.1855", "<null>", "<null>"},
        {"2", "Kytice z pověstí", "<null>", "<null>", "05.03.2024 14:07:09", "8:30:00"}};
    // DOBA was loaded as "08:30:00" and reads back as "8:30:00" under the Czech time format.
    EXPECT_EQ(tableRows("KNIHY"), ocekavane);
}

// An existing row with ID 3 is the reference state that every failure must leave untouched.
TEST_F(ZapisImportu, FailureRollsBackEverythingAndNamesTheRecord)
{
    m_db.exec({"INSERT INTO KNIHY (ID, NAZEV) VALUES (3, 'puvodni')"});
    const QList<QStringList> predtim = tableRows("KNIHY");

    struct Pripad
    {
        const char *jmeno;
        QByteArray xml;
        int zaznam;
        const char *vZprave; // part of the database's message
    };
    // In the first case records get IDs 1, 2, 3 in order, so the third collides with the existing
    // ID 3 and is the one named; in the second, 60 x's overflow VARCHAR(40) at record 2. An empty
    // vZprave matches any message.
    const Pripad pripady[] = {
        {"duplicate key on the third",
         "<data><z><NAZEV>a</NAZEV></z><z><NAZEV>b</NAZEV></z><z><NAZEV>c</NAZEV></z><z><NAZEV>d</NAZEV></"
         "z></data>",
         3, "PRIMARY"},
        {"too long for the column",
         "<data><z><NAZEV>a</NAZEV></z><z><NAZEV>" + QByteArray(60, 'x') + "</NAZEV></z></data>", 2, ""},
    };
    for (const Pripad &p : pripady) {
        Query query(connection());
        MemoryDataset source;
        loadXml(source, query, "KNIHY", p.xml);
        // Kept so the check below proves a failed import neither drops nor adds records in the
        // source.
        const int nacteno = source.recordCount();
        try {
            ImportovatZaznamy(connection(), query, source, "KNIHY");
            ADD_FAILURE() << p.jmeno << ": no error";
        } catch (const ImportError &e) {
            EXPECT_EQ(e.record(), p.zaznam) << p.jmeno << ": " << e.what();
            // The message starts with the record number and a CRLF, then the database's own text.
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("Import záznamu č. %1 selhal:\r\n").arg(p.zaznam)))
                << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String(p.vZprave))) << e.what();
        }
        EXPECT_FALSE(query.isActive()) << p.jmeno;
        EXPECT_FALSE(connection().transaction().isActive()) << p.jmeno;
        EXPECT_FALSE(source.controlsDisabled()) << p.jmeno;
        EXPECT_FALSE(query.controlsDisabled()) << p.jmeno;
        EXPECT_EQ(source.recordCount(), nacteno) << p.jmeno;
        // Records 1 and 2, written before the failing one, must be gone too: the whole import is
        // undone.
        EXPECT_EQ(tableRows("KNIHY"), predtim) << p.jmeno;
    }
}

// The same source imported again produces IDs 1 and 2 a second time, so record 1 already collides
// and nothing of the second attempt remains.
TEST_F(ZapisImportu, ImportingTwiceRepeatsTheIdsAndIsRefused)
{
    Query query(connection());
    MemoryDataset source;
    loadXml(source, query, "KNIHY", "<data><z><NAZEV>a</NAZEV></z><z><NAZEV>b</NAZEV></z></data>");
    // The query can be reused for the second import because the first one leaves it closed.
    ImportovatZaznamy(connection(), query, source, "KNIHY");
    const QList<QStringList> poPrvnim = tableRows("KNIHY");
    ASSERT_EQ(poPrvnim.size(), 2);
    try {
        ImportovatZaznamy(connection(), query, source, "KNIHY");
        FAIL() << "no error";
    } catch (const ImportError &e) {
        EXPECT_EQ(e.record(), 1);
    }
    EXPECT_EQ(tableRows("KNIHY"), poPrvnim);
}

TEST_F(ZapisImportu, ExportedTableComesBackTheSame)
{
    // The rows cover XML special characters, an all-null row, Czech letters with double quotes, a
    // negative decimal and boundary dates and times, all of which must survive export and import.
    m_db.exec(
        {"CREATE TABLE KOPIE (ID INTEGER NOT NULL PRIMARY KEY, NAZEV VARCHAR(40), CENA NUMERIC(10,2), "
         "VYDANO DATE, \"Cas vlozeni\" TIMESTAMP, DOBA TIME)",
         "INSERT INTO KNIHY VALUES (1, 'R&D <beta>', 12.5, '2024-03-05', '2024-03-05 14:07:09', '23:59:58')",
         "INSERT INTO KNIHY VALUES (2, NULL, NULL, NULL, NULL, NULL)",
         "INSERT INTO KNIHY VALUES (3, 'Žluťoučký kůň \"úpěl\"', -0.01, '1900-02-28', '2000-01-01 00:00:00', "
         "'00:00:00')"});
    const QString xml = m_db.folder() + QStringLiteral("/export.xml");
    {
        Query vysledek(connection());
        vysledek.setSql(QStringLiteral("SELECT * FROM KNIHY"));
        vysledek.open();
        UlozitXML(vysledek, xml);
        vysledek.close();
    }
    Query query(connection());
    MemoryDataset source;
    source.open(DefinicePoliTabulky(connection(), query, "KOPIE"));
    NacistXML(source, xml);
    ImportovatZaznamy(connection(), query, source, "KOPIE");
    // Both tables are compared as printed text, so each value must read back exactly as exported.
    EXPECT_EQ(tableRows("KOPIE"), tableRows("KNIHY"));
}

TEST_F(ZapisImportu, ImportFileWithoutAWindow)
{
    // As the expected rows show, the header names ID but data lines start at NAZEV; the empty line
    // yields no record and "y" alone leaves the other columns null.
    ImportovatSoubor(connection(), "KNIHY", writeInput("ID\tNAZEV\tCENA\nx\t1,25\n\ny\n"), "tsv");
    const QList<QStringList> ocekavane = {{"1", "x", "1,25", "<null>", "<null>", "<null>"},
                                          {"2", "y", "<null>", "<null>", "<null>", "<null>"}};
    EXPECT_EQ(tableRows("KNIHY"), ocekavane);

    // An XML file without records is refused as ImportError, an unclosed one fails loading as
    // LoadError, and an unknown format name is an ImportError; none of them changes the table.
    EXPECT_THROW(ImportovatSoubor(connection(), "KNIHY", writeInput("<data/>"), "xml"), ImportError);
    EXPECT_THROW(ImportovatSoubor(connection(), "KNIHY", writeInput("<data>"), "xml"), LoadError);
    EXPECT_THROW(ImportovatSoubor(connection(), "KNIHY", writeInput("x"), "json"), ImportError);
    EXPECT_EQ(tableRows("KNIHY"), ocekavane);
}

// Work the connection's transaction held before the import is not the import's to undo: a failed
// import takes back only its own records, a successful one commits both.
TEST_F(ZapisImportu, FailureUndoesOnlyTheImportsOwnWork)
{
    m_db.exec({"CREATE TABLE POZNAMKY (TEXT VARCHAR(20))"});
    // Inserts through the connection before the import, so this work is pending in the
    // connection's transaction when the import begins.
    const auto earlierWork = [&](const char *text) {
        Query insert(connection());
        insert.setSql(QStringLiteral("INSERT INTO POZNAMKY VALUES ('%1')").arg(QLatin1String(text)));
        insert.execSql();
    };
    {
        Query query(connection());
        MemoryDataset source;
        loadXml(source, query, "KNIHY",
                "<data><z><NAZEV>a</NAZEV></z><z><NAZEV>" + QByteArray(60, 'x') + "</NAZEV></z></data>");
        earlierWork("pred chybou");
        EXPECT_THROW(ImportovatZaznamy(connection(), query, source, "KNIHY"), ImportError);
        // The failed import left the earlier insert pending rather than rolling it back;
        // committing it here lets the next check show that it survived.
        ASSERT_TRUE(connection().transaction().isActive()) << "the earlier work is still pending";
        connection().transaction().commit();
    }
    EXPECT_EQ(tableRows("POZNAMKY"), (QList<QStringList>{{"pred chybou"}}));
    EXPECT_TRUE(tableRows("KNIHY").isEmpty());

    Query query(connection());
    MemoryDataset source;
    loadXml(source, query, "KNIHY", "<data><z><NAZEV>a</NAZEV></z></data>");
    earlierWork("pred importem");
    // A successful import commits the earlier pending insert together with its own record.
    ImportovatZaznamy(connection(), query, source, "KNIHY");
    EXPECT_FALSE(connection().transaction().isActive());
    EXPECT_EQ(tableRows("POZNAMKY"), (QList<QStringList>{{"pred chybou"}, {"pred importem"}}));
    EXPECT_EQ(tableRows("KNIHY").size(), 1);
}

// Records loaded for a wider table never go into a narrower one cut down to its columns.
TEST_F(ZapisImportu, TableWithFewerColumnsIsRefusedBeforeWriting)
{
    // UZKA has 2 columns against KNIHY's 6 field definitions, and its existing row shows that
    // nothing is written.
    m_db.exec(
        {"CREATE TABLE UZKA (ID INTEGER, NAZEV VARCHAR(40))", "INSERT INTO UZKA VALUES (7, 'puvodni')"});
    Query query(connection());
    MemoryDataset source;
    loadXml(source, query, "KNIHY", "<data><z><NAZEV>a</NAZEV><CENA>1</CENA></z></data>");
    try {
        ImportovatZaznamy(connection(), query, source, "UZKA");
        FAIL() << "no error";
    } catch (const ImportError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Tabulka UZKA má méně sloupců (2) než importované záznamy (6). Nic "
                                 "nebylo zapsáno; zvolte tabulku se všemi sloupci."));
    }
    // Even when the import is refused before writing, the query is closed, no transaction is open
    // and the source keeps its record.
    EXPECT_FALSE(query.isActive());
    EXPECT_FALSE(connection().transaction().isActive());
    EXPECT_EQ(tableRows("UZKA"), (QList<QStringList>{{"7", "puvodni"}}));
    EXPECT_EQ(source.recordCount(), 1);
}

// Values that do not fit are refused with the record, its line and the column named, and nothing
// is written; two-digit years take the century within 50 years of this one. Both file formats.
TEST_F(ZapisImportu, ValuesArriveExactlyOrAreRefused)
{
    // CENA is NUMERIC(18,2) and MALA is NUMERIC(9,2); the cases probe their limits and BIGINT's.
    m_db.exec({"CREATE TABLE HODNOTY (ID INTEGER NOT NULL PRIMARY KEY, DATUM DATE, KDY TIMESTAMP, CAS TIME, "
               "CENA NUMERIC(18,2), MALA NUMERIC(9,2), VELKE BIGINT)"});
    const QStringList columns = {"ID", "DATUM", "KDY", "CAS", "CENA", "MALA", "VELKE"};
    const int year = QDate::currentDate().year();
    // The expected years come from the same expansion the import uses, so the cases hold in any
    // year.
    const QString y24 = QString::number(RegionalSettings::expandTwoDigitYear(24, year));
    const QString y99 = QString::number(RegionalSettings::expandTwoDigitYear(99, year));
    // An empty stored text marks a refusal; whenWritten tells whether it comes as an ImportError
    // from the engine on writing or as a LoadError on reading.
    const struct
    {
        const char *column, *text;
        QString stored;      // the field text read back; empty when refused
        const char *refusal; // part of the message
        bool whenWritten;    // refused by the engine's range, once the record is written
    } cases[] = {
        {"DATUM", "05.03.24", "05.03." + y24, "", false},
        {"DATUM", "5.3.99", "05.03." + y99, "", false},
        {"DATUM", "2024-03-05", "05.03.2024", "", false},
        {"DATUM", "05.03.2024x", "", "Hodnotu \"05.03.2024x\" nelze uložit do pole DATUM", false},
        {"DATUM", "05.03.2024 14", "", "pole DATUM", false},
        {"KDY", "05.03.24 14:07", "05.03." + y24 + " 14:07:00", "", false},
        {"KDY", "05.03.2024 14:07:09,8", "05.03.2024 14:07:09.8", "", false},
        {"KDY", "05.03.2024 14:07:09 x", "", "pole KDY", false},
        {"CAS", "14:07:09x", "", "pole CAS", false},
        {"CENA", "100000000000000000", "", "Hodnota \"100000000000000000\" je mimo rozsah pole CENA", false},
        {"CENA", "92233720368547758,07", "92233720368547758,07", "", false},
        {"CENA", "-92233720368547758,08", "-92233720368547758,08", "", false},
        {"CENA", "92233720368547758,08", "", "mimo rozsah pole CENA", false},
        {"MALA", "21474836,47", "21474836,47", "", false},
        {"MALA", "21474836,48", "", "Hodnota \"21474836,48\" je mimo rozsah pole MALA", true},
        {"VELKE", "9223372036854775808", "", "mimo rozsah pole VELKE", false},
    };
    for (const char *format : {"xml", "tsv"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(format) + " " + c.column + " " + c.text);
            const int col = int(columns.indexOf(QLatin1String(c.column)));
            QByteArray input;
            if (qstrcmp(format, "xml") == 0) {
                input = QByteArray("<data>\r\n  <zaznam><") + c.column + ">" + c.text + "</" + c.column +
                        "></zaznam>\r\n</data>";
            } else {
                // Data lines hold no ID, so there are six values and a column at index col goes to
                // col - 1; CENA, index 4, lands in values[3], the others stay empty.
                QStringList values(columns.size() - 1);
                values[col - 1] = QString::fromUtf8(c.text);
                input = "ID\tDATUM\tKDY\tCAS\tCENA\tMALA\tVELKE\r\n" + values.join('\t').toUtf8() + "\r\n";
            }
            try {
                ImportovatSoubor(connection(), "HODNOTY", writeInput(input), QString::fromLatin1(format));
                // Reaching here is right only for cases that expect a stored text; the ASSERT ends
                // the test otherwise.
                ASSERT_FALSE(c.stored.isEmpty()) << "no error";
                const QList<QStringList> rows = tableRows("HODNOTY");
                ASSERT_EQ(rows.size(), 1);
                EXPECT_EQ(rows[0][col], c.stored);
                // Emptied so the next case again expects exactly one row.
                m_db.exec({"DELETE FROM HODNOTY"});
            } catch (const LoadError &e) {
                // A LoadError is right only for cases refused while reading, not for those the
                // engine refuses on writing.
                EXPECT_TRUE(c.stored.isEmpty() && !c.whenWritten) << e.what();
                EXPECT_EQ(e.record(), 1);
                EXPECT_EQ(e.line(), 2);
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Záznam č. 1 (řádek 2) nelze načíst: ")))
                    << e.what();
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.what();
            } catch (const ImportError &e) {
                EXPECT_TRUE(c.whenWritten) << e.what();
                EXPECT_EQ(e.record(), 1);
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Import záznamu č. 1 selhal:")))
                    << e.what();
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.what();
            }
            // Whether refused on reading or writing, nothing of the record stays in the table.
            EXPECT_TRUE(tableRows("HODNOTY").isEmpty());
        }
    }
}

// Records appended to a result take the same checks: a decimal out of range is refused, not
// wrapped round.
TEST_F(ZapisImportu, AppendedRecordsRefuseDecimalsOutOfRange)
{
    // Values set on an appended query row are checked against the column's precision and scale
    // just like imported ones.
    m_db.exec({"CREATE TABLE CENY (CENA NUMERIC(18,2))"});
    Query query(connection());
    query.setSql(QStringLiteral("SELECT * FROM CENY"));
    query.open();
    const int row = query.append();
    try {
        // 10^17 at scale 0 becomes 10^19 hundredths in NUMERIC(18,2), beyond the 64-bit range, so
        // a DatabaseError is expected instead of a wrapped value.
        query.setValue(row, 0, Value::fromDecimal(100000000000000000LL, 0));
        ADD_FAILURE() << "stored " << query.text(row, 0).toStdString();
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("mimo rozsah pole CENA"))) << e.what();
    }
    EXPECT_THROW(query.setText(row, 0, QStringLiteral("100000000000000000")), DatabaseError);
    query.setText(row, 0, QStringLiteral("92233720368547758,07"));
    // The appended row is posted and then committed, so it shows in the table read back.
    query.applyUpdates();
    connection().transaction().commit();
    EXPECT_EQ(tableRows("CENY"), QList<QStringList>({{"92233720368547758,07"}}));
}

} // namespace
