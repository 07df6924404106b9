#pragma once

#include <Qsci/qsciscintilla.h>

class QsciLexerSQL;

// Any line ends (LF, CR, CR LF) made CR LF, as the editors give their texts.
QString toCrLf(QString text);

// The one SQL editor of the program: the four SQL tabs, the log and the table structure.
// Texts go in and out with CR LF line ends.
class SqlEditor : public QsciScintilla
{
    Q_OBJECT

public:
    explicit SqlEditor(QWidget *parent = nullptr);

    QsciLexerSQL *sqlLexer() const { return m_lexer; }

    // The whole text and the selection as the document holds them. QScintilla's own copies end at
    // the first NUL, which pasted text can hold: what runs must see the text as it is.
    using QsciScintilla::text;
    QString text() const;
    QString selectedText() const;

    // Lines joined with CR LF, no break added after the last one.
    QString textCrLf() const;
    void setTextCrLf(const QString &text);
    // Adds one line after the existing ones; an empty editor gets it as its first line.
    void appendLine(const QString &line);
    // One undoable edit at the caret; a selection stays in the text, the caret ends after the insertion.
    void insertAtCaret(const QString &text);
    QString selectedTextCrLf() const;
    void clearLines();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    QsciLexerSQL *m_lexer;
};

// Colours and styles of the SQL highlighter shared by all editors.
void NastavitZvyrazneniSQL(QsciLexerSQL *lexer);
