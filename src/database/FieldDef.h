#pragma once

#include "database/FieldType.h"

#include <QString>

// One column of a dataset.
struct FieldDef
{
    QString name; // as reported (the alias)
    FieldType type = FieldType::ftUnknown;
    int size = 0; // characters for character types, the scale for scaled decimals, else 0
    bool required = false;
    int scale = 0;                // digits after the point of a scaled decimal
    bool singlePrecision = false; // FLOAT: the values are single-precision numbers
    int storedBytes = 0;          // the engine's storage of a value (scaled decimals: 2, 4 or 8); 0 unknown
    QString relation;             // source table and column, when the column comes straight from one
    QString origin;
};
