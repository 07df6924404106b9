/*
 * Open resets the table to the given columns with no current record; close empties it.
 */
#include "database/MemoryDataset.h"

MemoryDataset::MemoryDataset(QObject *parent) : Dataset(parent) {}

void MemoryDataset::open(const QVector<FieldDef> &defs)
{
    m_table.reset(defs);
    m_current = -1;
    setActive(true);
}

void MemoryDataset::close()
{
    m_table.reset({});
    setActive(false);
}
