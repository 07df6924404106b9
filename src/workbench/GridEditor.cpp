/*
 * Keeps at most one pending row of the Query result and turns edits into writes through the
 * StatementSession. begin saves the row's values as read. setCellText and setCellValue store
 * checked values into the result and mark the changed columns. save and deleteRows build
 * RecordChange lists for writeRecords. The session's recordsWritten signal comes back to written,
 * which applies what the engine stored and clears the pending state. m_writing blocks edits,
 * inserts, saves and reverts between a started write and its answer, and m_deleting tells written
 * whether that answer belongs to a delete.
 */
#include "workbench/GridEditor.h"

#include "database/DatabaseError.h"
#include "database/FieldText.h"
#include "database/Query.h"

GridEditor::GridEditor(StatementSession &session, Query &result, QObject *parent)
    : QObject(parent), m_session(session), m_result(result)
{
    // The session reports each write through this signal; written ignores any answer that comes
    // while this editor has no write under way.
    connect(&m_session, &StatementSession::recordsWritten, this, &GridEditor::written);
    // While a write runs, the pending row is kept even on a new target, so written still finds its
    // row when the answer comes.
    connect(&m_session, &StatementSession::editTargetChanged, this, [this] {
        // A new result: what was pending belonged to the old one.
        if (!m_writing)
            clearPending();
        emit stateChanged();
    });
}

bool GridEditor::columnEditable(int column) const
{
    return m_session.editTarget().columnEditable(column);
}

// Each column gets one of three notes: a result that cannot be edited gives the target's general
// reason, an editable column gets the F2 hint, otherwise the column's own reason, or an empty
// string when columnReasons has none for it.
QString GridEditor::columnNote(int column) const
{
    const EditTarget &t = m_session.editTarget();
    if (!t.editable())
        return t.reason;
    if (t.columnEditable(column))
        return QStringLiteral("Sloupec lze upravit (F2 nebo psaním).");
    return t.columnReasons.value(column);
}

// The checks go from the broadest to the narrowest, so the message names the first obstacle. The
// same row already pending passes; only a different pending row is refused.
void GridEditor::ensureEditable(int row, int column) const
{
    if (m_writing || m_session.isRunning())
        throw Error(QStringLiteral("Počkejte, až doběhne příkaz nebo zápis předchozího záznamu."));
    if (!isEditable())
        throw Error(reason());
    if (!columnEditable(column))
        throw Error(columnNote(column));
    if (row < 0 || row >= m_result.recordCount())
        throw Error(QStringLiteral("Záznam neexistuje."));
    if (m_row >= 0 && m_row != row)
        throw Error(QStringLiteral("Nejdřív uložte, nebo vraťte změny rozpracovaného záznamu."));
}

// A repeated call for the same row does nothing, so m_original keeps the values read before the
// first change, not those of later edits. A new row resets m_changed to one false flag per field.
void GridEditor::begin(int row)
{
    if (m_row == row)
        return;
    m_row = row;
    m_new = false;
    m_original.clear();
    m_changed.fill(false, m_result.fieldCount());
    for (int c = 0; c < m_result.fieldCount(); ++c)
        m_original << m_result.value(row, c);
    emit pendingRowChanged(m_row);
    emit stateChanged();
}

void GridEditor::setCellText(int row, int column, const QString &text)
{
    // The row and column are checked before parsing, so a locked column reports its reason rather
    // than a parse error.
    ensureEditable(row, column);
    const FieldDef &def = m_result.field(column);
    setCellValue(row, column, FieldText::parse(text, def, m_result.settings()));
}

void GridEditor::setCellValue(int row, int column, const Value &value)
{
    ensureEditable(row, column);
    const FieldDef &def = m_result.field(column);
    RecordEditing::checkValue(def, value);
    // Stored into a scratch table first: a value that does not fit leaves the cell as it was.
    ColumnTable scratch(m_result.fieldDefs());
    scratch.appendNullRow();
    FieldText::store(scratch, 0, column, value, m_result.settings());
    // The row becomes pending only after the value fitted the scratch cell, so a refused value
    // leaves no pending row behind.
    begin(row);
    // The result gets the value read back from the scratch cell, not the one given.
    m_result.storeValue(row, column, FieldText::value(scratch, 0, column));
    m_changed[column] = true;
}

int GridEditor::insertRow()
{
    // Refused while any row is pending, even an unchanged one, since m_row and m_original would be
    // replaced and the other row's originals lost.
    if (!canInsert() || m_writing || m_session.isRunning() || m_row >= 0)
        return -1;
    m_row = m_result.appendRecord();
    m_new = true;
    // A new record has nothing as read: its originals are null Values, one per field, and no
    // column counts as changed until typed.
    m_original.fill(Value(), m_result.fieldCount());
    m_changed.fill(false, m_result.fieldCount());
    emit pendingRowChanged(m_row);
    emit stateChanged();
    return m_row;
}

bool GridEditor::revert()
{
    // During a write the pending row is what is being sent, so it cannot be taken back.
    if (m_row < 0 || m_writing)
        return false;
    const int row = m_row;
    if (m_new) {
        clearPending();
        m_result.removeRecords({row});
    } else {
        // Only columns flagged as changed get their original back; clearPending comes after
        // because it empties the vectors read here.
        for (int c = 0; c < m_changed.size(); ++c)
            if (m_changed[c])
                m_result.storeValue(row, c, m_original[c]);
        clearPending();
    }
    return true;
}

StatementSession::Start GridEditor::save()
{
    if (m_row < 0)
        return StatementSession::Start::Empty;
    if (m_writing || m_session.isRunning())
        return StatementSession::Start::Busy;
    RecordChange change;
    change.kind = m_new ? RecordChange::Kind::Insert : RecordChange::Kind::Update;
    change.original = m_original;
    change.changed = m_changed;
    for (int c = 0; c < m_result.fieldCount(); ++c)
        change.values << m_result.value(m_row, c);
    // An existing row with no changed column is released without a write and reports Empty. A new
    // record is written even when every value is still null.
    if (!m_new && !m_changed.contains(true)) {
        clearPending();
        return StatementSession::Start::Empty;
    }
    // Only Started sets m_writing; Busy or any other answer leaves the row pending, so the user
    // can save again.
    const StatementSession::Start start = m_session.writeRecords({change});
    if (start == StatementSession::Start::Started) {
        m_writing = true;
        emit stateChanged();
    }
    return start;
}

StatementSession::Start GridEditor::deleteRows(const QVector<int> &rows)
{
    if (rows.isEmpty())
        return StatementSession::Start::Empty;
    if (m_writing || m_session.isRunning())
        return StatementSession::Start::Busy;
    // Unlike the other refusals, this one throws; it names the delete right only when the result
    // is otherwise editable.
    if (!canDelete())
        throw Error(isEditable() ? QStringLiteral("Nemáte právo mazat záznamy této tabulky.") : reason());
    QVector<int> deleting;
    bool dropNew = false;
    // Example: with 10 rows and row 9 a pending new record, rows {2, 5, 9, 12} give dropNew true
    // and deleting {2, 5}; 12 is out of range and skipped.
    for (int row : rows) {
        if (row == m_row && m_new)
            dropNew = true; // never written: nothing to delete in the database
        else if (row >= 0 && row < m_result.recordCount())
            deleting << row;
    }
    // Any pending row is taken back first, so the originals read below for the delete are the
    // values as read, and a new record's row is removed.
    if (m_row >= 0)
        revert();
    // When only the new record was chosen, removing it was the whole delete.
    if (dropNew && deleting.isEmpty())
        return StatementSession::Start::Empty;
    // A new record taken back above was the last row, so the rows to delete keep their numbers.
    QVector<RecordChange> changes;
    for (int row : deleting) {
        RecordChange change;
        change.kind = RecordChange::Kind::Delete;
        for (int c = 0; c < m_result.fieldCount(); ++c)
            change.original << m_result.value(row, c);
        changes << change;
    }
    const StatementSession::Start start = m_session.writeRecords(changes);
    if (start == StatementSession::Start::Started) {
        m_writing = true;
        // These row numbers are kept so that written can remove exactly these rows once the engine
        // confirms.
        m_deleting = deleting;
        emit stateChanged();
    }
    return start;
}

void GridEditor::written(bool ok, const QString &error, const QVector<QVector<Value>> &stored)
{
    if (!m_writing)
        return;
    m_writing = false;
    // A delete's answer: on success the rows leave the result; on failure they stay and the first
    // one is reported to the view.
    if (!m_deleting.isEmpty()) {
        const QVector<int> rows = std::exchange(m_deleting, {});
        if (ok) {
            m_result.removeRecords(rows);
            emit writeFinished();
        } else {
            emit writeFailed(error, rows.first());
        }
        emit stateChanged();
        return;
    }
    const int row = m_row;
    // A failed insert or update keeps the pending row, its originals and flags, so the user can
    // correct and save again or revert.
    if (!ok) {
        emit stateChanged();
        emit writeFailed(error, row);
        return;
    }
    // What the engine stored replaces what was typed.
    if (!stored.isEmpty() && row >= 0) {
        const QVector<Value> &values = stored.first();
        for (int c = 0; c < values.size() && c < m_result.fieldCount(); ++c) {
            try {
                m_result.storeValue(row, c, values[c]);
            } catch (const Error &) {
                // The engine's value always fits its own column; should it not, the typed one stays.
            }
        }
    }
    if (m_new)
        m_result.keepAppended();
    clearPending();
    emit writeFinished();
}

void GridEditor::clearPending()
{
    // With nothing pending it returns without signals, so repeated calls emit nothing more.
    if (m_row < 0 && !m_new)
        return;
    m_row = -1;
    m_new = false;
    m_original.clear();
    m_changed.clear();
    emit pendingRowChanged(-1);
    emit stateChanged();
}
