/*
 * Keeps the records in m_table with a cursor (m_current plus the bof and eof flags), moves that
 * cursor and edits values through FieldText with the dataset's regional settings. Each change
 * reaches bound controls through notifyData, notifyMove or a direct rowChanged or rowsAppended
 * emit. While disableControls has raised the counter, each of these only sets a pending flag, and
 * the last matching enableControls sends one dataChanged in their place. Subclasses add fetched
 * rows through appendRows and switch state with setActive.
 */
#include "database/Dataset.h"

#include "database/DatabaseError.h"
#include "database/FieldText.h"

Dataset::Dataset(QObject *parent) : QObject(parent), m_settings(RegionalSettings::current()) {}

Dataset::~Dataset() = default;

// The exact pass runs first, so with columns "ID" and "id", asking for "id" finds the second
// column, not the first case-insensitive match.
int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fieldCount(); ++i)
        if (field(i).name == name)
            return i;
    for (int i = 0; i < fieldCount(); ++i)
        if (field(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Dataset::first()
{
    // An empty or inactive dataset leaves the cursor at -1 with both bof and eof set.
    m_current = recordCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = recordCount() == 0;
    notifyMove();
}

void Dataset::prior()
{
    if (m_current > 0) {
        --m_current;
        m_bof = false;
        m_eof = false;
    } else {
        // Already on the first record, or on none: the cursor stays and only bof is set, yet a
        // move is still notified.
        m_bof = true;
    }
    notifyMove();
}

void Dataset::next()
{
    if (m_current + 1 < recordCount()) {
        ++m_current;
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
    notifyMove();
}

void Dataset::last()
{
    m_current = recordCount() - 1;
    m_eof = true;
    m_bof = recordCount() == 0;
    notifyMove();
}

void Dataset::moveTo(int row)
{
    // An unchanged or out-of-range row sends nothing. recordCount is 0 while inactive, so every
    // row is refused then.
    if (row < 0 || row >= recordCount() || row == m_current)
        return;
    m_current = row;
    m_bof = false;
    m_eof = false;
    notifyMove();
}

Value Dataset::value(int row, int col) const
{
    return FieldText::value(m_table, row, col);
}

QString Dataset::text(int row, int col) const
{
    return FieldText::text(m_table, row, col, m_settings);
}

void Dataset::setValue(int row, int col, const Value &value)
{
    FieldText::store(m_table, row, col, value, m_settings);
    notifyData();
}

void Dataset::setText(int row, int col, const QString &text)
{
    setValue(row, col, FieldText::parse(text, field(col), m_settings));
}

int Dataset::append()
{
    m_table.appendNullRow();
    m_current = m_table.rowCount() - 1;
    m_bof = false;
    m_eof = false;
    notifyData();
    return m_current;
}

void Dataset::storeValue(int row, int col, const Value &value)
{
    FieldText::store(m_table, row, col, value, m_settings);
    // Unlike setValue, this sends no dataChanged: only this row is redrawn, or the change is
    // folded into the refresh sent on enabling.
    if (m_disabled > 0)
        m_pendingData = true;
    else
        emit rowChanged(row);
}

int Dataset::appendRecord()
{
    m_table.appendNullRow();
    const int row = m_table.rowCount() - 1;
    if (m_disabled > 0) {
        m_pendingData = true;
    } else {
        emit rowsAppended(row, row);
    }
    moveTo(row);
    return row;
}

void Dataset::post()
{
    if (m_current < 0)
        return;
    for (int col = 0; col < fieldCount(); ++col) {
        if (field(col).required && isNull(m_current, col))
            throw DatabaseError(QStringLiteral("Pole \"%1\" musí mít hodnotu.").arg(field(col).name));
    }
}

void Dataset::disableControls()
{
    ++m_disabled;
}

void Dataset::enableControls()
{
    // An enable without a matching disable is ignored. With nested suspensions, only the outermost
    // end emits, and it sends dataChanged alone, even for a pending move or when nothing was
    // pending.
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0) {
        m_pendingData = false;
        m_pendingMove = false;
        emit dataChanged();
    }
}

void Dataset::appendRows(ColumnTable &&rows)
{
    const int first = m_table.rowCount();
    m_table.appendTable(std::move(rows));
    const int last = m_table.rowCount() - 1;
    // Nothing was fetched: no signal, and the cursor stays where it was.
    if (last < first)
        return;
    if (m_current < 0)
        m_current = 0;
    m_eof = false;
    if (m_disabled > 0)
        m_pendingData = true;
    else
        emit rowsAppended(first, last);
}

void Dataset::setActive(bool active)
{
    m_active = active;
    if (!active)
        m_current = -1;
    m_bof = true;
    // Deactivating drops the cursor to -1. eof is set whenever the dataset is inactive or empty,
    // and bof always.
    m_eof = !active || m_table.rowCount() == 0;
    notifyData();
}

void Dataset::notifyData()
{
    if (m_disabled > 0)
        m_pendingData = true;
    else
        emit dataChanged();
}

void Dataset::notifyMove()
{
    if (m_disabled > 0)
        m_pendingMove = true;
    else
        emit currentChanged();
}
