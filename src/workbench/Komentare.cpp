#include "workbench/Komentare.h"

#include <QStringList>

namespace {
// Quote state carried across lines: 0 outside, or the quote character that is open; and whether
// a block comment is open, inside which quotes and "--" are only text.
int lineCommentStart(const QString &line, QChar &quote, bool &inBlock)
{
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
        if (inBlock) {
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                inBlock = false;
                ++i;
            }
        } else if (quote != QChar()) {
            if (c == quote)
                quote = QChar(); // a doubled quote closes and reopens: same effect
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            inBlock = true;
            ++i;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            return i;
        }
    }
    return -1;
}

// First "/*" outside literals and quoted names, from position from; -1 when none.
int blockCommentStart(const QString &s, int from)
{
    QChar quote;
    for (int i = from; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (quote != QChar()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('*')) {
            return i;
        }
    }
    return -1;
}
} // namespace

void OdstranitKomentare(QString &text)
{
    // Lines end at CR, LF or both.
    QStringList lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines << text.mid(start);

    bool cut = false;
    QChar quote;
    bool inBlock = false;
    for (QString &line : lines) {
        const int at = lineCommentStart(line, quote, inBlock);
        if (at >= 0) {
            line.truncate(at);
            cut = true;
        }
    }
    if (cut) {
        text.clear();
        for (const QString &line : lines)
            text += line + QStringLiteral("\r\n");
    }

    // Block comments do not nest: the first "*/" after an opening mark closes it.
    int from = 0;
    for (;;) {
        const int open = blockCommentStart(text, from);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0)
            break;
        text.remove(open, close + 2 - open);
        from = open;
    }
    text = trimControlChars(text);
}
