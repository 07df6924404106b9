#pragma once

#include "database/ColumnTable.h"
#include "database/FieldDef.h"
#include "database/RegionalSettings.h"
#include "database/Value.h"

#include <QObject>
#include <QVector>

// The one dataset interface: a table of records with a current position, read by the grid's
// model, the listings and the writers. The engine's result and the in-memory table both are one.
class Dataset : public QObject
{
    Q_OBJECT

public:
    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    bool isActive() const { return m_active; }

    int fieldCount() const { return m_table.columnCount(); }
    const FieldDef &field(int col) const { return m_table.def(col); }
    const QVector<FieldDef> &fieldDefs() const { return m_table.defs(); }
    // Exact name first, then without regard to letter case; -1 when absent.
    int fieldIndex(const QString &name) const;

    int recordCount() const { return m_active ? m_table.rowCount() : 0; }
    int recNo() const { return m_active && m_current >= 0 ? m_current + 1 : 0; }
    int currentRow() const { return m_active ? m_current : -1; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void prior();
    void next();
    void last();
    void moveTo(int row);

    bool isNull(int row, int col) const { return m_table.column(col).isNull(row); }
    Value value(int row, int col) const;
    QString text(int row, int col) const;
    const ColumnTable &table() const { return m_table; }

    // Editing. Text goes through the field's conversion with the regional settings.
    void setValue(int row, int col, const Value &value);
    void setText(int row, int col, const QString &text);
    // Appends a record of nulls at the end and makes it current; returns its row.
    int append();
    // Checks the current record: a required field left null is refused.
    void post();
    // Changes one value in place: the bound controls redraw that record alone (rowChanged), keeping
    // where they stand. Throws DatabaseError when the value does not fit the field.
    void storeValue(int row, int col, const Value &value);
    // Appends a record of nulls, tells the controls as a fetched record (rowsAppended) and makes it
    // current; returns its row.
    int appendRecord();

    // While disabled, no notification reaches bound controls; enabling sends one refresh.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    const RegionalSettings &settings() const { return m_settings; }
    void setSettings(const RegionalSettings &settings) { m_settings = settings; }

signals:
    void dataChanged();    // opened, closed, records or values changed
    void currentChanged(); // the current record moved
    // Records [first, last] were added at the end of an open dataset; nothing else changed.
    void rowsAppended(int first, int last);
    // The values of one record changed in place.
    void rowChanged(int row);

protected:
    // Adds fetched rows at the end and tells the bound controls which ones.
    void appendRows(ColumnTable &&rows);
    void setActive(bool active);
    void notifyData();
    void notifyMove();
    ColumnTable m_table;
    int m_current = -1;

private:
    bool m_active = false;
    bool m_eof = true;
    bool m_bof = true;
    int m_disabled = 0;
    bool m_pendingData = false;
    bool m_pendingMove = false;
    RegionalSettings m_settings;
};
