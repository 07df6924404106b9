// The lexer against what Firebird 3 does with the same text (each case was run through isql-fb).
#include "sql/SqlLexer.h"

#include <gtest/gtest.h>

#include <string>

#include <QStringList>

namespace {

std::string kindName(SqlToken::Kind kind)
{
    switch (kind) {
    case SqlToken::Kind::Blank:
        return "B";
    case SqlToken::Kind::LineComment:
        return "LC";
    case SqlToken::Kind::BlockComment:
        return "BC";
    case SqlToken::Kind::String:
        return "S";
    case SqlToken::Kind::QuotedName:
        return "Q";
    case SqlToken::Kind::Word:
        return "W";
    case SqlToken::Kind::Number:
        return "N";
    case SqlToken::Kind::Parameter:
        return "P";
    case SqlToken::Kind::Symbol:
        return "Y";
    }
    return "?";
}

// "W[select] B[ ] S['x']": each token's kind and text, "…" after one the text ends inside.
std::string describe(const QString &text, bool more = false)
{
    std::string out;
    for (qsizetype pos = 0; pos < text.size();) {
        const SqlToken t = SqlLexer::tokenAt(text, pos, more);
        if (!out.empty())
            out += ' ';
        QString shown = t.in(text).toString();
        shown.replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"));
        out += kindName(t.kind) + "[" + shown.toStdString() + "]" + (t.closed ? "" : "…");
        pos = t.end;
    }
    return out;
}

TEST(SqlLexer, ReadsTextAsTheEngineDoes)
{
    const struct
    {
        const char *text;
        const char *tokens;
    } cases[] = {
        // Words, numbers, symbols.
        {"select a,b from rdb$database", "W[select] B[ ] W[a] Y[,] W[b] B[ ] W[from] B[ ] W[rdb$database]"},
        {"1E1 1.5e-3 .5 12a", "N[1E1] B[ ] N[1.5e-3] B[ ] N[.5] B[ ] N[12] W[a]"},
        {"1/* one */E1", "N[1] BC[/* one */] W[E1]"},
        {"žluťoučký_1", "W[žluťoučký_1]"},
        // Plain strings: a doubled quote stays inside.
        {"'it''s' 'a'", "S['it''s'] B[ ] S['a']"},
        {"'--x' '/*'", "S['--x'] B[ ] S['/*']"},
        {"'abc", "S['abc]…"},
        // q'…' with each delimiter pair and with any other character, a blank too.
        {"q'{it's -- no}'", "S[q'{it's -- no}']"},
        {"Q'(a)' q'[b]' q'<c>'", "S[Q'(a)'] B[ ] S[q'[b]'] B[ ] S[q'<c>']"},
        {"q'!a'b!'", "S[q'!a'b!']"},
        {"Q'#a'#'", "S[Q'#a'#']"},
        {"q' a '", "S[q' a ']"},
        {"q''a''", "S[q''a'']"},
        {"q'{a}}'", "S[q'{a}}']"},
        {"q'{}'", "S[q'{}']"},
        {"q'}a}'", "S[q'}a}']"},
        // Never closed: a name Q and a plain string.
        {"q'{abc' x", "W[q] S['{abc'] B[ ] W[x]"},
        {"q'{'", "W[q] S['{']"},
        // Only at the start of a token.
        {"xq'{a}'", "W[xq] S['{a}']"},
        // Hexadecimal strings: an even number of digits, nothing else.
        {"x'4142' X'00ff'", "S[x'4142'] B[ ] S[X'00ff']"},
        {"x'414'", "W[x] S['414']"},
        {"x'41 42'", "W[x] S['41 42']"},
        {"x''", "S[x'']"},
        // Introducers are words before the string.
        {"_UTF8'abc' _win1250 /* c */ 'x'",
         "W[_UTF8] S['abc'] B[ ] W[_win1250] B[ ] BC[/* c */] B[ ] S['x']"},
        // Quoted names.
        {"\"a\"\"b\" \"--\"", "Q[\"a\"\"b\"] B[ ] Q[\"--\"]"},
        {"\"abc", "Q[\"abc]…"},
        // Comments: a line comment ends at the line feed alone; block comments do not nest.
        {"a -- b; c\r\nd", "W[a] B[ ] LC[-- b; c\\r] B[\\n] W[d]"},
        {"a -- b\rc\nd", "W[a] B[ ] LC[-- b\\rc] B[\\n] W[d]"},
        {"-- end", "LC[-- end]"},
        {"/* a /* b */ c */", "BC[/* a /* b */] B[ ] W[c] B[ ] Y[*] Y[/]"},
        {"/* don't -- */x", "BC[/* don't -- */] W[x]"},
        {"/*/ x", "BC[/*/ x]…"},
        {"a-b a/b", "W[a] Y[-] W[b] B[ ] W[a] Y[/] W[b]"},
        // Parameters.
        {":name :_x : y :1", "P[:name] B[ ] P[:_x] B[ ] Y[:] B[ ] W[y] B[ ] Y[:] N[1]"},
        {"'a:b' \":c\" -- :d", "S['a:b'] B[ ] Q[\":c\"] B[ ] LC[-- :d]"},
        // Terminators are plain symbols here; the splitter looks for them.
        {"a;b^", "W[a] Y[;] W[b] Y[^]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(QString::fromUtf8(c.text)), std::string(c.tokens)) << c.text;
}

TEST(SqlLexer, TextThatMayGoOnIsNotDecidedEarly)
{
    // With more text to come, a token the rest could change ends at the end of the text.
    const struct
    {
        const char *text;
        const char *tokens;
    } cases[] = {
        {"q'{ab", "S[q'{ab]…"}, {"q'", "S[q']…"},    {"q'{a}", "S[q'{a}]…"}, {"x'41", "S[x'41]…"},
        {"x'", "S[x']…"},       {"'ab'", "S['ab']"}, {"-- c", "LC[-- c]"},   {"a", "W[a]"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(describe(text, true), std::string(c.tokens)) << c.text;
        EXPECT_EQ(SqlLexer::tokenAt(text, 0, true).end, text.size()) << c.text;
    }
}

TEST(SqlLexer, WalksTokensAndNamesWords)
{
    const QString text = QStringLiteral("create /* x */ user u password 'p'");
    SqlLexer lexer(text);
    SqlToken t;
    QStringList code;
    while (lexer.nextCode(t))
        code << t.in(text).toString();
    EXPECT_EQ(code, (QStringList{QStringLiteral("create"), QStringLiteral("user"), QStringLiteral("u"),
                                 QStringLiteral("password"), QStringLiteral("'p'")}));
    EXPECT_TRUE(isSqlWord(text, SqlLexer::tokenAt(text, 22), QLatin1String("PASSWORD")));
    EXPECT_FALSE(isSqlWord(text, SqlLexer::tokenAt(text, 22), QLatin1String("PASS")));
    EXPECT_FALSE(isSqlWord(text, SqlLexer::tokenAt(text, 31), QLatin1String("P")));
}

} // namespace
