/*
 * A QScintilla editor set up for SQL with a shared highlighter and font, keeping text with Windows
 * line ends. toCrLf normalises every line end as text enters or leaves, and text() and
 * selectedText() read the document's raw UTF-8 bytes through Scintilla messages. Disabled editors
 * refuse key and input-method events.
 */
#include "ui/SqlEditor.h"

#include "ui/MonospaceFont.h"

#include <QKeyEvent>
#include <Qsci/qscilexersql.h>

// The order matters: CR LF pairs become LF first, then lone CR becomes LF, then every LF becomes
// CR LF. Without the first step, "\r\n" would come out as "\r\r\n". Example: "a\rb\nc\r\n" gives
// "a\r\nb\r\nc\r\n".
QString toCrLf(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

namespace {

// Converted once at first use, at that moment's screen dpi; every editor shares the result.
const QFont &editorFont()
{
    static const QFont font = MonospaceFont::courierNewPixels(13);
    return font;
}
} // namespace

// Each listed style gets the editor font with its own bold and italic, plus its colour. Styles not
// listed keep the default font and colour.
void NastavitZvyrazneniSQL(QsciLexerSQL *lexer)
{
    // Colours given as RGB; the attribute table's values are the platform's BGR.
    const QColor green(0, 128, 0);
    const QColor maroon(128, 0, 0);
    const QColor navy(0, 0, 128);
    const QColor red(255, 0, 0);
    const QColor plain(Qt::black);

    struct Style
    {
        int style;
        QColor colour;
        bool bold;
        bool italic;
    };
    const Style styles[] = {
        {QsciLexerSQL::Default, plain, false, false},
        {QsciLexerSQL::Comment, green, false, true},
        {QsciLexerSQL::CommentLine, green, false, true},
        {QsciLexerSQL::CommentDoc, green, false, true},
        {QsciLexerSQL::CommentLineHash, green, false, true},
        {QsciLexerSQL::CommentDocKeyword, green, false, true},
        {QsciLexerSQL::CommentDocKeywordError, green, false, true},
        {QsciLexerSQL::PlusComment, green, false, true},
        {QsciLexerSQL::Number, red, false, false},
        {QsciLexerSQL::Keyword, navy, true, false},
        {QsciLexerSQL::DoubleQuotedString, green, false, false},
        {QsciLexerSQL::SingleQuotedString, green, false, false},
        {QsciLexerSQL::PlusKeyword, plain, true, false},
        {QsciLexerSQL::PlusPrompt, plain, false, false},
        {QsciLexerSQL::Operator, plain, false, false},
        {QsciLexerSQL::Identifier, maroon, false, false},
        {QsciLexerSQL::QuotedIdentifier, maroon, false, false},
        {QsciLexerSQL::QuotedOperator, plain, false, false},
        {QsciLexerSQL::KeywordSet5, plain, true, false},
        {QsciLexerSQL::KeywordSet6, plain, true, false},
        {QsciLexerSQL::KeywordSet7, plain, true, false},
        {QsciLexerSQL::KeywordSet8, plain, true, false},
    };
    // Without a style index, the font goes to every style, and the loop then overrides the listed
    // ones.
    lexer->setDefaultFont(editorFont());
    lexer->setFont(editorFont());
    lexer->setDefaultColor(plain);
    for (const Style &s : styles) {
        QFont font = editorFont();
        font.setBold(s.bold);
        font.setItalic(s.italic);
        lexer->setFont(font, s.style);
        lexer->setColor(s.colour, s.style);
    }
}

// The lexer is a child of the editor, so the editor owns it. It is configured before setLexer
// installs it.
SqlEditor::SqlEditor(QWidget *parent) : QsciScintilla(parent), m_lexer(new QsciLexerSQL(this))
{
    setUtf8(true);
    setEolMode(EolWindows);
    setFont(editorFont());
    NastavitZvyrazneniSQL(m_lexer);
    setLexer(m_lexer);

    setMarginType(0, NumberMargin);
    setMarginWidth(0, 57);
    setMarginLineNumbers(0, true);
    // Folding markers go in margin 2; margin 0 holds line numbers at a fixed width of 57 pixels.
    setFolding(BoxedTreeFoldStyle, 2);

    setBraceMatching(SloppyBraceMatch);
    SendScintilla(SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1L);
    SendScintilla(SCI_STYLESETBOLD, STYLE_BRACEBAD, 1L);

    setAutoIndent(true);
    setIndentationsUseTabs(false);
    setTabWidth(8);
    // Passing 0 lets the view scroll past the last line.
    SendScintilla(SCI_SETENDATLASTLINE, 0L);
}

// The buffer holds one byte more for the terminating NUL that SCI_GETTEXT writes. Decoding with
// the explicit byte count keeps NULs inside the text.
QString SqlEditor::text() const
{
    const long size = SendScintilla(SCI_GETLENGTH);
    QByteArray bytes(size + 1, '\0');
    SendScintilla(SCI_GETTEXT, static_cast<unsigned long>(size + 1), bytes.data());
    return QString::fromUtf8(bytes.constData(), size);
}

QString SqlEditor::selectedText() const
{
    // Multiple and rectangular selections go through the base class, so there a NUL still ends the
    // text.
    if (SendScintilla(SCI_GETSELECTIONS) > 1 || SendScintilla(SCI_SELECTIONISRECTANGLE))
        return QsciScintilla::selectedText();
    // Scintilla positions are byte offsets into the UTF-8 document, so the slice is cut from the
    // bytes before decoding and multibyte characters stay whole.
    const long from = SendScintilla(SCI_GETSELECTIONSTART);
    const long to = SendScintilla(SCI_GETSELECTIONEND);
    // An empty selection gives an empty string.
    if (to <= from)
        return QString();
    const long size = SendScintilla(SCI_GETLENGTH);
    QByteArray bytes(size + 1, '\0');
    SendScintilla(SCI_GETTEXT, static_cast<unsigned long>(size + 1), bytes.data());
    return QString::fromUtf8(bytes.constData() + from, to - from);
}

QString SqlEditor::textCrLf() const
{
    return toCrLf(text());
}

void SqlEditor::setTextCrLf(const QString &text)
{
    setText(toCrLf(text));
}

// Example: appending "a" and then "b" to an empty editor gives "a\r\nb".
void SqlEditor::appendLine(const QString &line)
{
    if (length() == 0)
        setText(toCrLf(line));
    else
        append(QStringLiteral("\r\n") + toCrLf(line));
}

// The caret moves by the UTF-8 byte count, because Scintilla positions are bytes. Example: "č"
// takes 2 bytes, so the caret ends at pos + 2. The undo bracket makes the insertion and the caret
// move one undo step.
void SqlEditor::insertAtCaret(const QString &text)
{
    const QByteArray bytes = toCrLf(text).toUtf8();
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    beginUndoAction();
    SendScintilla(SCI_INSERTTEXT, static_cast<unsigned long>(pos), bytes.constData());
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos + bytes.size()));
    endUndoAction();
}

QString SqlEditor::selectedTextCrLf() const
{
    return toCrLf(selectedText());
}

void SqlEditor::clearLines()
{
    clear();
}

// An ignored event goes on to the parent widget instead of editing the text.
void SqlEditor::keyPressEvent(QKeyEvent *event)
{
    // A disabled editor must not take typing, whatever route the key event came by.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

// Composed input from an input method is refused the same way as keys.
void SqlEditor::inputMethodEvent(QInputMethodEvent *event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    QsciScintilla::inputMethodEvent(event);
}
