#pragma once

#include "database/Error.h"

// A value that the format cannot carry: the export stops and leaves no file.
class ExportError : public Error
{
public:
    // record: 1-based number of the record in the result; field: its column, empty when the whole
    // record is to blame.
    ExportError(const QString &message, long long record, const QString &field)
        : Error(message), m_record(record), m_field(field)
    {
    }

    long long record() const { return m_record; }
    QString field() const { return m_field; }

private:
    long long m_record;
    QString m_field;
};
