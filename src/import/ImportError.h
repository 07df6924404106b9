#pragma once

#include "database/Error.h"

// A write of loaded records that was refused and rolled back as a whole.
class ImportError : public Error
{
public:
    // record: 1-based number of the loaded record that failed, 0 when no single record is to blame.
    ImportError(const QString &message, int record) : Error(message), m_record(record) {}

    int record() const { return m_record; }

private:
    int m_record;
};
