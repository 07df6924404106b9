/*
 * Checks how the text viewer is asked for and how it is built. ZobrazitText and ZobrazitTextEx
 * hand a Prompts::TextViewer record to the prompts object, and ScriptedPrompts collects these
 * records in its viewers list. TextViewerWindow::create turns such a record into a window whose
 * single QPlainTextEdit follows every setting. The tests cover the defaults ZobrazitText fills in,
 * the numeric scroll bar codes, the fixed window size, the font choice, the fallback title and
 * placement over an owner window.
 */
#include "support/ScriptedPrompts.h"
#include "ui/Prohlizec.h"
#include "ui/TextViewerWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QPlainTextEdit>

namespace {
TEST(TextViewer, ZobrazitTextUsesTheFixedViewer)
{
    ScriptedPrompts prompts;
    // The last argument picks the scroll bar code: true gives 3 and false gives 2. Width 450,
    // height 250, wrapping, a proportional font and read-only are filled in by ZobrazitText
    // itself.
    ZobrazitText(prompts, nullptr, QStringLiteral("Tabulka"), QStringLiteral("a\r\nb"), true);
    ZobrazitText(prompts, nullptr, QString(), QStringLiteral("x"), false);
    ASSERT_EQ(prompts.viewers.size(), 2u);
    const Prompts::TextViewer &v = prompts.viewers[0];
    EXPECT_EQ(v.title, QStringLiteral("Tabulka"));
    EXPECT_EQ(v.text, QStringLiteral("a\r\nb"));
    EXPECT_EQ(v.width, 450);
    EXPECT_EQ(v.height, 250);
    EXPECT_TRUE(v.wordWrap);
    EXPECT_EQ(v.scrollBars, 3);
    EXPECT_FALSE(v.fixedFont);
    EXPECT_TRUE(v.readOnly);
    EXPECT_EQ(prompts.viewers[1].scrollBars, 2);
}

TEST(TextViewer, ZobrazitTextExPassesEverySetting)
{
    ScriptedPrompts prompts;
    // The numbers and flags map in order to width, height, wordWrap, scrollBars, fixedFont and
    // readOnly.
    ZobrazitTextEx(prompts, nullptr, QStringLiteral("Vlastnosti DataSetu"), QStringLiteral("1 ID"), 600, 500,
                   false, 3, true, false);
    ASSERT_EQ(prompts.viewers.size(), 1u);
    const Prompts::TextViewer &v = prompts.viewers[0];
    EXPECT_EQ(v.width, 600);
    EXPECT_EQ(v.height, 500);
    EXPECT_FALSE(v.wordWrap);
    EXPECT_EQ(v.scrollBars, 3);
    EXPECT_TRUE(v.fixedFont);
    EXPECT_FALSE(v.readOnly);
}

TEST(TextViewer, WindowFollowsTheSettings)
{
    Prompts::TextViewer v;
    v.title = QStringLiteral("Výpis řádku");
    v.text = QStringLiteral("\r\nID: 7\r\nNAME: x");
    v.width = 600;
    v.height = 400;
    v.wordWrap = false;
    v.fixedFont = true;
    v.readOnly = false;
    auto window = TextViewerWindow::create(nullptr, v);
    QPlainTextEdit *memo = TextViewerWindow::memo(*window);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(window->windowTitle(), v.title);
    // Equal minimum and maximum sizes make the window fixed at 600 by 400.
    EXPECT_EQ(window->minimumSize(), QSize(600, 400));
    EXPECT_EQ(window->maximumSize(), QSize(600, 400));
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(memo->isReadOnly());
    // The CR LF breaks arrive in the memo as plain LF, and the leading empty line is kept.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\nID: 7\nNAME: x"));
    EXPECT_TRUE(QFontInfo(memo->font()).fixedPitch());
    // A fixed font is a 10 point, fixed-pitch font.
    EXPECT_EQ(memo->font().pointSize(), 10);
    // The memo is the window's only direct child widget.
    EXPECT_EQ(window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 1);

    v.title.clear();
    v.wordWrap = true;
    v.fixedFont = false;
    v.readOnly = true;
    auto plain = TextViewerWindow::create(nullptr, v);
    QPlainTextEdit *plainMemo = TextViewerWindow::memo(*plain);
    // An empty title falls back to the application name. The next check makes sure that name is
    // not itself empty, since otherwise the comparison would prove nothing.
    EXPECT_EQ(plain->windowTitle(), QCoreApplication::applicationName());
    EXPECT_FALSE(plain->windowTitle().isEmpty());
    EXPECT_EQ(plainMemo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_TRUE(plainMemo->isReadOnly());
    // Without fixedFont the memo keeps the window's own font.
    EXPECT_EQ(plainMemo->font(), plain->font());
}

TEST(TextViewer, ScrollBarCodes)
{
    using P = Qt::ScrollBarPolicy;
    // Codes 0 to 6 each pick a horizontal and a vertical policy. Code 7 and any other value, such
    // as -1, fall back to both bars always off, the same result as code 2.
    const struct
    {
        int code;
        P horizontal;
        P vertical;
    } cases[] = {
        {0, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOn},
        {1, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff},
        {2, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
        {3, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn},
        {4, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded},
        {5, Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff},
        {6, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded},
        {7, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
        {-1, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
    };
    for (const auto &c : cases) {
        Prompts::TextViewer v;
        v.scrollBars = c.code;
        // A default TextViewer with only the code changed is enough, because only the memo's
        // policies are read.
        auto window = TextViewerWindow::create(nullptr, v);
        QPlainTextEdit *memo = TextViewerWindow::memo(*window);
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), c.horizontal) << "code " << c.code;
        EXPECT_EQ(memo->verticalScrollBarPolicy(), c.vertical) << "code " << c.code;
    }
}

TEST(TextViewer, CentredOverTheOwnerWindow)
{
    QWidget main;
    main.setGeometry(100, 100, 830, 560);
    main.show();
    Prompts::TextViewer v;
    auto window = TextViewerWindow::create(&main, v);
    // The owner becomes the viewer's parent widget.
    EXPECT_EQ(window->parentWidget(), &main);
    window->show();
    // The viewer's centre must lie within 20 pixels across and 40 pixels down of the owner's
    // centre.
    EXPECT_LE(qAbs(window->geometry().center().x() - main.geometry().center().x()), 20);
    EXPECT_LE(qAbs(window->geometry().center().y() - main.geometry().center().y()), 40);
    window->hide();
}
} // namespace
