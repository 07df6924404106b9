/*
 * Checks SqlEditor from outside. Lines can be appended and read back joined with CR LF, whatever
 * line endings went in. Insertion at the caret leaves a selection alone and undoes one step at a
 * time. Text and selections can carry a NUL. Typing is refused while the widget is disabled, but
 * program writes are still taken. The lexer has fixed colours and fonts and the editor has a fixed
 * margin. Each test makes its own editor, so no state passes between tests.
 */
#include "ui/SqlEditor.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QTest>
#include <Qsci/qscilexersql.h>

namespace {
TEST(SqlEditor, AppendLineAddsLinesLikeAStringList)
{
    SqlEditor e;
    e.appendLine(QStringLiteral("-- první"));
    EXPECT_EQ(e.lines(), 1);
    EXPECT_EQ(e.textCrLf(), QStringLiteral("-- první"));
    // The first append into an empty editor adds no leading break, and an empty QString still
    // counts as a line, so three appends give three lines joined by two CR LF pairs.
    e.appendLine(QString());
    e.appendLine(QStringLiteral("SELECT 1"));
    EXPECT_EQ(e.lines(), 3);
    EXPECT_EQ(e.textCrLf(), QStringLiteral("-- první\r\n\r\nSELECT 1"));
    // After clearLines the editor is empty again, so the next append once more starts without a
    // break.
    e.clearLines();
    EXPECT_EQ(e.textCrLf(), QString());
    e.appendLine(QStringLiteral("x"));
    EXPECT_EQ(e.textCrLf(), QStringLiteral("x"));
}

TEST(SqlEditor, TextComesOutWithCrLf)
{
    SqlEditor e;
    // Lone LF, CR LF and lone CR each count as a break, giving four lines, and all of them come
    // out as CR LF.
    e.setTextCrLf(QStringLiteral("a\nb\r\nc\rd"));
    EXPECT_EQ(e.lines(), 4);
    EXPECT_EQ(e.textCrLf(), QStringLiteral("a\r\nb\r\nc\r\nd"));
    // A trailing line ending is kept, so the text ends with the CR LF it was given.
    e.setTextCrLf(QStringLiteral("ž\r\n"));
    EXPECT_EQ(e.textCrLf(), QStringLiteral("ž\r\n"));
}

TEST(SqlEditor, InsertAtCaretTwiceKeepsTheSelectedText)
{
    SqlEditor e;
    e.setTextCrLf(QStringLiteral("ab"));
    e.setSelection(0, 0, 0, 1); // "a" selected, caret after it
    e.insertAtCaret(QStringLiteral("SELECT * FROM č"));
    e.insertAtCaret(QStringLiteral("\r\nWHERE"));
    EXPECT_EQ(e.textCrLf(), QStringLiteral("aSELECT * FROM č\r\nWHEREb"));
    int line = -1;
    int index = -1;
    e.getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 5);
    // Both insertions are one undo step each.
    e.undo();
    // Undo takes back only the second insertion.
    EXPECT_EQ(e.textCrLf(), QStringLiteral("aSELECT * FROM čb"));
}

TEST(SqlEditor, SelectedTextUsesCrLf)
{
    SqlEditor e;
    e.setTextCrLf(QStringLiteral("a\r\nb\r\nc"));
    e.setSelection(0, 0, 1, 1);
    EXPECT_EQ(e.selectedTextCrLf(), QStringLiteral("a\r\nb"));
}

TEST(SqlEditor, TextAndSelectionKeepANul)
{
    // Pasted text may hold a NUL; the text that runs must not end there.
    SqlEditor e;
    // The array is 29 bytes: 15 before the NUL, the NUL itself, 7 for " where ", 2 for ž in UTF-8
    // and 4 for " = 1".
    const QByteArray bytes("select 1 from T\0 where ž = 1", 29);
    e.SendScintilla(SqlEditor::SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    EXPECT_EQ(e.text(), QString::fromUtf8(bytes));
    EXPECT_EQ(e.textCrLf(), QString::fromUtf8(bytes));
    // Selecting bytes 7 to 29 starts at the "1" and spans the NUL, which gives the 22 bytes of
    // mid(7, 22).
    e.SendScintilla(SqlEditor::SCI_SETSEL, 7UL, 29L);
    EXPECT_EQ(e.selectedText(), QString::fromUtf8(bytes.mid(7, 22)));
    EXPECT_EQ(e.selectedTextCrLf(), QString::fromUtf8(bytes.mid(7, 22)));
}

TEST(SqlEditor, DisabledEditorTakesNoTyping)
{
    SqlEditor e;
    e.show();
    // Key clicks sent to a disabled widget are dropped, so the text stays empty.
    e.setEnabled(false);
    QTest::keyClicks(&e, QStringLiteral("abc"));
    EXPECT_EQ(e.textCrLf(), QString());
    e.setEnabled(true);
    e.setFocus();
    QTest::keyClicks(&e, QStringLiteral("abc"));
    EXPECT_EQ(e.textCrLf(), QStringLiteral("abc"));
    // The program still writes into a disabled editor.
    e.setEnabled(false);
    e.clearLines();
    e.appendLine(QStringLiteral("-- log"));
    EXPECT_EQ(e.textCrLf(), QStringLiteral("-- log"));
}

TEST(SqlEditor, HighlighterColoursAndFont)
{
    SqlEditor e;
    QsciLexerSQL *lexer = e.sqlLexer();
    const struct
    {
        int style;
        QColor colour;
        bool bold;
        bool italic;
    } cases[] = {
        {QsciLexerSQL::Comment, QColor(0, 128, 0), false, true},
        {QsciLexerSQL::CommentLine, QColor(0, 128, 0), false, true},
        {QsciLexerSQL::Keyword, QColor(0, 0, 128), true, false},
        {QsciLexerSQL::Number, QColor(255, 0, 0), false, false},
        {QsciLexerSQL::SingleQuotedString, QColor(0, 128, 0), false, false},
        {QsciLexerSQL::DoubleQuotedString, QColor(0, 128, 0), false, false},
        {QsciLexerSQL::Identifier, QColor(128, 0, 0), false, false},
        {QsciLexerSQL::Operator, QColor(Qt::black), false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(lexer->color(c.style), c.colour) << c.style;
        EXPECT_EQ(lexer->font(c.style).bold(), c.bold) << c.style;
        EXPECT_EQ(lexer->font(c.style).italic(), c.italic) << c.style;
        // QFontInfo reports the font that was actually resolved, so a style whose family has no
        // fixed-pitch match fails here.
        EXPECT_TRUE(QFontInfo(lexer->font(c.style)).fixedPitch()) << c.style;
    }
    // Margin 0 is the line number margin, pinned at 57 pixels wide.
    EXPECT_EQ(e.marginWidth(0), 57);
    EXPECT_EQ(e.marginType(0), QsciScintilla::NumberMargin);
    EXPECT_TRUE(e.autoIndent());
    EXPECT_FALSE(e.indentationsUseTabs());
    EXPECT_TRUE(e.isUtf8());
}
} // namespace
