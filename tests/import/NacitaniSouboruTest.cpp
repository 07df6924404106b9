/*
 * Checks the two file loaders, NacistXML and NacistCSV, against an in-memory MemoryDataset opened
 * with Czech regional settings. Each case writes its bytes into a temporary directory with
 * writeInput, calls openTable with a field list, runs a loader, and then compares the record count
 * and the per-row texts, where "<null>" marks a null cell. A failed load is caught as LoadError
 * and checked by its record number, line number and the start of its message. The records stored
 * before a failure are expected to stay. The loops call openTable before every case and expect
 * counts from that case alone.
 */
#include "database/MemoryDataset.h"
#include "import/LoadError.h"
#include "import/NacitaniSouboru.h"
#include "support/QtPrinting.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Builds one column definition. Only ftBCD gets a scale, and that scale equals the size, so
// field("CENA", ftBCD, 2) keeps two decimals. Every other type gets scale 0, and the size defaults
// to 0 for types that need none.
FieldDef field(const QString &name, FieldType type, int size = 0, bool required = false)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.scale = type == FieldType::ftBCD ? size : 0;
    d.required = required;
    return d;
}

// The four-column table most cases use. Its required integer ID is numbered by the loaders from 1
// and not taken from the file, as the first XML test shows with an id of 77 loading as 1.
QVector<FieldDef> books()
{
    return {field("ID", FieldType::ftInteger, 0, true), field("NAZEV", FieldType::ftString, 40),
            field("CENA", FieldType::ftBCD, 2), field("VYDANO", FieldType::ftDate)};
}

// Fixture shared by all cases here. m_dir is a fresh temporary directory for each test, and m_tab
// is reopened by openTable whenever a case needs an empty table.
class Nacitani : public ::testing::Test
{
protected:
    // Opens with Truncate, so a loop that reuses the default name data.txt always reads only the
    // current case's bytes. Returns the full path for the loader.
    QString writeInput(const QByteArray &content, const QString &fileName = QStringLiteral("data.txt"))
    {
        const QString path = m_dir.filePath(fileName);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }
    // Settings are applied before open, which is why CENA shows a decimal comma ("12,5") and dates
    // show as "05.03.2024".
    void openTable(const QVector<FieldDef> &defs)
    {
        m_tab.setSettings(TestSupport::czech());
        m_tab.open(defs);
    }
    // Maps null to "<null>" so that a null cell and an empty string stay distinguishable. The
    // nested-element XML case depends on this, because it expects "" and not "<null>".
    QString txt(int row, int col) const
    {
        return m_tab.isNull(row, col) ? QStringLiteral("<null>") : m_tab.text(row, col);
    }
    QStringList rowTexts(int row) const
    {
        QStringList r;
        for (int c = 0; c < m_tab.fieldCount(); ++c)
            r << txt(row, c);
        return r;
    }

    QTemporaryDir m_dir;
    MemoryDataset m_tab;
};

// Root and record element names are free, while field elements match columns ignoring case (nazev,
// CENA, Vydano). An unknown element such as NEZNAMY is ignored, the BOM and CRLF line ends are
// accepted, and fields missing from a record stay null.
TEST_F(Nacitani, XmlAnyRootAndRecordNamesAndNumbersIdFromOne)
{
    openTable(books());
    NacistXML(
        m_tab,
        writeInput(
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<knihy>\r\n"
            "  "
            "<kniha><id>77</id><nazev>Babička</nazev><CENA>12,5</CENA><Vydano>2024-03-05</Vydano></kniha>\r\n"
            "  <polozka><NAZEV>Kytice</NAZEV><NEZNAMY>x</NEZNAMY></polozka>\r\n</knihy>"));
    ASSERT_EQ(m_tab.recordCount(), 2);
    EXPECT_EQ(rowTexts(0), QStringList({"1", "Babička", "12,5", "05.03.2024"}));
    EXPECT_EQ(rowTexts(1), QStringList({"2", "Kytice", "<null>", "<null>"}));
}

// Each case is one record body and the NAZEV text it must give.
TEST_F(Nacitani, XmlFieldElements)
{
    struct Pripad
    {
        const char *zaznam;
        const char *fileName; // expected NAZEV of the one record
    };
    // Cases one and two show that a repeated element overrides an earlier one only when it has
    // content. Whitespace-only content is null, but spaces around real text are kept. Entities,
    // character references and CDATA are decoded, and a name with an _x004E_ escape still matches
    // NAZEV. An element holding only a child element yields an empty string, and other elements
    // and comments before the field are skipped.
    const Pripad pripady[] = {
        {"<NAZEV>prvni</NAZEV><NAZEV>druhy</NAZEV>", "druhy"},
        {"<NAZEV>prvni</NAZEV><NAZEV/>", "prvni"},
        {"<NAZEV/>", "<null>"},
        {"<NAZEV>  \r\n </NAZEV>", "<null>"},
        {"<NAZEV>a &amp; b &lt;c&gt; &#x10D;&#269;</NAZEV>", "a & b <c> čč"},
        {"<NAZEV><![CDATA[x<y]]></NAZEV>", "x<y"},
        {"<NAZEV> mezery </NAZEV>", " mezery "},
        {"<_x004E_AZEV>kódovaný</_x004E_AZEV>", "kódovaný"},
        {"<NAZEV><b>vnořený</b></NAZEV>", ""},
        {"<jiny>x</jiny><!-- pozn --><NAZEV>po komentáři</NAZEV>", "po komentáři"},
    };
    for (const Pripad &p : pripady) {
        openTable(books());
        NacistXML(m_tab, writeInput(QByteArray("<data><zaznam>") + p.zaznam + "</zaznam></data>"));
        ASSERT_EQ(m_tab.recordCount(), 1) << p.zaznam;
        EXPECT_EQ(txt(0, 1), QString::fromUtf8(p.fileName)) << p.zaznam;
        EXPECT_EQ(txt(0, 0), "1") << p.zaznam;
    }
}

// The _x0020_ escapes decode to spaces, and the comparison ignores case, so CENA_x0020_S_x0020_dph
// fills the column "Cena s DPH".
TEST_F(Nacitani, XmlEscapedNameMatchesColumnWithSpace)
{
    openTable({field("Id", FieldType::ftInteger), field("Cena s DPH", FieldType::ftString, 20)});
    NacistXML(
        m_tab,
        writeInput("<data><zaznam><CENA_x0020_S_x0020_dph>100</CENA_x0020_S_x0020_dph></zaznam></data>"));
    ASSERT_EQ(m_tab.recordCount(), 1);
    EXPECT_EQ(rowTexts(0), QStringList({"1", "100"}));
}

// A comment directly inside the root counts as a record of its own, with every column null,
// including the ID. Numbering continues past it, so the next record gets ID 3.
TEST_F(Nacitani, XmlCommentInRootIsARecordWithEveryColumnEmpty)
{
    openTable({field("ID", FieldType::ftInteger), field("NAZEV", FieldType::ftString, 40)});
    NacistXML(
        m_tab,
        writeInput(
            "<data><zaznam><NAZEV>a</NAZEV></zaznam><!-- pozn --><zaznam><NAZEV>b</NAZEV></zaznam></data>"));
    ASSERT_EQ(m_tab.recordCount(), 3);
    EXPECT_EQ(rowTexts(1), QStringList({"<null>", "<null>"}));
    EXPECT_EQ(rowTexts(2), QStringList({"3", "b"}));

    // So do a processing instruction and text directly inside the root; blank text does not.
    openTable({field("ID", FieldType::ftInteger), field("NAZEV", FieldType::ftString, 40)});
    // The comment before the root does not count. The processing instruction, the non-blank text
    // and <z/> each make one record, and the whitespace between them makes none, so the total is
    // 3.
    NacistXML(
        m_tab,
        writeInput(
            "<?xml version=\"1.0\"?><!-- mimo --><data>\n  <?pi x?>\n  text &amp; dal\n  <z/>\n</data>"));
    EXPECT_EQ(m_tab.recordCount(), 3);

    // With a required id the comment's record cannot be stored: the load stops there.
    openTable(books());
    try {
        NacistXML(m_tab,
                  writeInput("<data>\n<zaznam><NAZEV>a</NAZEV></zaznam>\n<!-- pozn -->\n<zaznam/></data>"));
        FAIL() << "no error";
    } catch (const LoadError &e) {
        EXPECT_EQ(e.record(), 2);
        EXPECT_EQ(e.line(), 3);
        EXPECT_TRUE(e.message().contains("ID")) << e.message().toStdString();
    }
    EXPECT_EQ(m_tab.recordCount(), 1);
}

TEST_F(Nacitani, XmlRefusedValueStopsAtThatRecordKeepingEarlierOnes)
{
    openTable(books());
    try {
        NacistXML(
            m_tab,
            writeInput(
                "<data>\n<z><CENA>1</CENA></z>\n<z><CENA>abc</CENA></z>\n<z><CENA>3</CENA></z>\n</data>"));
        FAIL() << "no error";
    } catch (const LoadError &e) {
        EXPECT_EQ(e.record(), 2);
        EXPECT_EQ(e.line(), 3);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Záznam č. 2 (řádek 3)"))) << e.what();
    }
    ASSERT_EQ(m_tab.recordCount(), 1);
    EXPECT_EQ(rowTexts(0), QStringList({"1", "<null>", "1", "<null>"}));
}

// The first line, BOM included, is a header and is skipped. Tab-separated fields fill the columns
// after ID, which is numbered. Empty, space-only and tab-only lines are skipped, a short line
// leaves its trailing columns null, a lone CR ends a line, and a last line without a newline still
// loads, giving five records.
TEST_F(Nacitani, TextLinesBlankShortLongAndTabOnly)
{
    openTable({field("ID", FieldType::ftInteger, 0, true), field("A", FieldType::ftString, 10),
               field("B", FieldType::ftString, 10), field("C", FieldType::ftInteger)});
    NacistCSV(m_tab, writeInput("\xEF\xBB\xBFID\tA\tB\tC\r\n"
                                "x\ty\t5\r\n"
                                "\r\n"
                                "\t\t\r\n"
                                "  \n"
                                "kratky\n"
                                "\t\t\n"
                                "p\tq\t7\n"
                                "cr\tonly\r"
                                "posledni\tbez\t9"));
    ASSERT_EQ(m_tab.recordCount(), 5);
    EXPECT_EQ(rowTexts(0), QStringList({"1", "x", "y", "5"}));
    EXPECT_EQ(rowTexts(1), QStringList({"2", "kratky", "<null>", "<null>"}));
    EXPECT_EQ(rowTexts(2), QStringList({"3", "p", "q", "7"}));
    EXPECT_EQ(rowTexts(3), QStringList({"4", "cr", "only", "<null>"}));
    EXPECT_EQ(rowTexts(4), QStringList({"5", "posledni", "bez", "9"}));
}

// When ID is not required, a tab-only line is still skipped. The leading space in " x" is kept,
// and the empty field for the integer column C becomes null while A stays non-null.
TEST_F(Nacitani, TextEmptyValuesAndTableWithoutId)
{
    openTable({field("ID", FieldType::ftInteger), field("A", FieldType::ftString, 10),
               field("C", FieldType::ftInteger)});
    NacistCSV(m_tab, writeInput("hlavicka\n\t\n x\t\n"));
    ASSERT_EQ(m_tab.recordCount(), 1);
    EXPECT_EQ(rowTexts(0), QStringList({"1", " x", "<null>"}));
    EXPECT_FALSE(m_tab.isNull(0, 1));

    // When the first column is a string KOD and not an integer id, it still takes no field and
    // stays null, so "a" lands in A.
    openTable({field("KOD", FieldType::ftString, 10), field("A", FieldType::ftString, 10)});
    NacistCSV(m_tab, writeInput("h\na\n"));
    ASSERT_EQ(m_tab.recordCount(), 1);
    EXPECT_EQ(rowTexts(0), QStringList({"<null>", "a"}));
}

// A file with only a header, a single word with no newline, or no bytes at all loads zero records
// and raises no error.
TEST_F(Nacitani, TextOfOneLineOrEmptyLoadsNothing)
{
    for (const QByteArray &content : {QByteArray("ID\tA\tB\n"), QByteArray("ID"), QByteArray()}) {
        openTable(books());
        NacistCSV(m_tab, writeInput(content));
        EXPECT_EQ(m_tab.recordCount(), 0) << content.constData();
    }
}

TEST_F(Nacitani, TextRefusedValueNamesRecordAndLine)
{
    openTable(books());
    try {
        NacistCSV(m_tab, writeInput("h\n\na\t1\n\nb\tx\n"));
        FAIL() << "no error";
    } catch (const LoadError &e) {
        EXPECT_EQ(e.record(), 2);
        EXPECT_EQ(e.line(), 5);
    }
    EXPECT_EQ(m_tab.recordCount(), 1);
}

// For every input, whether it loads or fails, the dataset's controls must end up enabled again and
// the record count must match zaznamu.
TEST_F(Nacitani, HostileFilesEndInAClearMessage)
{
    enum Loader { Xml, Tsv };
    struct Pripad
    {
        const char *jmeno;
        Loader loader;
        QByteArray content;
        bool chyba;
        int zaznamu;
        const char *zprava; // the message starts with this
    };
    QByteArray dlouhyRadek = "h\n" + QByteArray(30 * 1024 * 1024, 'a') + "\tb";
    // About 4.6 MB on one line, holding 200000 small records. All of them must load.
    QByteArray dlouhyXml = "<data>";
    for (int i = 0; i < 200000; ++i)
        dlouhyXml += "<z><NAZEV>x</NAZEV></z>";
    dlouhyXml += "</data>";
    // Ten nested entities, where each of a1..a9 refers ten times to the one before it. &a9; would
    // expand to 10^9 copies of a0's ten characters, and it is expected to be refused as invalid
    // XML.
    QByteArray smich = "<!DOCTYPE d [<!ENTITY a0 \"hahahahaha\">";
    for (int i = 1; i < 10; ++i) {
        smich += "<!ENTITY a" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            smich += "&a" + QByteArray::number(i - 1) + ";";
        smich += "\">";
    }
    smich += "]><d><r><NAZEV>&a9;</NAZEV></r></d>";
    // 4096 bytes computed from i, so that the same content is used on every run.
    QByteArray smeti;
    for (int i = 0; i < 4096; ++i)
        smeti += char((i * 7919 + 13) % 256);
    // The "nul bytes" content is built with an explicit length of 9, so the embedded zero byte is
    // kept. That line must still load as one record.
    const Pripad pripady[] = {
        {"unescaped ampersand", Xml, "<data><z><NAZEV>a & b</NAZEV></z><z/></data>", true, 0,
         "Soubor není platný XML dokument (řádek 1"},
        {"unclosed", Xml, "<data><z><NAZEV>a</NAZEV></z>", true, 0, "Soubor není platný XML dokument"},
        {"empty xml", Xml, "", true, 0, "Soubor není platný XML dokument"},
        {"two roots", Xml, "<a/><b/>", true, 0, "Soubor není platný XML dokument"},
        {"bad name", Xml, "<data><z><RDB$X>1</RDB$X></z></data>", true, 0, "Soubor není platný XML dokument"},
        {"garbage xml", Xml, smeti, true, 0, "Soubor není platný XML dokument"},
        {"latin2 xml", Xml,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><z><NAZEV>\xE8\xE1p</NAZEV></z></data>", true, 0,
         "Soubor není platný XML dokument"},
        {"undeclared entity", Xml, "<data><z><NAZEV>&nbsp;</NAZEV></z></data>", true, 0,
         "Soubor není platný XML dokument"},
        {"entity expansion", Xml, smich, true, 0, "Soubor není platný XML dokument"},
        {"one long line", Xml, dlouhyXml, false, 200000, ""},
        {"garbage text", Tsv, "h\n" + smeti, true, 0, "Soubor není text v kódování UTF-8"},
        {"latin2 text", Tsv, "h\n\xE8\xE1p\n", true, 0, "Soubor není text v kódování UTF-8 (řádek 2)"},
        {"long header only", Tsv, QByteArray(30 * 1024 * 1024, 'h'), false, 0, ""},
        {"long record line", Tsv, dlouhyRadek, true, 0, "Záznam č. 1 (řádek 2)"},
        {"nul bytes", Tsv, QByteArray("h\nA\0B\t1\n", 9), false, 1, ""},
    };
    for (const Pripad &p : pripady) {
        openTable(books());
        const QString path = writeInput(p.content);
        try {
            // The ternary only chooses which loader to run. Both throw LoadError on failure.
            p.loader == Xml ? NacistXML(m_tab, path) : NacistCSV(m_tab, path);
            EXPECT_FALSE(p.chyba) << p.jmeno;
        } catch (const LoadError &e) {
            EXPECT_TRUE(p.chyba) << p.jmeno << ": " << e.what();
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(p.zprava))) << p.jmeno << ": " << e.what();
        }
        EXPECT_EQ(m_tab.recordCount(), p.zaznamu) << p.jmeno;
        EXPECT_FALSE(m_tab.controlsDisabled()) << p.jmeno;
    }
}

// A path that does not exist and a path that is a directory give the same message from both
// loaders. loader 0 is the XML loader.
TEST_F(Nacitani, MissingFileOrFolder)
{
    for (const QString &path : {m_dir.filePath("neni.xml"), m_dir.path()}) {
        for (int loader = 0; loader < 2; ++loader) {
            openTable(books());
            try {
                loader == 0 ? NacistXML(m_tab, path) : NacistCSV(m_tab, path);
                ADD_FAILURE() << "no error";
            } catch (const LoadError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Soubor nebyl nalezen."));
            }
        }
    }
}

// Entities that expand within the parser's limit of one entity, but so often that a small file
// would become hundreds of megabytes of text, are refused before the parser builds any of it;
// ordinary use of entities, and references the parser never expands, load as before.
TEST_F(Nacitani, XmlEntityExpansionHasAnOverallCap)
{
    // Entity a is 4000 characters long, so the 20000 references built below (60000 bytes) would
    // expand to 80,000,000 characters. firma stands for ordinary, short entity use.
    const QByteArray dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"" + QByteArray(4000, 'x') +
                           "\"><!ENTITY firma \"Žluťoučký kůň, s. r. o.\">]>\n";
    QByteArray refs;
    for (int i = 0; i < 20000; ++i)
        refs += "&a;";
    // records of -1 means the overall expansion cap must refuse the file. Otherwise it is the
    // expected record count.
    const struct
    {
        const char *name;
        QByteArray content;
        int records; // -1: refused by the cap
    } cases[] = {
        {"80 M characters from 64 kB", dtd + "<d><z><NAZEV>" + refs + "</NAZEV></z></d>", -1},
        {"in an attribute", dtd + "<d><z q=\"" + refs + "\"><NAZEV>x</NAZEV></z></d>", -1},
        {"ordinary use", dtd + "<d><z><NAZEV>&firma;</NAZEV></z><z><NAZEV>&a;</NAZEV></z></d>", 2},
        {"in a comment and CDATA",
         dtd + "<d><z><NAZEV><![CDATA[" + refs + "]]></NAZEV><!-- " + refs + " --><?pi " + refs +
             "?></z></d>",
         1},
    };
    for (const auto &c : cases) {
        // A single memo column named NAZEV, so that the long CDATA text of the last case fits.
        openTable({field("NAZEV", FieldType::ftMemo)});
        const QString path = writeInput(c.content, QStringLiteral("data.xml"));
        try {
            NacistXML(m_tab, path);
            EXPECT_GE(c.records, 0) << c.name << ": loaded";
        } catch (const LoadError &e) {
            EXPECT_EQ(c.records, -1) << c.name << ": " << e.what();
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("Soubor nelze načíst: jeho entity by se rozvinuly")))
                << c.name << ": " << e.what();
        }
        // qMax turns -1 into 0, so a refused file must leave no records at all.
        EXPECT_EQ(m_tab.recordCount(), qMax(c.records, 0)) << c.name;
    }
    // After the loop the table holds the last case. Its CDATA is kept literally as 20000 copies of
    // "&a;", which is 60000 characters.
    EXPECT_EQ(m_tab.text(0, 0).size(), 20000 * 3) << "CDATA keeps its text as it is";
}

// A byte that is not UTF-8 is reported on its own line, not on the line the parser had reached.
TEST_F(Nacitani, XmlEncodingErrorNamesTheLineOfTheByte)
{
    const struct
    {
        const char *name;
        QByteArray content;
        const char *where;
    } cases[] = {
        {"line 7",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n<z>\n<NAZEV>ok</NAZEV>\n</z>\n<z>\n"
         "<NAZEV>špatně \xFF</NAZEV>\n</z>\n</data>\n",
         "(řádek 7, sloupec 15)"},
        {"CR LF lines", "<data>\r\n<z>\r\n<NAZEV>\xE8\xE1p</NAZEV>\r\n</z>\r\n</data>\r\n",
         "(řádek 3, sloupec 8)"},
        {"cut sequence",
         "<data>\n<z>\n<NAZEV>ok</NAZEV>\n</z>\n" + QByteArray(20000, ' ') +
             "\n<z><NAZEV>\xC5</NAZEV></z></data>",
         "(řádek 6, sloupec 11)"},
    };
    for (const auto &c : cases) {
        openTable(books());
        try {
            NacistXML(m_tab, writeInput(c.content));
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const LoadError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Soubor není platný XML dokument ") +
                                               QString::fromUtf8(c.where)))
                << c.name << ": " << e.what();
        }
    }
}

// A line with more fields than the columns it fills would land its values in the wrong columns
// or lose them: it is refused, naming the line and the count, before any record is added. A
// header line that names every column over records that carry every column (the program's own
// "run" output) maps the fields by name, in any order and letter case; the id column is numbered
// all the same.
TEST_F(Nacitani, TextFieldsLandInTheirColumnsOrTheFileIsRefused)
{
    // cities starts with a required integer ID. codes starts with a required string KOD, which
    // positional loading leaves without a field.
    const QVector<FieldDef> cities = {field("ID", FieldType::ftInteger, 0, true),
                                      field("NAZEV", FieldType::ftString, 20),
                                      field("MESTO", FieldType::ftString, 20)};
    const QVector<FieldDef> codes = {field("KOD", FieldType::ftString, 5, true),
                                     field("NAZEV", FieldType::ftString, 20)};
    // rows are the expected row texts, refusal is the expected message start (with nullptr meaning
    // the file loads), and byName says whether the header was used for mapping.
    const struct
    {
        const char *name;
        QVector<FieldDef> table;
        QByteArray content;
        QList<QStringList> rows; // when loaded
        const char *refusal;     // the message begins so; nothing is loaded
        bool byName;
    } cases[] = {
        {"the layout: every column after the first",
         cities,
         "hlavicka\nBabicka\tPraha\nMaj\tBrno\n",
         {{"1", "Babicka", "Praha"}, {"2", "Maj", "Brno"}},
         nullptr,
         false},
        {"a header naming every column",
         cities,
         "ID\tNAZEV\tMESTO\n7\tBabicka\tPraha\n8\tMaj\tBrno\n",
         {{"1", "Babicka", "Praha"}, {"2", "Maj", "Brno"}},
         nullptr,
         true},
        {"named in another order and case, with a mark",
         cities,
         "\xEF\xBB\xBFmesto\tId\tnazev\r\nPraha\t7\tBabicka\r\nBrno\t\tMaj\r\n",
         {{"1", "Babicka", "Praha"}, {"2", "Maj", "Brno"}},
         nullptr,
         true},
        {"a header naming every column over lines of the layout",
         cities,
         "ID\tNAZEV\tMESTO\nBabicka\tPraha\n",
         {{"1", "Babicka", "Praha"}},
         nullptr,
         false},
        {"named, a short line after a full one",
         cities,
         "ID\tNAZEV\tMESTO\n1\tBabicka\tPraha\n2\tMaj\n",
         {{"1", "Babicka", "Praha"}, {"2", "Maj", "<null>"}},
         nullptr,
         true},
        {"first column no id, a field for it too",
         codes,
         "h\nA1\tBabicka\n",
         {},
         "Řádek 2 má 2 pole, ale soubor jich smí mít nejvýše 1",
         false},
        {"named, first column no id", codes, "KOD\tNAZEV\nA1\tBabicka\n", {{"A1", "Babicka"}}, nullptr, true},
        {"as many fields as columns, header not naming them",
         cities,
         "cislo\tjmeno\tobec\n1\tBabicka\tPraha\n",
         {},
         "Řádek 2 má 3 pole, ale soubor jich smí mít nejvýše 2",
         false},
        {"one line too long among good ones",
         cities,
         "h\nBabicka\tPraha\n\nMaj\tBrno\tnavic\n",
         {},
         "Řádek 4 má 3 pole, ale soubor jich smí mít nejvýše 2",
         false},
        {"an empty extra field", cities, "h\nBabicka\tPraha\t\n", {}, "Řádek 2 má 3 pole", false},
        {"five fields", cities, "h\na\tb\tc\td\te\n", {}, "Řádek 2 má 5 polí", false},
        {"named, a line longer than the header",
         cities,
         "ID\tNAZEV\tMESTO\n1\ta\tb\n2\ta\tb\tc\n",
         {},
         "Řádek 3 má 4 pole, ale první řádek souboru pojmenovává jen 3 pole",
         true},
        {"a column named twice is no naming header",
         cities,
         "NAZEV\tNAZEV\tMESTO\n1\tBabicka\tPraha\n",
         {},
         "Řádek 2 má 3 pole",
         false},
    };
    // SCOPED_TRACE tags every failure inside this iteration with the case name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openTable(c.table);
        // A fresh layout for each case. The loader fills it even when it refuses the file, so
        // byName is checked after the catch as well.
        TsvLayout layout;
        try {
            NacistCSV(m_tab, writeInput(c.content), &layout);
            EXPECT_EQ(c.refusal, nullptr) << "loaded";
        } catch (const LoadError &e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.refusal))) << e.what();
            EXPECT_GT(e.line(), 1);
        }
        EXPECT_EQ(layout.byName, c.byName);
        ASSERT_EQ(m_tab.recordCount(), c.rows.size());
        for (int r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(rowTexts(r), c.rows.at(r));
    }
}

// The message says where each field goes and how to make the file fit.
TEST_F(Nacitani, TextRefusalSaysTheLayout)
{
    openTable({field("ID", FieldType::ftInteger, 0, true), field("NAZEV", FieldType::ftString, 20),
               field("MESTO", FieldType::ftString, 20)});
    TsvLayout layout;
    try {
        // JMENO does not name NAZEV, so the header does not count as naming. The three fields then
        // exceed the two allowed positions, and the message spells out the positional layout.
        NacistCSV(m_tab, writeInput("ID\tJMENO\tMESTO\n1\tBabicka\tPraha\n"), &layout);
        FAIL() << "loaded";
    } catch (const LoadError &e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Řádek 2 má 3 pole, ale soubor jich smí mít nejvýše 2: první pole patří do "
                           "druhého sloupce tabulky (ID ← číslo záznamu, NAZEV ← pole 1, MESTO ← pole 2). "
                           "Vynechte v souboru pole navíc, nebo do prvního řádku napište názvy všech "
                           "sloupců tabulky (ID, NAZEV, MESTO) oddělené tabulátorem; pole se pak přiřadí "
                           "podle názvů."));
        EXPECT_EQ(e.line(), 2);
    }
    EXPECT_EQ(layout.describe(m_tab.fieldDefs()),
              QStringLiteral("ID ← číslo záznamu, NAZEV ← pole 1, MESTO ← pole 2"));
    // The same layout object is filled again by this load. Unlike the integer ID above, the string
    // KOD is described as staying empty, which matches the null KOD in the earlier text test.
    openTable({field("KOD", FieldType::ftString, 5), field("NAZEV", FieldType::ftString, 20)});
    NacistCSV(m_tab, writeInput("h\nBabicka\n"), &layout);
    EXPECT_EQ(layout.describe(m_tab.fieldDefs()), QStringLiteral("KOD zůstane prázdný, NAZEV ← pole 1"));
}

#ifdef Q_OS_UNIX
// A first line that never ends (a device, a pipe) meets the same limit as every other line.
TEST_F(Nacitani, TextHeaderLineThatNeverEndsIsRefused)
{
    const QString fifo = m_dir.filePath(QStringLiteral("roura"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess writer;
    // With sh -c, the first argument after the command string becomes $0, so cat writes into the
    // fifo. exec makes cat the process that kill stops later.
    writer.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec cat /dev/zero > \"$0\""), fifo});
    // Opening a FIFO for reading blocks until a writer opens it, so the writer must be running
    // before NacistCSV reads the fifo.
    ASSERT_TRUE(writer.waitForStarted());
    for (const QString &path : {QStringLiteral("/dev/zero"), fifo}) {
        openTable(books());
        try {
            NacistCSV(m_tab, path);
            ADD_FAILURE() << path.toStdString() << ": loaded";
        } catch (const LoadError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Řádek 1 je příliš dlouhý.")) << path.toStdString();
            EXPECT_EQ(e.line(), 1);
        }
        EXPECT_EQ(m_tab.recordCount(), 0);
    }
    // cat never ends on its own, so it is killed and reaped before the temporary directory goes
    // away.
    writer.kill();
    writer.waitForFinished();
}
#endif

} // namespace
