#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include "database/RecordEditing.h"
#include "database/Value.h"
#include "workbench/StatementSession.h"

class Query;

// Editing the result in the grid. The record being changed is kept until it is written (when the
// user leaves it or asks), then written through the session as one statement with its values bound
// as parameters, and replaced by what the engine stored. One record is pending at a time; while a
// write goes, nothing else changes. The dataset's order and its other records stay as they are.
class GridEditor : public QObject
{
    Q_OBJECT

public:
    GridEditor(StatementSession &session, Query &result, QObject *parent = nullptr);

    // Whether the result can be changed at all, and why not.
    bool isEditable() const { return m_session.editTarget().editable(); }
    QString reason() const { return m_session.editTarget().reason; }
    bool columnEditable(int column) const;
    // For the column header: that the column can be changed, or why not.
    QString columnNote(int column) const;
    bool canInsert() const { return isEditable() && m_session.editTarget().canInsert; }
    bool canDelete() const { return isEditable() && m_session.editTarget().canDelete; }

    // The row with changes not written yet, -1 when none; whether it is a new record.
    int pendingRow() const { return m_row; }
    bool pendingIsNew() const { return m_row >= 0 && m_new; }
    bool isWriting() const { return m_writing; }

    // Changes a value of the row, which becomes the pending one (a different pending row must be
    // written or taken back first). Text is read as the grid shows values (regional dates and
    // numbers) and checked against the column. Throws Error with the user's text when the value is
    // refused; the cell keeps what it had then.
    void setCellText(int row, int column, const QString &text);
    void setCellValue(int row, int column, const Value &value);
    // A new record of nulls at the end, pending; -1 when the result takes no new records.
    int insertRow();
    // Takes the pending row back as it was read (a new record goes); false when none is pending.
    bool revert();
    // Writes the pending row; Empty when nothing is pending, Busy while the session runs.
    StatementSession::Start save();
    // Deletes the records of these rows in one unit (the pending row's changes are dropped first).
    StatementSession::Start deleteRows(const QVector<int> &rows);

signals:
    void pendingRowChanged(int row);
    void writeFinished();
    // A write failed: the pending row stays as the user left it (a delete leaves the records).
    void writeFailed(const QString &message, int row);
    void stateChanged();

private:
    void ensureEditable(int row, int column) const;
    void begin(int row);
    void written(bool ok, const QString &error, const QVector<QVector<Value>> &stored);
    void clearPending();

    StatementSession &m_session;
    Query &m_result;
    int m_row = -1;
    bool m_new = false;
    QVector<Value> m_original;
    QVector<bool> m_changed;
    bool m_writing = false;
    QVector<int> m_deleting; // rows of the delete being written
};
