#include "history/Historie.h"
#include "history/RozdelitText.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
constexpr int kHigh = kPosledniIndexHistorie;

QStringList prazdnaHistorie()
{
    return QStringList(kHigh + 1, kVolnaPolozka);
}

QByteArray precist(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void zapsat(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// What the main window does after a successful connection.
bool pripojit(const QString &iniPath, const QString &file, QStringList &seznam)
{
    if (!PridatDoHistorie(file, seznam, kHigh))
        return false;
    UlozitHistorii(iniPath, seznam, kHigh);
    return true;
}

QByteArray ocekavanySoubor(const QStringList &seznam)
{
    QByteArray out = "[Historie]\r\n";
    for (int i = 0; i <= kHigh; ++i)
        out += "Hist" + QByteArray::number(i + 1) + "=" + seznam.at(i).toUtf8() + "\r\n";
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
    QStringList seznam{QStringLiteral("garbage")};
    NacistHistorii(m_ini, seznam, kHigh);
    EXPECT_EQ(seznam, prazdnaHistorie());
    EXPECT_FALSE(QFile::exists(m_ini));

    EXPECT_TRUE(pripojit(m_ini, QStringLiteral("C:\\Data\\A.fdb"), seznam));
    QStringList ocekavany = prazdnaHistorie();
    ocekavany[0] = QStringLiteral("C:\\Data\\A.fdb");
    EXPECT_EQ(seznam, ocekavany);
    EXPECT_EQ(precist(m_ini), ocekavanySoubor(ocekavany));

    // Already first, other letter case: no change, the file is not touched.
    const QDateTime stare = QDateTime::currentDateTimeUtc().addDays(-1);
    {
        QFile f(m_ini);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stare, QFileDevice::FileModificationTime));
    }
    EXPECT_FALSE(pripojit(m_ini, QStringLiteral("c:\\data\\a.FDB"), seznam));
    EXPECT_EQ(seznam, ocekavany);
    EXPECT_EQ(QFileInfo(m_ini).lastModified().toUTC().toSecsSinceEpoch(), stare.toSecsSinceEpoch());

    // Fill twenty distinct files, then the third moves to the top.
    for (int i = 2; i <= 20; ++i)
        pripojit(m_ini, QStringLiteral("/db/%1.fdb").arg(i), seznam);
    ASSERT_EQ(seznam.at(0), QStringLiteral("/db/20.fdb"));
    ASSERT_EQ(seznam.at(19), QStringLiteral("C:\\Data\\A.fdb"));
    ocekavany = seznam;
    EXPECT_TRUE(pripojit(m_ini, QStringLiteral("/db/18.fdb"), seznam));
    ocekavany.move(2, 0);
    EXPECT_EQ(seznam, ocekavany);
    EXPECT_EQ(precist(m_ini), ocekavanySoubor(ocekavany));

    // A twenty-first distinct file drops the last entry.
    EXPECT_TRUE(pripojit(m_ini, QStringLiteral("/db/21.fdb"), seznam));
    ocekavany.prepend(QStringLiteral("/db/21.fdb"));
    ocekavany.removeLast();
    EXPECT_EQ(seznam, ocekavany);
    EXPECT_FALSE(seznam.contains(QStringLiteral("C:\\Data\\A.fdb")));

    QStringList znovu;
    NacistHistorii(m_ini, znovu, kHigh);
    EXPECT_EQ(znovu, seznam);
}

struct PridatPripad
{
    const char *nazev;
    std::vector<std::pair<int, const char *>> pred; // index, entry; the rest is "none"
    const char *soubor;
    bool zmena;
    std::vector<std::pair<int, const char *>> po;
};

class PridatDoHistorieTest : public ::testing::TestWithParam<PridatPripad>
{
};

TEST_P(PridatDoHistorieTest, Case)
{
    const PridatPripad &p = GetParam();
    QStringList seznam = prazdnaHistorie();
    for (const auto &[i, text] : p.pred)
        seznam[i] = QString::fromUtf8(text);
    QStringList ocekavany = prazdnaHistorie();
    for (const auto &[i, text] : p.po)
        ocekavany[i] = QString::fromUtf8(text);
    EXPECT_EQ(PridatDoHistorie(QString::fromUtf8(p.soubor), seznam, kHigh), p.zmena);
    EXPECT_EQ(seznam, ocekavany);
}

INSTANTIATE_TEST_SUITE_P(
    Tabulka, PridatDoHistorieTest,
    ::testing::Values(
        PridatPripad{"CzechUpperMatchesLower",
                     {{0, "A"}, {1, "B"}, {3, "C:\\Data\\ŽLUŤOUČKÝ.fdb"}, {4, "D"}},
                     "c:\\data\\žluťoučký.fdb",
                     true,
                     {{0, "c:\\data\\žluťoučký.fdb"}, {1, "A"}, {2, "B"}, {3, "none"}, {4, "D"}}},
        PridatPripad{"FirstInOtherCaseKeepsStoredCase",
                     {{0, "C:\\Data\\ŽLUŤOUČKÝ.fdb"}},
                     "C:\\DATA\\žluťoučký.FDB",
                     false,
                     {{0, "C:\\Data\\ŽLUŤOUČKÝ.fdb"}}},
        PridatPripad{"SlashesAndBlanksAreOtherFiles",
                     {{0, "C:/a.fdb"}, {1, "C:\\a.fdb"}},
                     "C:\\a.fdb ",
                     true,
                     {{0, "C:\\a.fdb "}, {1, "C:/a.fdb"}, {2, "C:\\a.fdb"}}},
        PridatPripad{"FromIndexFiveLaterEntriesStay",
                     {{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}, {5, "f"}, {6, "g"}, {19, "t"}},
                     "F",
                     true,
                     {{0, "F"}, {1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "g"}, {19, "t"}}},
        PridatPripad{"DuplicateOnlyFirstMoves",
                     {{0, "a"}, {1, "b"}, {2, "x"}, {7, "x"}},
                     "x",
                     true,
                     {{0, "x"}, {1, "a"}, {2, "b"}, {7, "x"}}},
        PridatPripad{
            "NoneInOtherCaseIsAnEntry", {{0, "a"}, {1, "None"}}, "NONE", true, {{0, "NONE"}, {1, "a"}}}),
    [](const auto &info) { return std::string(info.param.nazev); });

TEST_F(HistorieTest, HandEditedFileReadsAndKeepsOtherContent)
{
    zapsat(m_ini, "\xEF\xBB\xBF; poznamka\r\n"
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
    QStringList seznam;
    NacistHistorii(m_ini, seznam, kHigh);
    QStringList ocekavany = prazdnaHistorie();
    ocekavany[2] = QStringLiteral("C:\\Data\\Účetnictví.fdb");
    ocekavany[3] = QStringLiteral("/db/a=b.fdb");
    EXPECT_EQ(seznam, ocekavany);

    seznam[0] = QStringLiteral("/novy.fdb");
    UlozitHistorii(m_ini, seznam, kHigh);
    const QByteArray data = precist(m_ini);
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
    EXPECT_EQ(text.count(QStringLiteral("[historie]"), Qt::CaseInsensitive), 1);

    QStringList znovu;
    NacistHistorii(m_ini, znovu, kHigh);
    EXPECT_EQ(znovu, seznam);
}

TEST_F(HistorieTest, SaveLeavesOnlyTheSettingsFile)
{
    QStringList seznam = prazdnaHistorie();
    seznam[0] = QStringLiteral("/a.fdb");
    UlozitHistorii(m_ini, seznam, kHigh);
    seznam[1] = QStringLiteral("/b.fdb");
    UlozitHistorii(m_ini, seznam, kHigh);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("brizolan.ini")});
}

TEST_F(HistorieTest, FailuresThrowCzechMessages)
{
    QStringList seznam = prazdnaHistorie();
    const QString chybiSlozka = m_dir.filePath(QStringLiteral("chybi/brizolan.ini"));
    try {
        UlozitHistorii(chybiSlozka, seznam, kHigh);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("nelze uložit"))) << e.what();
    }
    // A folder in place of the file cannot be read.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("brizolan.ini")));
    try {
        NacistHistorii(m_ini, seznam, kHigh);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("nelze přečíst"))) << e.what();
    }
}

TEST_F(HistorieTest, AccountDefaultsAndValuesAreNeverWritten)
{
    const Settings settings(m_dir.path());
    ASSERT_EQ(settings.path(), m_ini);
    Settings::Account ucet = settings.account();
    EXPECT_EQ(ucet.user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(ucet.password, QStringLiteral("tulipwand"));

    // A blank value counts as missing.
    zapsat(m_ini, "[pripojeni]\r\nuzivatel = spravce\r\nheslo =  \r\n");
    ucet = settings.account();
    EXPECT_EQ(ucet.user, QStringLiteral("spravce"));
    EXPECT_EQ(ucet.password, QStringLiteral("tulipwand"));
    zapsat(m_ini, "[pripojeni]\r\nuzivatel = spravce\r\n");

    UlozitHistorii(m_ini, prazdnaHistorie(), kHigh);
    const QByteArray data = precist(m_ini);
    EXPECT_TRUE(data.startsWith("[pripojeni]\r\nuzivatel=spravce\r\n")) << data.constData();
    EXPECT_FALSE(data.contains("Heslo"));
}

TEST(PrevzitHistoriiZeSeznamu, BlankRowsBecomeNoneOthersStayUnchanged)
{
    QStringList radky = prazdnaHistorie();
    radky[0] = QString();
    radky[1] = QStringLiteral(" \t ");
    radky[2] = QStringLiteral("  /a.fdb ");
    radky[3] = QStringLiteral("/a.fdb");
    QStringList seznam;
    PrevzitHistoriiZeSeznamu(radky, seznam, kHigh);
    QStringList ocekavany = prazdnaHistorie();
    ocekavany[2] = QStringLiteral("  /a.fdb ");
    ocekavany[3] = QStringLiteral("/a.fdb");
    EXPECT_EQ(seznam, ocekavany);
}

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
    for (const auto &p : pripady)
        EXPECT_EQ(TextNaCislo(QString::fromUtf8(p.text)), p.cislo) << p.text;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(HistorieTest, OptionsKeepTheirDefaultsUntilSetAndLeaveTheRestOfTheFile)
{
    Settings settings(m_dir.path());
    EXPECT_TRUE(settings.option("PlanAStatistiky", true));
    EXPECT_FALSE(settings.option("PanelObjekty", false));

    zapsat(m_ini, "[Historie]\r\nHist1=/a.fdb\r\n[Pripojeni]\r\nUzivatel=spravce\r\n");
    settings.setOption("PlanAStatistiky", false);
    settings.setOption("PanelObjekty", true);
    EXPECT_FALSE(settings.option("PlanAStatistiky", true));
    EXPECT_TRUE(settings.option("PanelObjekty", false));
    EXPECT_EQ(precist(m_ini),
              QByteArray("[Historie]\r\nHist1=/a.fdb\r\n\r\n[Pripojeni]\r\nUzivatel=spravce\r\n\r\n"
                         "[Volby]\r\nPlanAStatistiky=0\r\nPanelObjekty=1\r\n"));

    // A value that is neither 1 nor 0 is not an answer.
    zapsat(m_ini, "[Volby]\r\nPlanAStatistiky=ano\r\n");
    EXPECT_TRUE(settings.option("PlanAStatistiky", true));
}
