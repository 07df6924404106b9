#pragma once

#include "database/Dataset.h"

// An editable table held in memory, shaped by the column definitions it is given.
class MemoryDataset : public Dataset
{
    Q_OBJECT

public:
    explicit MemoryDataset(QObject *parent = nullptr);

    // Creates an empty table with these columns and opens it.
    void open(const QVector<FieldDef> &defs);
    void close();
};
