#pragma once

#include "database/Error.h"

// A file that cannot be loaded: where the loader stopped and why, in the user's words.
class LoadError : public Error
{
public:
    // line and column count from 1; record is the number of the record in the file, 0 when
    // the fault is not in a record (a missing or unreadable file, a broken document).
    LoadError(const QString &message, qint64 line = 0, qint64 column = 0, int record = 0)
        : Error(message), m_line(line), m_column(column), m_record(record)
    {
    }

    qint64 line() const { return m_line; }
    qint64 column() const { return m_column; }
    int record() const { return m_record; }

private:
    qint64 m_line;
    qint64 m_column;
    int m_record;
};
