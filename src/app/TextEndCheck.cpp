/*
 * Refuses SQL text that would end early, warning with its line and column in the editor, and turns
 * an editor byte offset into such a line and column.
 */
#include "app/TextEndCheck.h"

#include "ui/SqlEditor.h"
#include "ui/Zpravy.h"

bool refuseTextEndingEarly(Prompts &prompts, QWidget *parent, QStringView text, SqlText::Position from)
{
    const std::optional<SqlText::Position> at = SqlText::findEarlyEnd(text, from);
    if (!at)
        return false;
    ZobrazitVarovani(prompts, QStringLiteral(" "), QStringLiteral("Chyba"),
                     QStringLiteral("Chyba: ") + SqlText::earlyEndMessage(*at), QString(), parent);
    return true;
}

SqlText::Position editorPosition(SqlEditor *editor, long position)
{
    // Scintilla counts UTF-8 bytes, so the text is cut at that many bytes and decoded before
    // advancing from the start.
    const QByteArray bytes = editor->text().toUtf8();
    return SqlText::advance({}, QString::fromUtf8(bytes.left(position)));
}
