/*
 * Finds the :name parameters of a statement, turns them into "?" placeholders and lists each name
 * once. sqlParameters first asks psqlBody which part of the text is a routine body. It then walks
 * the lexer's code tokens and tracks parenthesis depth. withPlaceholders and
 * distinctParameterNames take its list as it comes, in text order.
 */
#include "sql/SqlParameters.h"

#include "sql/SqlLexer.h"

namespace {

enum class Body { None, Everything, AfterAs };

// What part of the statement is PSQL, from its first words.
Body psqlBody(QStringView text)
{
    SqlLexer lexer(text);
    // Four code tokens cover the longest lead-in, CREATE OR ALTER PROCEDURE. A shorter statement
    // leaves count below four, and is() then answers false for the missing words.
    SqlToken words[4];
    int count = 0;
    while (count < 4 && lexer.nextCode(words[count]))
        ++count;
    const auto is = [&](int k, const char *word) {
        return k < count && isSqlWord(text, words[k], QLatin1String(word));
    };
    if (is(0, "EXECUTE") && is(1, "BLOCK"))
        return Body::AfterAs;
    int k = 0;
    if (is(0, "CREATE") && is(1, "OR") && is(2, "ALTER"))
        k = 3;
    else if (is(0, "CREATE") || is(0, "ALTER") || is(0, "RECREATE"))
        k = 1;
    else
        return Body::None;
    if (is(k, "PROCEDURE") || is(k, "FUNCTION") || is(k, "TRIGGER") || is(k, "PACKAGE"))
        return Body::Everything;
    return Body::None;
}

} // namespace

QList<SqlParameter> sqlParameters(QStringView statement)
{
    QList<SqlParameter> found;
    const Body body = psqlBody(statement);
    if (body == Body::Everything)
        return found;
    int depth = 0;
    SqlLexer lexer(statement);
    SqlToken t;
    while (lexer.nextCode(t)) {
        if (t.kind == SqlToken::Kind::Symbol) {
            const QChar c = statement.at(t.start);
            if (c == u'(')
                ++depth;
            else if (c == u')' && depth > 0)
                --depth;
        } else if (body == Body::AfterAs && depth == 0 && isSqlWord(statement, t, QLatin1String("AS"))) {
            break;
        } else if (t.kind == SqlToken::Kind::Parameter) {
            // The name leaves out the colon: ":id" starting at 10 gives name "id", start 10, end
            // 13.
            found.append({statement.sliced(t.start + 1, t.size() - 1).toString(), t.start, t.end});
        }
    }
    return found;
}

QString withPlaceholders(QStringView statement, const QList<SqlParameter> &parameters)
{
    QString out;
    out.reserve(statement.size());
    qsizetype pos = 0;
    for (const SqlParameter &p : parameters) {
        // Parameters must come in text order without overlap, as sqlParameters gives them; "A = :a
        // AND B = :b" becomes "A = ? AND B = ?".
        out += statement.sliced(pos, p.start - pos);
        out += QLatin1Char('?');
        pos = p.end;
    }
    out += statement.sliced(pos);
    return out;
}

QStringList distinctParameterNames(const QList<SqlParameter> &parameters)
{
    QStringList names;
    for (const SqlParameter &p : parameters) {
        // :Id, :ID, :name give Id and name; the first spelling is kept.
        if (!names.contains(p.name, Qt::CaseInsensitive))
            names << p.name;
    }
    return names;
}
