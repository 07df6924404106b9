#include "history/Historie.h"
#include "history/ui/MenuHistorie.h"
#include "history/ui/Tusporadat_historii.h"
#include "history/ui/UsporadaniHistorie.h"
#include "support/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
constexpr int kHigh = kPosledniIndexHistorie;

QStringList historie(std::initializer_list<std::pair<int, QString>> polozky)
{
    QStringList seznam(kHigh + 1, kVolnaPolozka);
    for (const auto &[i, text] : polozky)
        seznam[i] = text;
    return seznam;
}

// The main window's history sub-menu: an unrelated item first, the twenty items after it.
struct MenuHistorie
{
    QMenu menu;
    MenuHistorie()
    {
        menu.addAction(QStringLiteral("jina"))->setObjectName(QStringLiteral("Jina"));
        for (int n = 1; n <= 20; ++n)
            menu.addAction(QStringLiteral("Menu_Hist%1").arg(n))
                ->setObjectName(QStringLiteral("Menu_Hist%1").arg(n));
    }
    QAction *polozka(int n) { return menu.findChild<QAction *>(QStringLiteral("Menu_Hist%1").arg(n)); }
    int viditelnych()
    {
        int pocet = 0;
        for (int n = 1; n <= 20; ++n)
            pocet += polozka(n)->isVisible() ? 1 : 0;
        return pocet;
    }
};

QPushButton *tlacitko(QDialog &dialog, const char *jmeno)
{
    return dialog.findChild<QPushButton *>(QLatin1String(jmeno));
}

QTreeWidget *seznamRadku(QDialog &dialog)
{
    return dialog.findChild<QTreeWidget *>(QStringLiteral("ListView1"));
}

void klepnoutNaRadek(Tusporadat_historii &dialog, int radek)
{
    QTreeWidget *list = seznamRadku(dialog);
    const QPoint bod = list->visualItemRect(list->topLevelItem(radek)).center();
    QMouseEvent stisk(QEvent::MouseButtonPress, bod, list->viewport()->mapToGlobal(bod), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent uvolneni(QEvent::MouseButtonRelease, bod, list->viewport()->mapToGlobal(bod), Qt::LeftButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &stisk);
    QApplication::sendEvent(list->viewport(), &uvolneni);
}

void stisknoutEsc(QWidget &widget)
{
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&widget, &esc);
}
} // namespace

TEST(MenuHistorie, GapsNumbersAndAmpersands)
{
    MenuHistorie m;
    ObnovitMenuHistorie(
        &m.menu,
        historie(
            {{0, QStringLiteral("A")}, {2, QStringLiteral("C:\\R&D\\B.fdb")}, {5, QStringLiteral("None")}}),
        kHigh);
    EXPECT_EQ(m.polozka(1)->text(), QStringLiteral("1. A"));
    EXPECT_TRUE(m.polozka(1)->isVisible());
    EXPECT_EQ(m.polozka(2)->text(), QStringLiteral("none"));
    EXPECT_FALSE(m.polozka(2)->isVisible());
    EXPECT_EQ(m.polozka(3)->text(), QStringLiteral("2. C:\\R&&D\\B.fdb"));
    EXPECT_EQ(m.polozka(6)->text(), QStringLiteral("3. None"));
    EXPECT_EQ(m.viditelnych(), 3);

    ObnovitMenuHistorie(&m.menu, historie({}), kHigh);
    EXPECT_EQ(m.viditelnych(), 0);
    EXPECT_EQ(m.polozka(1)->text(), QStringLiteral("none"));
}

TEST(MenuHistorie, FindsItemsByExactName)
{
    MenuHistorie m;
    EXPECT_EQ(NajitPolozkuMenu(&m.menu, QStringLiteral("Menu_Hist1")), 1);
    EXPECT_EQ(NajitPolozkuMenu(&m.menu, QStringLiteral("Menu_Hist20")), 20);
    EXPECT_EQ(NajitPolozkuMenu(&m.menu, QStringLiteral("menu_hist1")), -1);
    EXPECT_EQ(NajitPolozkuMenu(&m.menu, QStringLiteral("Menu_Hist21")), -1);
}

TEST(Tusporadat_historii, LayoutAndInitialState)
{
    ScriptedPrompts prompts;
    Tusporadat_historii dialog(historie({{0, QStringLiteral("/a.fdb")}, {1, QStringLiteral("/b.fdb")}}),
                               prompts, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Uspořádat historii"));
    EXPECT_EQ(dialog.minimumSize(), QSize(615, 395));
    EXPECT_EQ(dialog.maximumSize(), QSize(615, 395));

    QTreeWidget *list = seznamRadku(dialog);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Poř."));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Název"));
    EXPECT_EQ(list->columnWidth(0), 35);
    EXPECT_GT(list->columnWidth(1), 400);
    EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), list->width());
    EXPECT_FALSE(list->header()->sectionsClickable());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    ASSERT_EQ(list->topLevelItemCount(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(list->topLevelItem(i)->text(0), QString::number(i + 1) + QLatin1Char('.'));
    EXPECT_EQ(dialog.radky(), historie({{0, QStringLiteral("/a.fdb")}, {1, QStringLiteral("/b.fdb")}}));

    const struct
    {
        const char *jmeno;
        const char *text;
        int top;
    } tlacitka[] = {{"Tl_Smazat", "Smazat", 8},           {"Tl_SmazatNeexist", " Smazat neexist.", 40},
                    {"Tl_SmazatVse", "Smazat vše", 72},   {"Tl_Oprava", "Oprava", 104},
                    {"Tl_Nahoru", "Přenést nahoru", 168}, {"Tl_Dolu", "Přenést dolů", 200},
                    {"Tl_Ulozit", "Uložit", 264},         {"Tl_Storno", "Zrušit", 296}};
    for (const auto &t : tlacitka) {
        QPushButton *b = tlacitko(dialog, t.jmeno);
        ASSERT_NE(b, nullptr) << t.jmeno;
        EXPECT_EQ(b->text(), QString::fromUtf8(t.text));
        EXPECT_EQ(b->geometry(), QRect(512, t.top, 97, 25)) << t.jmeno;
    }
    EXPECT_EQ(dialog.vybranyRadek(), 0);
    EXPECT_FALSE(tlacitko(dialog, "Tl_Nahoru")->isEnabled());
    EXPECT_TRUE(tlacitko(dialog, "Tl_Dolu")->isEnabled());
}

TEST(Tusporadat_historii, MovesAndMoveButtons)
{
    ScriptedPrompts prompts;
    const QStringList puvodni = historie({{0, QStringLiteral("a")},
                                          {1, QStringLiteral("b")},
                                          {2, QStringLiteral("c")},
                                          {19, QStringLiteral("t")}});
    Tusporadat_historii dialog(puvodni, prompts, nullptr);
    dialog.show();

    tlacitko(dialog, "Tl_Dolu")->click();
    tlacitko(dialog, "Tl_Dolu")->click();
    EXPECT_EQ(dialog.vybranyRadek(), 2);
    EXPECT_EQ(dialog.radky(), historie({{0, QStringLiteral("b")},
                                        {1, QStringLiteral("c")},
                                        {2, QStringLiteral("a")},
                                        {19, QStringLiteral("t")}}));
    EXPECT_TRUE(tlacitko(dialog, "Tl_Nahoru")->isEnabled());
    tlacitko(dialog, "Tl_Nahoru")->click();
    EXPECT_EQ(dialog.vybranyRadek(), 1);
    EXPECT_EQ(dialog.radky().mid(0, 3), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(seznamRadku(dialog)->topLevelItem(1)->text(0), QStringLiteral("2."));

    // Row 20: moving down changes nothing and disables the button only once clicked.
    klepnoutNaRadek(dialog, 19);
    EXPECT_EQ(dialog.vybranyRadek(), 19);
    EXPECT_FALSE(tlacitko(dialog, "Tl_Dolu")->isEnabled());
    const QStringList pred = dialog.radky();
    dialog.Tl_DoluClick();
    EXPECT_EQ(dialog.radky(), pred);
    EXPECT_EQ(dialog.vybranyRadek(), 19);

    // Clearing selects row 1 but the move buttons keep their state until the next click.
    tlacitko(dialog, "Tl_SmazatVse")->click();
    EXPECT_EQ(dialog.radky(), historie({}));
    EXPECT_EQ(dialog.vybranyRadek(), 0);
    EXPECT_FALSE(tlacitko(dialog, "Tl_Dolu")->isEnabled());
    EXPECT_TRUE(tlacitko(dialog, "Tl_Nahoru")->isEnabled());
    dialog.Tl_NahoruClick(); // on the first row only refreshes the buttons
    EXPECT_EQ(dialog.vybranyRadek(), 0);
    EXPECT_TRUE(tlacitko(dialog, "Tl_Dolu")->isEnabled());
    EXPECT_FALSE(tlacitko(dialog, "Tl_Nahoru")->isEnabled());
}

TEST(Tusporadat_historii, ButtonsWithoutSelectionDoNothing)
{
    ScriptedPrompts prompts;
    const QStringList puvodni = historie({{0, QStringLiteral("a")}, {1, QStringLiteral("b")}});
    Tusporadat_historii dialog(puvodni, prompts, nullptr);
    dialog.vybratRadek(-1);
    dialog.Tl_SmazatClick();
    dialog.Tl_NahoruClick();
    dialog.Tl_DoluClick();
    EXPECT_EQ(dialog.radky(), puvodni);
    EXPECT_EQ(dialog.vybranyRadek(), -1);

    dialog.Tl_OpravaClick();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Oprava"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Není vybraná položka"));
    EXPECT_TRUE(prompts.inputs.empty());
}

TEST(Tusporadat_historii, SmazatClearsOnlyTheSelectedRow)
{
    ScriptedPrompts prompts;
    Tusporadat_historii dialog(historie({{0, QStringLiteral("a")}, {3, QStringLiteral("d")}}), prompts,
                               nullptr);
    dialog.vybratRadek(3);
    tlacitko(dialog, "Tl_Smazat")->click();
    EXPECT_EQ(dialog.radky(), historie({{0, QStringLiteral("a")}}));
    EXPECT_EQ(dialog.vybranyRadek(), 3);
}

TEST(Tusporadat_historii, SmazatNeexistClearsMissingFilesInPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto soubor = [&](const char *jmeno) {
        const QString cesta = dir.filePath(QLatin1String(jmeno));
        QFile f(cesta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return cesta;
    };
    const QString a = soubor("a.fdb");
    const QString c = soubor("c.fdb");
    const QString odkaz = dir.filePath(QStringLiteral("odkaz.fdb"));
    ASSERT_TRUE(QFile::link(c, odkaz));
    const QString zlomeny = dir.filePath(QStringLiteral("zlomeny.fdb"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nikde.fdb")), zlomeny));

    ScriptedPrompts prompts;
    Tusporadat_historii dialog(historie({{0, a},
                                         {1, dir.filePath(QStringLiteral("chybi.fdb"))},
                                         {2, c},
                                         {4, dir.filePath(QStringLiteral("taky_chybi.fdb"))},
                                         {6, odkaz},
                                         {7, zlomeny},
                                         {8, dir.path()}}),
                               prompts, nullptr);
    dialog.vybratRadek(5);
    tlacitko(dialog, "Tl_SmazatNeexist")->click();
    EXPECT_EQ(dialog.radky(), historie({{0, a}, {2, c}, {6, odkaz}}));
    EXPECT_EQ(dialog.vybranyRadek(), 0);
}

TEST(Tusporadat_historii, OpravaTrimsAndBlanksBecomeNone)
{
    const struct
    {
        std::optional<QString> odpoved;
        QString vysledek;
    } pripady[] = {
        {QStringLiteral("  \t "), QStringLiteral("none")},
        {QStringLiteral(" \tC:\\Data\\nový.fdb  "), QStringLiteral("C:\\Data\\nový.fdb")},
        {QStringLiteral("/a.fdb"), QStringLiteral("/a.fdb")}, // a duplicate of row 1 is accepted
        {std::nullopt, QStringLiteral("/b.fdb")},
    };
    for (const auto &p : pripady) {
        ScriptedPrompts prompts;
        prompts.inputAnswers.push_back(p.odpoved);
        Tusporadat_historii dialog(historie({{0, QStringLiteral("/a.fdb")}, {2, QStringLiteral("/b.fdb")}}),
                                   prompts, nullptr);
        dialog.vybratRadek(2);
        tlacitko(dialog, "Tl_Oprava")->click();
        ASSERT_EQ(prompts.inputs.size(), 1u);
        EXPECT_EQ(prompts.inputs[0].caption, QStringLiteral("Oprava"));
        EXPECT_EQ(prompts.inputs[0].prompt, QStringLiteral("Opravte výraz nebo zadejte nový :"));
        EXPECT_EQ(prompts.inputs[0].value, QStringLiteral("/b.fdb"));
        EXPECT_EQ(dialog.radky().at(2), p.vysledek);
        EXPECT_EQ(dialog.radky().at(0), QStringLiteral("/a.fdb"));
    }
}

TEST(SpustitUsporadaniHistorie, SaveTakesRowsOverAndCancelDiscards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("brizolan.ini"));
    MenuHistorie m;
    const QStringList puvodni = historie({{0, QStringLiteral("/a.fdb")}, {1, QStringLiteral("/b.fdb")}});
    QStringList seznam = puvodni;

    // Changes followed by "Zrušit", Esc or the close box are dropped.
    const std::function<void(QDialog &)> zavreni[] = {
        [](QDialog &d) { tlacitko(d, "Tl_Storno")->click(); },
        [](QDialog &d) { stisknoutEsc(d); },
        [](QDialog &d) { d.close(); },
    };
    for (const auto &zavrit : zavreni) {
        ScriptedPrompts prompts;
        prompts.handleDialog([&](QDialog &d) {
            d.show();
            tlacitko(d, "Tl_SmazatVse")->click();
            zavrit(d);
            EXPECT_FALSE(d.isVisible());
            return d.result();
        });
        EXPECT_FALSE(SpustitUsporadaniHistorie(prompts, nullptr, seznam));
        EXPECT_EQ(seznam, puvodni);
        ASSERT_EQ(prompts.dialogs.size(), 1u);
    }

    ScriptedPrompts prompts;
    prompts.handleDialog([](QDialog &d) {
        tlacitko(d, "Tl_Dolu")->click();
        tlacitko(d, "Tl_Ulozit")->click();
        return d.result();
    });
    EXPECT_TRUE(SpustitUsporadaniHistorie(prompts, nullptr, seznam));
    EXPECT_EQ(seznam, historie({{0, QStringLiteral("/b.fdb")}, {1, QStringLiteral("/a.fdb")}}));

    // "Smazat vše" and "Uložit": the file holds "none" everywhere and the menu shows nothing.
    prompts.handleDialog([](QDialog &d) {
        tlacitko(d, "Tl_SmazatVse")->click();
        tlacitko(d, "Tl_Ulozit")->click();
        return d.result();
    });
    ASSERT_TRUE(SpustitUsporadaniHistorie(prompts, nullptr, seznam));
    UlozitHistorii(ini, seznam, kHigh);
    ObnovitMenuHistorie(&m.menu, seznam, kHigh);
    QStringList nacteny;
    NacistHistorii(ini, nacteny, kHigh);
    EXPECT_EQ(nacteny, historie({}));
    EXPECT_EQ(m.viditelnych(), 0);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
