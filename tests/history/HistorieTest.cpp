/*
 * Covers the connection history kept in the [Historie] section of brizolan.ini. NacistHistorii
 * fills a list of kHigh + 1 slots from the file, with free slots holding kVolnaPolozka.
 * PridatDoHistorie moves a file to the top and reports whether anything changed, and
 * UlozitHistorii rewrites the section in place. The tests here assume twenty slots, Hist1 to
 * Hist20. Further tests cover Settings accounts and options, PrevzitHistoriiZeSeznamu for edited
 * rows, the rejection of control characters down to IniFile, RozdelitText and TextNaCislo.
 */
#include "history/Historie.h"
#include "history/IniFile.h"
#include "history/RozdelitText.h"

#include <stdexcept>

#include "database/Error.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
constexpr int kHigh = kPosledniIndexHistorie;

QStringList emptyHistory()
{
    return QStringList(kHigh + 1, kVolnaPolozka);
}

using TestSupport::readFile;
using TestSupport::writeFile;

// What the main window does after a successful connection.
bool rememberConnection(const QString &iniPath, const QString &file, QStringList &list)
{
    // An unchanged list skips the save, so the file keeps its bytes and its modification time.
    if (!PridatDoHistorie(file, list, kHigh))
        return false;
    UlozitHistorii(iniPath, list, kHigh);
    return true;
}

QByteArray expectedFile(const QStringList &list)
{
    // Keys are 1-based, values are UTF-8 and every line ends with CRLF.
    QByteArray out = "[Historie]\r\n";
    for (int i = 0; i <= kHigh; ++i)
        out += "Hist" + QByteArray::number(i + 1) + "=" + list.at(i).toUtf8() + "\r\n";
    return out;
}

class HistorieTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("brizolan.ini"));
    }
    QTemporaryDir m_dir;
    QString m_ini;
};
} // namespace

TEST_F(HistorieTest, FirstStartThenConnections)
{
    // A stale entry shows that reading replaces the list rather than appending to it. A missing
    // file gives all free slots and is not created.
    QStringList list{QStringLiteral("garbage")};
    NacistHistorii(m_ini, list, kHigh);
    EXPECT_EQ(list, emptyHistory());
    EXPECT_FALSE(QFile::exists(m_ini));

    EXPECT_TRUE(rememberConnection(m_ini, QStringLiteral("C:\\Data\\A.fdb"), list));
    QStringList ocekavany = emptyHistory();
    ocekavany[0] = QStringLiteral("C:\\Data\\A.fdb");
    EXPECT_EQ(list, ocekavany);
    EXPECT_EQ(readFile(m_ini), expectedFile(ocekavany));

    // Already first, other letter case: no change, the file is not touched.
    const QDateTime stare = QDateTime::currentDateTimeUtc().addDays(-1);
    {
        // The modification time is set a day back, so any needless rewrite would show up as a
        // newer time. The check compares whole seconds.
        QFile f(m_ini);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stare, QFileDevice::FileModificationTime));
    }
    EXPECT_FALSE(rememberConnection(m_ini, QStringLiteral("c:\\data\\a.FDB"), list));
    EXPECT_EQ(list, ocekavany);
    EXPECT_EQ(QFileInfo(m_ini).lastModified().toUTC().toSecsSinceEpoch(), stare.toSecsSinceEpoch());

    // Fill twenty distinct files, then the third moves to the top.
    for (int i = 2; i <= 20; ++i)
        rememberConnection(m_ini, QStringLiteral("/db/%1.fdb").arg(i), list);
    // Nineteen more files plus A fill all twenty slots, pushing A down to index 19.
    ASSERT_EQ(list.at(0), QStringLiteral("/db/20.fdb"));
    ASSERT_EQ(list.at(19), QStringLiteral("C:\\Data\\A.fdb"));
    ocekavany = list;
    // /db/18.fdb sits at index 2, behind 20 and 19, hence move(2, 0).
    EXPECT_TRUE(rememberConnection(m_ini, QStringLiteral("/db/18.fdb"), list));
    ocekavany.move(2, 0);
    EXPECT_EQ(list, ocekavany);
    EXPECT_EQ(readFile(m_ini), expectedFile(ocekavany));

    // A twenty-first distinct file drops the last entry.
    EXPECT_TRUE(rememberConnection(m_ini, QStringLiteral("/db/21.fdb"), list));
    // The list is full, so A drops off the end.
    ocekavany.prepend(QStringLiteral("/db/21.fdb"));
    ocekavany.removeLast();
    EXPECT_EQ(list, ocekavany);
    EXPECT_FALSE(list.contains(QStringLiteral("C:\\Data\\A.fdb")));

    QStringList znovu;
    // A fresh read must equal the list in memory: save and load round-trip.
    NacistHistorii(m_ini, znovu, kHigh);
    EXPECT_EQ(znovu, list);
}

struct AddCase
{
    const char *name;
    // Indices not listed stay free, as emptyHistory() leaves them.
    std::vector<std::pair<int, const char *>> before; // index, entry; the rest is "none"
    const char *file;
    bool changed;
    std::vector<std::pair<int, const char *>> after;
};

class PridatDoHistorieTest : public ::testing::TestWithParam<AddCase>
{
};

TEST_P(PridatDoHistorieTest, Case)
{
    const AddCase &p = GetParam();
    QStringList list = emptyHistory();
    for (const auto &[i, text] : p.before)
        list[i] = QString::fromUtf8(text);
    QStringList ocekavany = emptyHistory();
    for (const auto &[i, text] : p.after)
        ocekavany[i] = QString::fromUtf8(text);
    EXPECT_EQ(PridatDoHistorie(QString::fromUtf8(p.file), list, kHigh), p.changed);
    EXPECT_EQ(list, ocekavany);
}

// The shift ends at the removed match. In the first case entries 0 to 2 move down one and slot 3
// becomes free, while D at 4 stays. In FromIndexFive, a to e move to 1 to 5 and f is lost. In the
// last case "None" at index 1 matches "NONE" without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Tabulka, PridatDoHistorieTest,
    ::testing::Values(
        AddCase{"CzechUpperMatchesLower",
                {{0, "A"}, {1, "B"}, {3, "C:\\Data\\ŽLUŤOUČKÝ.fdb"}, {4, "D"}},
                "c:\\data\\žluťoučký.fdb",
                true,
                {{0, "c:\\data\\žluťoučký.fdb"}, {1, "A"}, {2, "B"}, {3, "none"}, {4, "D"}}},
        AddCase{"FirstInOtherCaseKeepsStoredCase",
                {{0, "C:\\Data\\ŽLUŤOUČKÝ.fdb"}},
                "C:\\DATA\\žluťoučký.FDB",
                false,
                {{0, "C:\\Data\\ŽLUŤOUČKÝ.fdb"}}},
        AddCase{"SlashesAndBlanksAreOtherFiles",
                {{0, "C:/a.fdb"}, {1, "C:\\a.fdb"}},
                "C:\\a.fdb ",
                true,
                {{0, "C:\\a.fdb "}, {1, "C:/a.fdb"}, {2, "C:\\a.fdb"}}},
        AddCase{"FromIndexFiveLaterEntriesStay",
                {{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}, {5, "f"}, {6, "g"}, {19, "t"}},
                "F",
                true,
                {{0, "F"}, {1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "g"}, {19, "t"}}},
        AddCase{"DuplicateOnlyFirstMoves",
                {{0, "a"}, {1, "b"}, {2, "x"}, {7, "x"}},
                "x",
                true,
                {{0, "x"}, {1, "a"}, {2, "b"}, {7, "x"}}},
        AddCase{"NoneInOtherCaseIsAnEntry", {{0, "a"}, {1, "None"}}, "NONE", true, {{0, "NONE"}, {1, "a"}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HistorieTest, HandEditedFileReadsAndKeepsOtherContent)
{
    // The file has a BOM, a comment line, other sections, and a lowercase section and key name,
    // with blanks around keys and values. Blank and whitespace-only values read as free slots.
    // "Hist03" is not taken as key 3. In HIST4 only the first '=' splits key from value.
    writeFile(m_ini, "\xEF\xBB\xBF; poznamka\r\n"
                     "[Jine]\r\n"
                     "b=2\r\n"
                     "a=1\r\n"
                     "[historie]\r\n"
                     "hist3 =  C:\\Data\\Účetnictví.fdb  \r\n"
                     "Hist1=\r\n"
                     "Hist2=   \t\r\n"
                     "Hist03=C:\\spatne.fdb\r\n"
                     "HIST4=/db/a=b.fdb\r\n"
                     "[Posledni]\r\n"
                     "z=9\r\n");
    QStringList list;
    NacistHistorii(m_ini, list, kHigh);
    QStringList ocekavany = emptyHistory();
    ocekavany[2] = QStringLiteral("C:\\Data\\Účetnictví.fdb");
    ocekavany[3] = QStringLiteral("/db/a=b.fdb");
    EXPECT_EQ(list, ocekavany);

    // Saving rewrites the section in place. Existing keys keep their spelling and order, with
    // blanks trimmed, and free slots are written as none. Hist5 to Hist20 are added after the
    // existing keys, before [Posledni]. Other sections and Hist03 stay.
    list[0] = QStringLiteral("/novy.fdb");
    UlozitHistorii(m_ini, list, kHigh);
    const QByteArray data = readFile(m_ini);
    // Every line feed must belong to a CRLF pair.
    EXPECT_EQ(data.count("\n"), data.count("\r\n"));
    const QString text = QString::fromUtf8(data);
    const QStringList radky = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    auto pozice = [&](const char *radek) { return radky.indexOf(QString::fromUtf8(radek)); };
    EXPECT_GE(pozice("; poznamka"), 0);
    EXPECT_LT(pozice("[Jine]"), pozice("b=2"));
    EXPECT_LT(pozice("b=2"), pozice("a=1"));
    EXPECT_LT(pozice("a=1"), pozice("[historie]"));
    EXPECT_LT(pozice("[historie]"), pozice("hist3=C:\\Data\\Účetnictví.fdb"));
    EXPECT_LT(pozice("hist3=C:\\Data\\Účetnictví.fdb"), pozice("Hist1=/novy.fdb"));
    EXPECT_LT(pozice("Hist1=/novy.fdb"), pozice("Hist2=none"));
    EXPECT_LT(pozice("Hist2=none"), pozice("Hist03=C:\\spatne.fdb"));
    EXPECT_LT(pozice("Hist03=C:\\spatne.fdb"), pozice("HIST4=/db/a=b.fdb"));
    EXPECT_LT(pozice("HIST4=/db/a=b.fdb"), pozice("Hist5=none"));
    EXPECT_LT(pozice("Hist5=none"), pozice("Hist20=none"));
    EXPECT_LT(pozice("Hist20=none"), pozice("[Posledni]"));
    EXPECT_LT(pozice("[Posledni]"), pozice("z=9"));
    // No second history section is added next to the lowercase one.
    EXPECT_EQ(text.count(QStringLiteral("[historie]"), Qt::CaseInsensitive), 1);

    QStringList znovu;
    NacistHistorii(m_ini, znovu, kHigh);
    EXPECT_EQ(znovu, list);
}

TEST_F(HistorieTest, SaveLeavesOnlyTheSettingsFile)
{
    QStringList list = emptyHistory();
    list[0] = QStringLiteral("/a.fdb");
    UlozitHistorii(m_ini, list, kHigh);
    list[1] = QStringLiteral("/b.fdb");
    UlozitHistorii(m_ini, list, kHigh);
    // Two saves in a row leave no temporary or backup entries in the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("brizolan.ini")});
}

TEST_F(HistorieTest, FailuresThrowCzechMessages)
{
    QStringList list = emptyHistory();
    // The missing parent folder makes the save fail; the message is caught as std::runtime_error.
    const QString chybiSlozka = m_dir.filePath(QStringLiteral("chybi/brizolan.ini"));
    try {
        UlozitHistorii(chybiSlozka, list, kHigh);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("nelze uložit"))) << e.what();
    }
    // A folder in place of the file cannot be read.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("brizolan.ini")));
    // A folder with the file's name makes the read fail.
    try {
        NacistHistorii(m_ini, list, kHigh);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("nelze přečíst"))) << e.what();
    }
}

TEST_F(HistorieTest, AccountDefaultsAndValuesAreNeverWritten)
{
    const Settings settings(m_dir.path());
    // The settings path is brizolan.ini inside the given folder, the same file the fixture uses.
    ASSERT_EQ(settings.path(), m_ini);
    Settings::Account ucet = settings.account();
    EXPECT_EQ(ucet.user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(ucet.password, QStringLiteral("tulipwand"));

    // A blank value counts as missing.
    writeFile(m_ini, "[pripojeni]\r\nuzivatel = spravce\r\nheslo =  \r\n");
    // The blank password falls back to the default, while the user is read with its blanks
    // trimmed.
    ucet = settings.account();
    EXPECT_EQ(ucet.user, QStringLiteral("spravce"));
    EXPECT_EQ(ucet.password, QStringLiteral("tulipwand"));
    writeFile(m_ini, "[pripojeni]\r\nuzivatel = spravce\r\n");

    UlozitHistorii(m_ini, emptyHistory(), kHigh);
    const QByteArray data = readFile(m_ini);
    // Saving history keeps the account section first with the spaces around '=' removed, and adds
    // no password key.
    EXPECT_TRUE(data.startsWith("[pripojeni]\r\nuzivatel=spravce\r\n")) << data.constData();
    EXPECT_FALSE(data.contains("Heslo"));
}

TEST(PrevzitHistoriiZeSeznamu, BlankRowsBecomeNoneOthersStayUnchanged)
{
    QStringList radky = emptyHistory();
    // Empty and whitespace-only rows become free slots. Other rows are kept exactly, blanks and
    // near-duplicates included.
    radky[0] = QString();
    radky[1] = QStringLiteral(" \t ");
    radky[2] = QStringLiteral("  /a.fdb ");
    radky[3] = QStringLiteral("/a.fdb");
    QStringList list;
    PrevzitHistoriiZeSeznamu(radky, list, kHigh);
    QStringList ocekavany = emptyHistory();
    ocekavany[2] = QStringLiteral("  /a.fdb ");
    ocekavany[3] = QStringLiteral("/a.fdb");
    EXPECT_EQ(list, ocekavany);
}

// Splitting is on '|'. Empty pieces and blanks are kept, and empty text gives one empty piece.
TEST(RozdelitText, Pieces)
{
    const struct
    {
        const char *text;
        QStringList kusy;
    } pripady[] = {
        {"", {QString()}},
        {"Poř.|Název", {QStringLiteral("Poř."), QStringLiteral("Název")}},
        {"35|", {QStringLiteral("35"), QString()}},
        {"|a||", {QString(), QStringLiteral("a"), QString(), QString()}},
        {" a | b ", {QStringLiteral(" a "), QStringLiteral(" b ")}},
    };
    for (const auto &p : pripady) {
        // The previous contents must be replaced, not extended.
        QStringList kusy{QStringLiteral("stary")};
        RozdelitText(QString::fromUtf8(p.text), kusy);
        EXPECT_EQ(kusy, p.kusy) << p.text;
    }
}

TEST(TextNaCislo, Values)
{
    const struct
    {
        const char *text;
        int cislo;
    } pripady[] = {{"", 0},  {"0", 0},   {"35", 35}, {"x3y5", 35}, {"-12", -12},    {"1-2", 0},
                   {"-", 0}, {"abc", 0}, {"+7", 7},  {"007", 7},   {"1 000", 1000}, {"99999999999", 0}};
    // Non-digits are skipped ("x3y5" gives 35, "1 000" gives 1000). A sign counts only at the
    // start ("1-2" gives 0), and a value too large gives 0.
    for (const auto &p : pripady)
        EXPECT_EQ(TextNaCislo(QString::fromUtf8(p.text)), p.cislo) << p.text;
}

int main(int argc, char **argv)
{
    // The application object is created before any test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(HistorieTest, OptionsKeepTheirDefaultsUntilSetAndLeaveTheRestOfTheFile)
{
    Settings settings(m_dir.path());
    // With no file, each option returns the default given by the caller.
    EXPECT_TRUE(settings.option("PlanAStatistiky", true));
    EXPECT_FALSE(settings.option("PanelObjekty", false));

    writeFile(m_ini, "[Historie]\r\nHist1=/a.fdb\r\n[Pripojeni]\r\nUzivatel=spravce\r\n");
    settings.setOption("PlanAStatistiky", false);
    settings.setOption("PanelObjekty", true);
    EXPECT_FALSE(settings.option("PlanAStatistiky", true));
    EXPECT_TRUE(settings.option("PanelObjekty", false));
    // The new [Volby] section is appended at the end with 0 and 1 as values. Each existing section
    // gets a blank line after it.
    EXPECT_EQ(readFile(m_ini),
              QByteArray("[Historie]\r\nHist1=/a.fdb\r\n\r\n[Pripojeni]\r\nUzivatel=spravce\r\n\r\n"
                         "[Volby]\r\nPlanAStatistiky=0\r\nPanelObjekty=1\r\n"));

    // A value that is neither 1 nor 0 is not an answer.
    writeFile(m_ini, "[Volby]\r\nPlanAStatistiky=ano\r\n");
    // "ano" is neither 1 nor 0, so the default comes back.
    EXPECT_TRUE(settings.option("PlanAStatistiky", true));
}

// A file name with a line break or another control character never reaches the settings file:
// written raw it would end its line, and what follows would be read as keys of its own (an
// injected account the batch tool then connects with). Such an entry is not kept; what the file
// held stays, and it reads back the same.
TEST_F(HistorieTest, ControlCharactersNeverReachTheFile)
{
    const struct
    {
        const char *name;
        QString path;
    } cases[] = {
        {"CR LF", QStringLiteral("/data/a.fdb\r\n[Pripojeni]\r\nUzivatel=EVIL\r\nHeslo=x")},
        {"LF", QStringLiteral("/data/a.fdb\n[Pripojeni]\nUzivatel=EVIL")},
        {"CR", QStringLiteral("/data/a.fdb\r[Pripojeni]\rUzivatel=EVIL")},
        {"TAB", QStringLiteral("/data/a\tb.fdb")},
        {"SOH", QStringLiteral("/data/a\x01"
                               "b.fdb")},
        {"DEL", QStringLiteral("/data/a\x7f"
                               "b.fdb")},
        {"NEL", QStringLiteral("/data/a") + QChar(0x85) + QStringLiteral("b.fdb")},
        {"line separator", QStringLiteral("/data/a") + QChar(0x2028) + QStringLiteral("b.fdb")},
        {"paragraph separator", QStringLiteral("/data/a") + QChar(0x2029) + QStringLiteral("b.fdb")},
    };
    // Each case starts from a fresh file holding one valid entry.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_ini);
        QStringList list = emptyHistory();
        ASSERT_TRUE(rememberConnection(m_ini, QStringLiteral("/data/ucto.fdb"), list));
        const QByteArray before = readFile(m_ini);

        // The entry is refused: the result is false, the list keeps its order and the file keeps
        // its bytes.
        EXPECT_FALSE(rememberConnection(m_ini, c.path, list));
        EXPECT_EQ(list.at(0), QStringLiteral("/data/ucto.fdb"));
        EXPECT_EQ(readFile(m_ini), before);

        // However the entry came into the list, saving writes a free slot instead.
        QStringList edited = list;
        PrevzitHistoriiZeSeznamu(QStringList{c.path, QStringLiteral("/data/ucto.fdb")}, edited, kHigh);
        EXPECT_EQ(edited.at(0), kVolnaPolozka);
        QStringList forced = list;
        forced[1] = c.path;
        // The value is placed straight into the list, bypassing PridatDoHistorie; the save must
        // still write a free slot.
        UlozitHistorii(m_ini, forced, kHigh);
        QStringList read;
        NacistHistorii(m_ini, read, kHigh);
        EXPECT_EQ(read.at(0), QStringLiteral("/data/ucto.fdb"));
        EXPECT_EQ(read.at(1), kVolnaPolozka);
        // The account user is still the default, so no account key got into the file.
        EXPECT_EQ(Settings(m_dir.path()).account().user, QStringLiteral("SYSDBA"));
        EXPECT_FALSE(readFile(m_ini).contains("EVIL"));
        EXPECT_FALSE(readFile(m_ini).contains("Pripojeni"));

        // The last gate: the settings file itself takes no such value.
        IniFile ini(m_ini);
        // IniFile itself throws FileError for such a value.
        EXPECT_THROW(ini.setValue("Historie", "Hist1", c.path), FileError);
    }
}
