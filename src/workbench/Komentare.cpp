#include "workbench/Komentare.h"

#include "sql/SqlLexer.h"

void OdstranitKomentare(QString &text)
{
    // Only what the engine itself would skip as a comment goes; a block comment leaves a blank, so
    // the tokens on either side stay apart ("1/* one */E1" is 1 named E1, not 1E1).
    QString out;
    out.reserve(text.size());
    SqlLexer lexer(text);
    SqlToken t;
    while (lexer.next(t)) {
        if (t.kind == SqlToken::Kind::LineComment) {
            // The line break stays, also the CR of a CR LF.
            if (t.end < text.size() && t.end > t.start && text.at(t.end - 1) == u'\r')
                out += QLatin1Char('\r');
        } else if (t.kind == SqlToken::Kind::BlockComment && t.closed) {
            out += QLatin1Char(' ');
        } else {
            // An unclosed block comment stays for the engine to report.
            out += t.in(text);
        }
    }
    text = trimControlChars(out);
}
