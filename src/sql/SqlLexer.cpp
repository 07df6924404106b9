/*
 * Splits SQL text into tokens: tokenAt picks a rule from the first one or two characters and
 * returns the token's kind and bounds, and SqlLexer walks the text by starting each token where
 * the last one ended. Each token is at least one character long, so the walk always advances.
 * Strings, quoted names and block comments without an end run to the end of the text with closed
 * false. With more set, X and Q strings that could still close do the same, instead of becoming a
 * one-letter word.
 */
#include "sql/SqlLexer.h"

namespace {

using Kind = SqlToken::Kind;

// Past the end gives '\0', which no rule accepts, so lookahead needs no size checks.
char16_t at(QStringView s, qsizetype i)
{
    return i < s.size() ? s[i].unicode() : u'\0';
}

bool isBlank(char16_t c)
{
    // Not vertical tab or form feed: the engine refuses them.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isAsciiLetter(char16_t c)
{
    // OR with 0x20 folds upper case into lower, e.g. 'Q' (0x51) becomes 'q' (0x71); only ASCII
    // letters land in a to z.
    return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
}

// Characters after the first of a name. Surrogates are letters beyond the first plane.
bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return isAsciiLetter(u) || isDigit(u) || u == u'_' || u == u'$';
    return c.isLetterOrNumber() || c.isSurrogate();
}

bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return isAsciiLetter(u) || u == u'_';
    // Digits and '$' may follow but not start a name.
    return c.isLetter() || c.isSurrogate();
}

qsizetype skipName(QStringView s, qsizetype j)
{
    while (j < s.size() && isNameChar(s[j]))
        ++j;
    return j;
}

// A quoted run: quote … quote, a doubled quote inside; the text may end inside.
SqlToken quoted(QStringView s, qsizetype i, Kind kind)
{
    // indexOf finds the next quote; a doubled one is skipped and the search goes on. Example:
    // 'it''s' finds a quote at 3 with another at 4, goes on from 5, and ends closed at 7.
    const QChar quote = s[i];
    qsizetype j = i + 1;
    for (;;) {
        const qsizetype close = s.indexOf(quote, j);
        if (close < 0)
            return {kind, i, s.size(), false};
        if (at(s, close + 1) != quote.unicode())
            return {kind, i, close + 1, true};
        j = close + 2;
    }
}

char16_t closingDelimiter(char16_t open)
{
    // Any other character closes with itself.
    switch (open) {
    case u'(':
        return u')';
    case u'[':
        return u']';
    case u'{':
        return u'}';
    case u'<':
        return u'>';
    default:
        return open;
    }
}

} // namespace

SqlToken SqlLexer::tokenAt(QStringView s, qsizetype i, bool more)
{
    const qsizetype n = s.size();
    // s[i] needs pos < text.size(). Comments and the X and Q strings are tested before the name
    // rule, so x' never starts a word.
    const char16_t c = s[i].unicode();
    const char16_t c1 = at(s, i + 1);

    if (isBlank(c)) {
        qsizetype j = i + 1;
        while (j < n && isBlank(s[j].unicode()))
            ++j;
        return {Kind::Blank, i, j};
    }
    if (c == u'-' && c1 == u'-') {
        // The line feed is left out of the comment and begins the following Blank.
        const qsizetype lf = s.indexOf(u'\n', i + 2);
        return {Kind::LineComment, i, lf < 0 ? n : lf};
    }
    if (c == u'/' && c1 == u'*') {
        const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
        if (close < 0)
            return {Kind::BlockComment, i, n, false};
        return {Kind::BlockComment, i, close + 2};
    }
    if (c == u'\'')
        return quoted(s, i, Kind::String);
    if (c == u'"')
        return quoted(s, i, Kind::QuotedName);

    if ((c == u'x' || c == u'X') && c1 == u'\'') {
        qsizetype j = i + 2;
        while (j < n && isHexDigit(s[j].unicode()))
            ++j;
        // Only hex digits up to the end of a piece that goes on: the token may still close, so it
        // waits.
        if (j >= n && more)
            return {Kind::String, i, n, false};
        // Only an even count closes; X'0A1' has three digits and falls back to a word X.
        if (j < n && s[j] == u'\'' && (j - i - 2) % 2 == 0)
            return {Kind::String, i, j + 1};
        // Not hexadecimal: the engine reads a name X and goes on with a plain string.
        return {Kind::Word, i, i + 1};
    }
    if ((c == u'q' || c == u'Q') && c1 == u'\'') {
        // The shortest is q'xx' ; the engine looks for the closing pair only from there.
        if (i + 4 < n) {
            const char16_t close = closingDelimiter(s[i + 2].unicode());
            // The search starts at i+3, so the opening delimiter cannot be its own close. Example:
            // q'(a)' closes at j = 4 and ends at 6.
            for (qsizetype j = i + 3; j + 1 < n; ++j) {
                if (s[j].unicode() == close && s[j + 1] == u'\'')
                    return {Kind::String, i, j + 2};
            }
        }
        if (more)
            return {Kind::String, i, n, false};
        // Never closed: the engine reads a name Q and goes on with a plain string.
        return {Kind::Word, i, i + 1};
    }

    if (isDigit(c) || (c == u'.' && isDigit(c1))) {
        qsizetype j = i;
        while (j < n && isDigit(s[j].unicode()))
            ++j;
        if (at(s, j) == u'.') {
            ++j;
            while (j < n && isDigit(s[j].unicode()))
                ++j;
        }
        const char16_t e = at(s, j);
        // The exponent is taken only when a digit follows e or its sign: "1e" gives the number 1
        // and a word e, while "1e+5" is one number.
        if (e == u'e' || e == u'E') {
            qsizetype k = j + 1;
            if (at(s, k) == u'+' || at(s, k) == u'-')
                ++k;
            if (isDigit(at(s, k))) {
                j = k;
                while (j < n && isDigit(s[j].unicode()))
                    ++j;
            }
        }
        return {Kind::Number, i, j};
    }
    if (isNameStart(s[i]))
        return {Kind::Word, i, skipName(s, i + 1)};
    // A ':' followed by a name start is a parameter; a lone ':' or ':1' is a Symbol.
    if (c == u':' && i + 1 < n && isNameStart(s[i + 1]))
        return {Kind::Parameter, i, skipName(s, i + 2)};
    return {Kind::Symbol, i, i + 1};
}

// The lexer holds a QStringView, so the text must outlive it.
bool SqlLexer::next(SqlToken &token)
{
    if (m_pos >= m_text.size())
        return false;
    token = tokenAt(m_text, m_pos);
    m_pos = token.end;
    return true;
}

bool SqlLexer::nextCode(SqlToken &token)
{
    while (next(token)) {
        if (!token.isBlankOrComment())
            return true;
    }
    return false;
}

bool isSqlWord(QStringView text, const SqlToken &token, QLatin1String word)
{
    // The whole token is compared, so a word that only begins with the given one does not match.
    return token.kind == SqlToken::Kind::Word && token.in(text).compare(word, Qt::CaseInsensitive) == 0;
}
