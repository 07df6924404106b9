#include "workbench/ScriptScanner.h"

#include <climits>

#include "sql/SqlLexer.h"
#include "workbench/ScriptCommands.h"

namespace {

int clampToInt(qint64 value)
{
    return value > INT_MAX ? INT_MAX : int(value);
}

qint64 utf8Size(QStringView text)
{
    qint64 bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes += u < 0x80 ? 1 : u < 0x800 || c.isSurrogate() ? 2 : 3;
    }
    return bytes;
}

bool isCode(const SqlToken &t)
{
    return t.kind == SqlToken::Kind::Word || t.kind == SqlToken::Kind::Number ||
           t.kind == SqlToken::Kind::Parameter || t.kind == SqlToken::Kind::Symbol;
}

} // namespace

ScriptScanner::ScriptScanner(int firstLine, qsizetype offset, const QString &terminator)
    : m_base(offset), m_terminator(terminator.isEmpty() ? QStringLiteral(";") : terminator), m_line(firstLine)
{
}

void ScriptScanner::append(QStringView text)
{
    dropConsumed();
    m_text.append(text);
}

void ScriptScanner::moveRegion(qsizetype start)
{
    if (start <= m_regionStart)
        return;
    if (start >= m_countedTo) {
        m_countedTo = start;
        m_regionBytes = 0;
    } else {
        m_regionBytes -= utf8Size(QStringView(m_text).sliced(m_regionStart, start - m_regionStart));
    }
    m_regionStart = start;
}

void ScriptScanner::checkWaitingSize()
{
    // Everything from the statement's start (or the blanks and comments before it) is one
    // statement still unread to its end: its size counts against the limit before more is read.
    moveRegion(m_start >= 0 ? m_start : m_pos);
    m_regionBytes += utf8Size(QStringView(m_text).sliced(m_countedTo));
    m_countedTo = m_text.size();
    if (m_regionBytes > m_limit)
        throw TooLong{lineAt(m_regionStart)};
}

void ScriptScanner::dropConsumed()
{
    const qsizetype done = m_start >= 0 ? m_start : m_pos;
    moveRegion(done);
    // Moving what is left costs no more than what was read since: linear over the whole script.
    if (done == 0 || done < m_text.size() / 2)
        return;
    lineAt(done);
    const qsizetype drop = qMin(done, m_linePos);
    if (drop == 0)
        return;
    m_text.remove(0, drop);
    m_base += drop;
    m_pos -= drop;
    m_linePos -= drop;
    m_regionStart -= drop;
    m_countedTo -= drop;
    if (m_start >= 0) {
        m_start -= drop;
        m_scan -= drop;
    }
}

int ScriptScanner::lineAt(qsizetype pos)
{
    const char16_t *text = reinterpret_cast<const char16_t *>(m_text.constData());
    for (; m_linePos < pos; ++m_linePos) {
        const char16_t c = text[m_linePos];
        if (c > u'\r')
            continue;
        if (c == u'\r') {
            // Whether a line feed follows is known only once it is here.
            if (m_linePos + 1 >= m_text.size())
                break;
            if (text[m_linePos + 1] != u'\n')
                ++m_line;
        } else if (c == u'\n') {
            ++m_line;
        }
    }
    return m_line;
}

std::optional<ScriptStatement> ScriptScanner::next()
{
    const QStringView text(m_text);
    const qsizetype n = text.size();
    const qsizetype terminatorSize = m_terminator.size();
    // Could the terminator start at p, when more text comes?
    auto mayContinue = [&](qsizetype p) {
        return !m_final && p + terminatorSize > n && QStringView(m_terminator).startsWith(text.sliced(p));
    };

    if (m_start < 0) {
        // Blanks, comments and empty statements before the statement.
        for (;;) {
            if (m_pos >= n)
                return std::nullopt;
            const SqlToken t = SqlLexer::tokenAt(text, m_pos, !m_final);
            if (!complete(t.end) || (!t.isBlankOrComment() && mayContinue(m_pos))) {
                checkWaitingSize();
                return std::nullopt;
            }
            if (t.isBlankOrComment())
                m_pos = t.end;
            else if (text.sliced(m_pos).startsWith(m_terminator))
                m_pos += terminatorSize;
            else
                break;
        }
        m_start = m_pos;
        m_scan = m_pos;
    }

    // The terminator counts wherever the engine would read code, never inside a literal, a quoted
    // name or a comment.
    qsizetype found = -1;
    bool waiting = false;
    while (m_scan < n && found < 0 && !waiting) {
        const SqlToken t = SqlLexer::tokenAt(text, m_scan, !m_final);
        if (!complete(t.end)) {
            waiting = true;
            break;
        }
        qsizetype end = t.end;
        if (isCode(t)) {
            for (qsizetype p = t.start; p < t.end; ++p) {
                if (text.at(p) != m_terminator.at(0))
                    continue;
                if (text.sliced(p).startsWith(m_terminator)) {
                    found = p;
                    end = p;
                    break;
                }
                if (mayContinue(p)) {
                    waiting = true;
                    end = t.start;
                    break;
                }
            }
        }
        m_scan = end;
    }
    if (found < 0 && !m_final) {
        checkWaitingSize();
        return std::nullopt;
    }

    const qsizetype stop = found < 0 ? n : found;
    qsizetype end = stop;
    while (end > m_start && text.at(end - 1).isSpace())
        --end;
    // UTF-8 takes at most three bytes for a character of UTF-16, four for a pair.
    if (3 * (end - m_start) > m_limit && utf8Size(text.sliced(m_start, end - m_start)) > m_limit)
        throw TooLong{lineAt(m_start)};
    ScriptStatement s;
    s.text = m_text.mid(m_start, end - m_start);
    s.line = lineAt(m_start);
    s.start = clampToInt(m_base + m_start);
    s.end = clampToInt(m_base + end);
    s.terminated = found >= 0;
    m_pos = found < 0 ? n : found + terminatorSize;
    s.terminatorEnd = clampToInt(m_base + m_pos);
    m_start = -1;
    classifyStatement(s, m_terminator);
    if (s.kind == ScriptStatement::Kind::SetTerm)
        m_terminator = s.argument;
    return s;
}
