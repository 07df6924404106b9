#include "database/RowSorter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if VELURION_HAVE_ICU
#include <unicode/ucol.h>
#include <unicode/uiter.h>
#else
#include <QCollator>
#endif

namespace {

std::uint64_t bigEndian(const unsigned char *p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

// The first 16 bytes, zeros after a shorter value: a shorter value that starts another sorts first,
// so the ties left to the whole values are the only ones the prefix cannot tell apart.
void bytePrefix(std::string_view s, std::uint64_t &high, std::uint64_t &low)
{
    unsigned char buffer[16] = {};
    std::memcpy(buffer, s.data(), std::min<size_t>(s.size(), sizeof buffer));
    high = bigEndian(buffer);
    low = bigEndian(buffer + 8);
}

int compareBytes(std::string_view a, std::string_view b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

#if VELURION_HAVE_ICU

// The locale's collation through ICU: the start of each value's sort key is made straight from
// its UTF-8, and only values whose starts agree are compared whole.
class RowSorter::Collator
{
public:
    explicit Collator(const QLocale &locale)
    {
        UErrorCode error = U_ZERO_ERROR;
        m_collator = ucol_open(locale.name().toLatin1().constData(), &error);
        if (U_FAILURE(error)) {
            error = U_ZERO_ERROR;
            m_collator = ucol_open("", &error);
        }
    }
    ~Collator()
    {
        if (m_collator)
            ucol_close(m_collator);
    }
    Collator(const Collator &) = delete;
    Collator &operator=(const Collator &) = delete;

    void prefix(std::string_view s, std::uint64_t &high, std::uint64_t &low) const
    {
        // Sort keys never hold a zero byte, so padding with zeros keeps their order.
        unsigned char buffer[16] = {};
        if (m_collator) {
            UCharIterator it;
            uiter_setUTF8(&it, s.data(), std::int32_t(s.size()));
            std::uint32_t state[2] = {0, 0};
            UErrorCode error = U_ZERO_ERROR;
            ucol_nextSortKeyPart(m_collator, &it, state, buffer, sizeof buffer, &error);
            if (U_FAILURE(error))
                std::memset(buffer, 0, sizeof buffer);
        }
        high = bigEndian(buffer);
        low = bigEndian(buffer + 8);
    }

    int compare(std::string_view a, std::string_view b) const
    {
        if (!m_collator)
            return compareBytes(a, b);
        UErrorCode error = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(m_collator, a.data(), std::int32_t(a.size()), b.data(),
                                                    std::int32_t(b.size()), &error);
        if (U_FAILURE(error))
            return compareBytes(a, b);
        return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }

private:
    UCollator *m_collator = nullptr;
};

#else

// Without ICU the platform's collation compares whole values every time: right, but slower.
class RowSorter::Collator
{
public:
    explicit Collator(const QLocale &locale) : m_collator(locale) {}

    void prefix(std::string_view, std::uint64_t &high, std::uint64_t &low) const { high = low = 0; }

    int compare(std::string_view a, std::string_view b) const
    {
        const int c = m_collator.compare(QString::fromUtf8(a.data(), qsizetype(a.size())),
                                         QString::fromUtf8(b.data(), qsizetype(b.size())));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }

private:
    QCollator m_collator;
};

#endif

RowSorter::RowSorter(const ColumnTable &table, int column, Qt::SortOrder order, const QLocale &locale)
    : m_column(column), m_order(order)
{
    const FieldDef &def = table.def(column);
    const bool bytes = table.column(column).kind() == StorageKind::Bytes;
    m_text = bytes && isTextType(def.type);
    m_needsTieBreak = bytes;
    if (m_text)
        m_collator = std::make_unique<Collator>(locale);
    m_keys.reserve(size_t(table.rowCount()));
    addRows(table);
}

RowSorter::~RowSorter() = default;

RowSorter::Key RowSorter::keyOf(const ColumnTable::Column &column, int row) const
{
    Key k;
    k.row = row;
    if (column.isNull(row)) {
        k.null = true;
        return k;
    }
    switch (column.kind()) {
    case StorageKind::Int16:
    case StorageKind::Int32:
    case StorageKind::Int64:
        // The sign bit flipped: signed order as unsigned numbers.
        k.high = std::uint64_t(column.intAt(row)) ^ (std::uint64_t(1) << 63);
        break;
    case StorageKind::Double: {
        const double d = column.doubleAt(row);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        // IEEE order as unsigned numbers: negatives reversed below the positives.
        k.high = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
        break;
    }
    case StorageKind::Bytes:
        if (m_text)
            m_collator->prefix(column.bytesAt(row), k.high, k.low);
        else
            bytePrefix(column.bytesAt(row), k.high, k.low);
        break;
    }
    return k;
}

template <bool Descending>
void RowSorter::sortKeys(const ColumnTable &table, std::vector<Key>::iterator begin,
                         std::vector<Key>::iterator end, std::vector<Key>::iterator middle)
{
    const ColumnTable::Column &column = table.column(m_column);
    // A strict total order (the row decides last), so sorting needs no stable algorithm and the
    // result is the same however the rows arrived.
    const auto less = [&](const Key &a, const Key &b) {
        if (a.null != b.null)
            return Descending ? b.null : a.null;
        if (!a.null) {
            int c = a.high != b.high ? (a.high < b.high ? -1 : 1)
                    : a.low != b.low ? (a.low < b.low ? -1 : 1)
                                     : 0;
            if (c == 0 && m_needsTieBreak) {
                const std::string_view x = column.bytesAt(a.row);
                const std::string_view y = column.bytesAt(b.row);
                c = m_text ? m_collator->compare(x, y) : compareBytes(x, y);
            }
            if (c != 0)
                return Descending ? c > 0 : c < 0;
        }
        return a.row < b.row;
    };
    std::sort(middle, end, less);
    if (middle != begin)
        std::inplace_merge(begin, middle, end, less);
}

void RowSorter::addRows(const ColumnTable &table)
{
    const size_t known = m_keys.size();
    const int rows = table.rowCount();
    if (rows <= int(known))
        return;
    const ColumnTable::Column &column = table.column(m_column);
    for (int row = int(known); row < rows; ++row)
        m_keys.push_back(keyOf(column, row));
    const auto middle = m_keys.begin() + std::ptrdiff_t(known);
    if (m_order == Qt::DescendingOrder)
        sortKeys<true>(table, m_keys.begin(), m_keys.end(), middle);
    else
        sortKeys<false>(table, m_keys.begin(), m_keys.end(), middle);
    m_rows.resize(m_keys.size());
    for (size_t i = 0; i < m_keys.size(); ++i)
        m_rows[i] = m_keys[i].row;
}
