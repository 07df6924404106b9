#pragma once

#include <QString>
#include <QStringView>

// One token of Firebird's SQL text: where it starts and ends, and what it is.
struct SqlToken
{
    enum class Kind {
        Blank,        // space, tab, line feed, carriage return
        LineComment,  // "--" up to the line feed, which is not part of it
        BlockComment, // "/*" to the first "*/" after it; block comments do not nest
        String,       // '…' (a doubled quote stays inside), q'x…x' with any delimiter, X'hex'
        QuotedName,   // "…" (a doubled quotation mark stays inside)
        Word,         // a name or key word; also an introducer such as _UTF8
        Number,
        Parameter, // :name
        Symbol,    // any other character, one a token
    };

    Kind kind = Kind::Symbol;
    qsizetype start = 0;
    qsizetype end = 0;
    // False for a string, quoted name or block comment that the text ends inside.
    bool closed = true;

    bool isComment() const { return kind == Kind::LineComment || kind == Kind::BlockComment; }
    // What the engine skips between tokens.
    bool isBlankOrComment() const { return kind == Kind::Blank || isComment(); }
    qsizetype size() const { return end - start; }
    QStringView in(QStringView text) const { return text.sliced(start, end - start); }
};

// Reads SQL text as the engine reads it, so that every feature that looks into a statement (the
// script splitter, comment removal, parameters, completion, the statement history) agrees with
// the engine on where literals, names and comments are:
// - a string is '…', q'x…x' (or Q') where x is any character and ( [ { < close with ) ] } >,
//   or X'…' with an even number of hexadecimal digits; anything else after X is a name X and a
//   plain string;
// - a line comment ends at a line feed only (a lone carriage return does not end it);
// - an introducer (_UTF8 'text') is a word of its own before the string.
class SqlLexer
{
public:
    // The token that starts at pos (< text.size()). more: the text goes on past its end (a script
    // read piece by piece); a token that the following text could still change then ends at the
    // end of the text, so the caller knows to read on.
    static SqlToken tokenAt(QStringView text, qsizetype pos, bool more = false);

    explicit SqlLexer(QStringView text, qsizetype from = 0) : m_text(text), m_pos(from) {}

    // The next token; false at the end of the text.
    bool next(SqlToken &token);
    // The next token that is not blank or a comment; false at the end of the text.
    bool nextCode(SqlToken &token);
    qsizetype position() const { return m_pos; }

private:
    QStringView m_text;
    qsizetype m_pos;
};

// Whether token is the word (given in capitals), in any letter case.
bool isSqlWord(QStringView text, const SqlToken &token, QLatin1String word);
