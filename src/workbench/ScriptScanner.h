#pragma once

#include "workbench/ScriptStatement.h"

#include <QString>
#include <QStringView>
#include <optional>

// Cuts a script into statements as its text arrives, piece by piece, keeping only the statement
// being read: a script of any size takes the memory of its longest statement. The rules are
// ScriptSplitter's (see there). A statement longer than the engine takes is refused as soon as
// the text passes the limit.
class ScriptScanner
{
public:
    // The engine's limit on the text of one statement, in bytes of UTF-8.
    static constexpr qint64 kMaxStatementBytes = 10 * 1024 * 1024;

    // Thrown by next() for a statement longer than kMaxStatementBytes.
    struct TooLong
    {
        int line; // of the statement's first character
    };

    // firstLine and offset: where the text starts (a selection in the editor); terminator: the one
    // in force there.
    explicit ScriptScanner(int firstLine = 1, qsizetype offset = 0,
                           const QString &terminator = QStringLiteral(";"));

    // More text of the script.
    void append(QStringView text);
    // Nothing follows what was appended.
    void finish() { m_final = true; }
    bool isFinished() const { return m_final; }

    // The next statement (offsets of the whole text), or nothing when the text so far holds no
    // complete one: then append more, or, once finished, the script has ended.
    std::optional<ScriptStatement> next();

    // The terminator in force after the statements returned so far; another one can be set, as
    // after a script that another one included changed it.
    QString terminator() const { return m_terminator; }
    void setTerminator(const QString &terminator) { m_terminator = terminator; }

    void setStatementLimit(qint64 bytes) { m_limit = bytes; }

private:
    // Whether the token at pos ends before the known text does (or nothing more comes).
    bool complete(qsizetype end) const { return m_final || end < m_text.size(); }
    void dropConsumed();
    int lineAt(qsizetype pos);
    void moveRegion(qsizetype start);
    void checkWaitingSize();

    QString m_text; // what is not consumed yet
    qint64 m_base;  // offset of m_text's first character in the whole text
    qsizetype m_pos = 0;
    bool m_final = false;
    QString m_terminator;
    qint64 m_limit = kMaxStatementBytes;

    // The statement being read: where it starts and how far it is scanned.
    qsizetype m_start = -1;
    qsizetype m_scan = 0;

    // UTF-8 size of the text from m_regionStart up to m_countedTo.
    qsizetype m_regionStart = 0;
    qsizetype m_countedTo = 0;
    qint64 m_regionBytes = 0;

    // Lines counted up to m_linePos.
    int m_line;
    qsizetype m_linePos = 0;
};
