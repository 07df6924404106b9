/*
 * Hooks each SQL editor so that typing a dot, or a word character while this completer's list is
 * open in that editor, asks SqlCompletion::offers for items at the caret. complete() converts
 * between Scintilla's byte positions and character offsets, shows the items as a user list, and
 * remembers the editor, the word's byte start and the everywhere flag. Choosing an item runs
 * insert(), which replaces the bytes from that remembered start up to the caret. insert() relies
 * on m_start from the complete() call that showed the list.
 */
#include "app/SqlCompleter.h"

#include "ui/SqlEditor.h"
#include "workbench/SqlCompletion.h"

namespace {
// The id passed to SCI_USERLISTSHOW; a userListActivated with any other id belongs to another list
// and is ignored.
const int kListId = 1;
// Items hold blanks (quoted names), so they are parted by a sign that no name contains.
const char kSeparator = '\x1f';
} // namespace

SqlCompleter::SqlCompleter(const QList<SqlEditor *> &editors, QObject *parent) : QObject(parent)
{
    for (SqlEditor *editor : editors) {
        // A dot always opens a fresh list of names after it (everywhere false). Other word
        // characters only refresh a list this completer opened in the same editor, keeping that
        // list's flag. c >= 0x80 lets non-ASCII letters continue the word.
        connect(editor, &SqlEditor::SCN_CHARADDED, this, [this, editor](int c) {
            if (c == '.') {
                complete(editor, false);
            } else if (editor == m_editor && editor->isListActive() &&
                       (QChar(c).isLetterOrNumber() || c == '_' || c == '$' || c >= 0x80)) {
                // The list follows the word as it grows.
                complete(editor, m_everywhere);
            }
        });
        connect(editor, &SqlEditor::userListActivated, this, [this, editor](int id, const QString &item) {
            if (id == kListId)
                insert(editor, item);
        });
    }
}

bool SqlCompleter::complete(SqlEditor *editor, bool everywhere)
{
    // Offsets of the text are characters, Scintilla's positions bytes of UTF-8.
    const QByteArray bytes = editor->text().toUtf8();
    // The caret is a byte offset. Decoding the bytes before it gives the character offset that
    // offers() expects: in "Čas." the caret is at byte 5 but at character 4.
    const long caretBytes = editor->SendScintilla(SqlEditor::SCI_GETCURRENTPOS);
    const QString before = QString::fromUtf8(bytes.left(caretBytes));
    const QString text = QString::fromUtf8(bytes);
    const SqlCompletion::Offer offer = SqlCompletion::offers(text, int(before.size()), m_catalog, everywhere);
    // Recorded even when nothing is offered, so shownItems() then reports an empty list.
    m_shown = offer.items;
    m_editor = editor;
    m_everywhere = everywhere;
    if (offer.items.isEmpty()) {
        if (editor->isListActive())
            editor->cancelList();
        return false;
    }
    // offer.start counts characters of the text before the caret; re-encoding that prefix gives
    // the byte position that insert() selects from.
    m_start = int(before.left(offer.start).toUtf8().size());
    QByteArray list;
    for (const QString &item : offer.items) {
        if (!list.isEmpty())
            list += kSeparator;
        list += item.toUtf8();
    }
    editor->SendScintilla(SqlEditor::SCI_AUTOCSETSEPARATOR, long(kSeparator));
    // Custom order keeps offers() order; ignore-case and auto-hide let Scintilla narrow the list
    // by the typed prefix; at most 12 rows show.
    editor->SendScintilla(SqlEditor::SCI_AUTOCSETORDER, long(SqlEditor::SC_ORDER_CUSTOM));
    editor->SendScintilla(SqlEditor::SCI_AUTOCSETIGNORECASE, 1L);
    editor->SendScintilla(SqlEditor::SCI_AUTOCSETAUTOHIDE, 1L);
    editor->SendScintilla(SqlEditor::SCI_AUTOCSETMAXHEIGHT, 12L);
    editor->SendScintilla(SqlEditor::SCI_USERLISTSHOW, static_cast<unsigned long>(kListId), list.constData());
    return true;
}

void SqlCompleter::insert(SqlEditor *editor, const QString &item)
{
    const long caret = editor->SendScintilla(SqlEditor::SCI_GETCURRENTPOS);
    // qMin keeps the selection from starting after the caret if the caret moved back before the
    // remembered start.
    const long start = qMin(long(m_start), caret);
    const QByteArray bytes = item.toUtf8();
    editor->beginUndoAction();
    editor->SendScintilla(SqlEditor::SCI_SETSEL, static_cast<unsigned long>(start), caret);
    editor->SendScintilla(SqlEditor::SCI_REPLACESEL, 0UL, bytes.constData());
    editor->endUndoAction();
}
