#include "about/Adresy.h"
#include "about/OProgramu.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
std::unique_ptr<QDialog> createDialog(ScriptedPrompts &prompts)
{
    // The name, version and licence passed here are the texts the label table below expects.
    return VytvoritOProgramu(prompts, nullptr, QStringLiteral("Velurion"), QStringLiteral("1.2.3"),
                             QStringLiteral("freeware"));
}

QLabel *label(QDialog &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QLatin1String(name));
}
} // namespace

TEST(FormatovatVerzi, Table)
{
    const struct
    {
        const char *vstup;
        const char *vystup;
    } pripady[] = {
        {"1.2.3.4", "1.2.3"},
        {"1.0.0.0", "1.0.0"},
        {"10.20.30", "10.20.30"},
        {"01.002.3.4", "1.2.3"},
        {"65535.0.0.0", "65535.0.0"},
        {"", ""},
        {"1.2", ""},
        {"1.2.3.4.5", ""},
        {"a.b.c.d", ""},
        {"1..3.4", ""},
        {"1.-2.3.4", ""},
        {" 1.2.3.4", ""},
        {"65536.0.0.0", ""},
        {"1.2.3.4-beta", ""},
    };
    for (const auto &p : pripady)
        EXPECT_EQ(FormatovatVerzi(QString::fromLatin1(p.vstup)), QString::fromLatin1(p.vystup)) << p.vstup;
}

TEST(VerzeProgramu, ComesFromTheBuildVersion)
{
    // The shown version is the build's version run through the same formatter, and it has to be a
    // valid one.
    EXPECT_EQ(VerzeProgramu(), FormatovatVerzi(QStringLiteral(VELURION_VERSION)));
    EXPECT_FALSE(VerzeProgramu().isEmpty());
}

TEST(TextAutorskychPrav, EndsWithTheGivenYear)
{
    // The text has to end with the year passed in.
    EXPECT_EQ(TextAutorskychPrav(2031),
              QStringLiteral("© 2024–2031 Velurion s.r.o., všechna práva vyhrazena"));
}

TEST(OProgramu, WindowLabelsAndButton)
{
    ScriptedPrompts prompts;
    const auto dialog = createDialog(prompts);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("O programu"));
    EXPECT_EQ(dialog->minimumSize(), QSize(550, 285));
    EXPECT_EQ(dialog->maximumSize(), QSize(550, 285));
    EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(dialog->autoFillBackground());

    const struct
    {
        const char *name;
        int left;
        int top;
        QString text;
    } popisky[] = {
        {"La_Titul", 48, 16, QStringLiteral("Velurion")},
        {"La_VerzeProgramu", 48, 72, QStringLiteral("Verze programu:")},
        {"La_CisloVerze", 188, 72, QStringLiteral("1.2.3")},
        {"La_Licence", 48, 96, QStringLiteral("Licence produktu:")},
        {"La_StavLicence", 188, 96, QStringLiteral("freeware")},
        {"La_AutorProgramu", 48, 120, QStringLiteral("Autor programu:")},
        {"La_Autor", 188, 120, QStringLiteral("Velurion s.r.o.")},
        {"La_HotLine", 48, 144, QStringLiteral("HotLine:")},
        {"La_Telefon", 188, 144, QStringLiteral("+420 800 123 456 (Po–Pá 8–16 h)")},
        {"La_Copyright", 48, 168, QStringLiteral("Copyright:")},
        {"La_AutorskaPrava", 188, 168, TextAutorskychPrav(QDate::currentDate().year())},
        {"La_DomovskaStranka", 48, 192, QStringLiteral("Domovská stránka:")},
        {"La_URL", 188, 192, QString::fromLatin1(kDomovskaStranka)},
    };
    // Only direct children, in creation order, so comparing the list with the table's order checks
    // that order as well.
    const QList<QLabel *> vsechny = dialog->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(vsechny.size(), 13);
    for (int i = 0; i < 13; ++i) {
        const auto &p = popisky[i];
        EXPECT_EQ(vsechny.at(i)->objectName(), QLatin1String(p.name)) << "creation order";
        QLabel *l = label(*dialog, p.name);
        ASSERT_NE(l, nullptr) << p.name;
        EXPECT_EQ(l->pos(), QPoint(p.left, p.top)) << p.name;
        EXPECT_EQ(l->text(), p.text) << p.name;
        // Each label is at least as wide as its text needs, so nothing is clipped.
        EXPECT_GE(l->width(), l->sizeHint().width()) << p.name;
    }

    QLabel *titul = label(*dialog, "La_Titul");
    EXPECT_EQ(titul->font().pointSize(), 24);
    EXPECT_TRUE(titul->font().bold());
    EXPECT_TRUE(titul->font().italic());
    EXPECT_EQ(titul->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    EXPECT_FALSE(label(*dialog, "La_Autor")->font().bold());

    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("Tl_Ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("Ok"));
    EXPECT_EQ(ok->pos(), QPoint(380, 236));
}

TEST(OProgramu, HomePageLabelHoverAndClick)
{
    ScriptedPrompts prompts;
    const auto dialog = createDialog(prompts);
    QLabel *url = label(*dialog, "La_URL");
    EXPECT_EQ(url->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(url->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    EXPECT_TRUE(url->font().underline());

    // Entering the label removes the underline and leaving puts it back.
    QEnterEvent vstup(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(url, &vstup);
    EXPECT_FALSE(url->font().underline());
    QEvent odchod(QEvent::Leave);
    QApplication::sendEvent(url, &odchod);
    EXPECT_TRUE(url->font().underline());

    const QPointF bod(3, 3);
    QMouseEvent stisk(QEvent::MouseButtonPress, bod, url->mapToGlobal(bod), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent uvolneni(QEvent::MouseButtonRelease, bod, url->mapToGlobal(bod), Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    // Both press and release are sent because the click is the pair; the home page then goes
    // through the prompts exactly once.
    QApplication::sendEvent(url, &stisk);
    QApplication::sendEvent(url, &uvolneni);
    ASSERT_EQ(prompts.urls.size(), 1u);
    EXPECT_EQ(prompts.urls[0], QUrl(QStringLiteral("https://velurion.example/")));
}

TEST(OProgramu, EscOkAndCloseBoxCloseTheWindow)
{
    // The three ways of closing: Esc, the OK button, and close().
    const std::function<void(QDialog &)> zavreni[] = {
        [](QDialog &d) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&d, &esc);
        },
        [](QDialog &d) { d.findChild<QPushButton *>(QStringLiteral("Tl_Ok"))->click(); },
        [](QDialog &d) { d.close(); },
    };
    for (const auto &zavrit : zavreni) {
        ScriptedPrompts prompts;
        bool zavreno = false;
        // Stands for the prompts' execDialog: shows the dialog, closes it one way, records whether
        // it is hidden and returns its result.
        prompts.handleDialog([&](QDialog &d) {
            d.show();
            zavrit(d);
            zavreno = !d.isVisible();
            return d.result();
        });
        ZobrazitOProgramu(prompts, nullptr, QStringLiteral("Velurion"), VerzeProgramu(),
                          QStringLiteral("freeware"));
        EXPECT_TRUE(zavreno);
        ASSERT_EQ(prompts.dialogs.size(), 1u);
        EXPECT_EQ(prompts.dialogs[0], QStringLiteral("O programu"));
    }
}

int main(int argc, char **argv)
{
    // A QApplication has to exist before any test creates a widget.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
