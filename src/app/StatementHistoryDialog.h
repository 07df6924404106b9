#pragma once

#include <QDialog>
#include <QList>

#include "workbench/StatementHistory.h"

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

// "Historie příkazů": the statements run, newest first with their time and database, narrowed by
// the words of a filter and, while checked, to the connected database. Accepted with a statement
// chosen; chosenSql() then holds its text.
class StatementHistoryDialog : public QDialog
{
    Q_OBJECT

public:
    StatementHistoryDialog(const QList<StatementHistory::Entry> &entries, const QString &database,
                           QWidget *parent = nullptr);

    QString chosenSql() const;
    // The list as shown now: the entries that pass the filter.
    const QList<StatementHistory::Entry> &shown() const { return m_shown; }

private:
    void fill();
    void showChosen();

    QList<StatementHistory::Entry> m_entries;
    QList<StatementHistory::Entry> m_shown;
    QString m_database;
    QLineEdit *m_filter;
    QCheckBox *m_onlyHere;
    QTreeWidget *m_list;
    QPlainTextEdit *m_text;
    QDialogButtonBox *m_buttons;
};
