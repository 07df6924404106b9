#pragma once

#include "database/ColumnTable.h"

#include <QLocale>
#include <Qt>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// The rows of a table ordered by the values of one column as its type compares them: numbers by
// value, dates, times and timestamps by time, false before true, text by the collation of a locale
// (in Czech "č" after "c" and "ch" after "h"), other bytes byte by byte. Null is below every
// value: first ascending, last descending, as the engine's ORDER BY puts it. Rows with equal
// values keep their fetch order in both directions.
//
// A million rows take well under a second: each row gets a fixed-size key once (for text the
// first bytes of its collation key) and only rows whose keys tie compare their whole values (for
// text the whole collation keys, kept while the sorter lives: some tens of bytes a row).
class RowSorter
{
public:
    RowSorter(const ColumnTable &table, int column, Qt::SortOrder order, const QLocale &locale = QLocale());
    ~RowSorter();
    RowSorter(const RowSorter &) = delete;
    RowSorter &operator=(const RowSorter &) = delete;

    int column() const { return m_column; }
    Qt::SortOrder order() const { return m_order; }
    // The table row shown at each position.
    const std::vector<int> &rows() const { return m_rows; }

    // Puts the rows the table gained at its end since at their places; the table is the one sorted.
    void addRows(const ColumnTable &table);

private:
    struct Key
    {
        std::uint64_t high = 0; // compared first, as unsigned numbers
        std::uint64_t low = 0;
        std::int32_t row = 0;
        bool null = false;
    };
    class Collator;

    Key keyOf(const ColumnTable::Column &column, int row) const;
    std::string_view textKey(int row) const;
    template <bool Descending>
    void sortKeys(const ColumnTable &table, std::vector<Key>::iterator begin, std::vector<Key>::iterator end,
                  std::vector<Key>::iterator middle);

    int m_column;
    Qt::SortOrder m_order;
    bool m_text;          // compared by collation
    bool m_needsTieBreak; // keys hold only the start of the value
    std::unique_ptr<Collator> m_collator;
    std::vector<Key> m_keys; // in the sorted order
    std::vector<int> m_rows;
    std::vector<unsigned char> m_keyBytes; // text: the collation keys of all rows, one after another
    std::vector<size_t> m_keyEnds;         // text: the end of each row's key in m_keyBytes
};
