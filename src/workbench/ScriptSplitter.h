#pragma once

#include "workbench/ScriptStatement.h"

#include <QList>
#include <QString>
#include <optional>

// Cuts an SQL script into statements the way isql-fb does: a statement ends at the terminator
// (";" until SET TERM changes it, letter case counts), never inside a literal, a quoted name or a
// comment as SqlLexer reads them. Blanks and comments before a statement are not part of it;
// empty statements are dropped. Unlike isql, a last statement without its terminator is kept
// (terminated is false), as an editor's text often ends so. ScriptScanner does the same for a
// script read piece by piece.
namespace ScriptSplitter {

// Where the text sits in the editor: a selection starts at some line and offset, maybe after a
// SET TERM that the selection does not include.
struct Origin
{
    int line = 1;
    int offset = 0;
    QString terminator = QStringLiteral(";");
};

QList<ScriptStatement> split(const QString &text, const Origin &origin = {});
// Whether any of the statements changes metadata (DDL).
bool containsDdl(const QList<ScriptStatement> &statements);

// The terminator in force at an offset of the whole text.
QString terminatorAt(const QString &text, int offset);

// The statement under the caret (offsets of the whole text): the one whose text or terminator
// holds it; in the blanks and comments between two statements the one before, unless only
// blanks of the same line separate the caret from the next one; before the first statement the
// first. Nothing when the text has no statement. Client commands count as statements here.
std::optional<ScriptStatement> statementAt(const QString &text, int caret);

} // namespace ScriptSplitter
