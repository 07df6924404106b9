/*
 * Implements the splitter's functions on top of ScriptScanner. split hands the whole text to one
 * scanner and collects every statement it cuts, and the other functions work from that list.
 * terminatorAt and statementAt split the whole text again on each call, so their cost grows with
 * the length of the text.
 */
#include "workbench/ScriptSplitter.h"

#include <algorithm>
#include <limits>

#include "workbench/ScriptScanner.h"

using Kind = ScriptStatement::Kind;

namespace ScriptSplitter {

QList<ScriptStatement> split(const QString &text, const Origin &origin)
{
    QList<ScriptStatement> statements;
    ScriptScanner scanner(origin.line, origin.offset, origin.terminator);
    // The text is here already; the engine judges its length.
    scanner.setStatementLimit(std::numeric_limits<qint64>::max());
    scanner.append(text);
    // All the text is appended and finished before the first next(), so the scanner cuts with the
    // whole input and its end in view.
    scanner.finish();
    while (std::optional<ScriptStatement> s = scanner.next())
        statements.append(std::move(*s));
    return statements;
}

QString terminatorAt(const QString &text, int offset)
{
    QString terminator = QStringLiteral(";");
    for (const ScriptStatement &s : split(text)) {
        // Statements come in text order, so the first one whose terminator ends past offset ends
        // the walk. A SET TERM counts only when its terminator ends at or before offset: with
        // offset 10 and a SET TERM ending at 12, ";" is still in force.
        if (s.terminatorEnd > offset)
            break;
        if (s.kind == Kind::SetTerm)
            terminator = s.argument;
    }
    return terminator;
}

std::optional<ScriptStatement> statementAt(const QString &text, int caret)
{
    const QList<ScriptStatement> statements = split(text);
    for (int k = 0; k < statements.size(); ++k) {
        const ScriptStatement &s = statements.at(k);
        // The first statement whose terminator ends at or past the caret either holds the caret or
        // is the one right after the gap the caret stands in.
        if (caret <= s.terminatorEnd) {
            // Before the first statement (k == 0) there is no statement before it to fall back to,
            // so the first one is chosen.
            if (caret >= s.start || k == 0)
                return s;
            // In the gap before s: the indentation of its own line belongs to it, the rest to
            // the statement before.
            const ScriptStatement &before = statements.at(k - 1);
            auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
            // Any character that is not a blank, or any line break, between the caret and s.start
            // means the caret is not in s's indentation.
            for (int i = caret; i < s.start; ++i) {
                if (!text.at(i).isSpace() || isBreak(text.at(i)))
                    return before;
            }
            // Only blanks of s's line lie ahead. For "a;\n  b;" with the caret at 4, the break at
            // 2 gives b. For "a;  b;" with the caret at 3, no break is found, so a is given.
            for (int i = before.terminatorEnd; i < caret; ++i) {
                if (isBreak(text.at(i)))
                    return s;
            }
            return before;
        }
    }
    // The caret is past every terminator: the last statement is given, or nothing when there is
    // none.
    if (statements.isEmpty())
        return std::nullopt;
    return statements.last();
}

bool containsDdl(const QList<ScriptStatement> &statements)
{
    return std::any_of(statements.begin(), statements.end(),
                       [](const ScriptStatement &s) { return s.kind == ScriptStatement::Kind::Ddl; });
}

} // namespace ScriptSplitter
