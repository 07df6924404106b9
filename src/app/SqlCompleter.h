#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include "workbench/CompletionCatalog.h"

class SqlEditor;

// Completion in the SQL editors: a list of names pops up after "name." typed in an editor, and
// for complete(editor, true) (Ctrl+Space); it follows the word typed on, and the chosen item
// replaces the word before the caret.
class SqlCompleter : public QObject
{
    Q_OBJECT

public:
    SqlCompleter(const QList<SqlEditor *> &editors, QObject *parent = nullptr);

    void setCatalog(const CompletionCatalog &catalog) { m_catalog = catalog; }
    const CompletionCatalog &catalog() const { return m_catalog; }

    // Shows the offers for the editor's caret; false when there are none.
    bool complete(SqlEditor *editor, bool everywhere);
    // What the last list offered, in its order.
    QStringList shownItems() const { return m_shown; }

private:
    void insert(SqlEditor *editor, const QString &item);

    CompletionCatalog m_catalog;
    QStringList m_shown;
    int m_start = 0;               // where the replaced word starts, in the editor's bytes
    SqlEditor *m_editor = nullptr; // of the last list
    bool m_everywhere = false;
};
