#include "database/RowSorter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if VELURION_HAVE_ICU
#include <unicode/ucol.h>
#include <unicode/ustring.h>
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

// The locale's collation through ICU: each value's whole sort key, so ties of the prefix are
// settled by comparing bytes.
class RowSorter::Collator
{
public:
    static constexpr bool kKeys = true;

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

    // Appends the sort key of a UTF-8 value (its bytes, when there is no collator).
    void appendKey(std::string_view s, std::vector<unsigned char> &keys)
    {
        if (!m_collator) {
            keys.insert(keys.end(), s.begin(), s.end());
            return;
        }
        m_utf16.resize(s.size() + 1);
        UErrorCode error = U_ZERO_ERROR;
        std::int32_t length = 0;
        u_strFromUTF8WithSub(m_utf16.data(), std::int32_t(m_utf16.size()), &length, s.data(),
                             std::int32_t(s.size()), 0xFFFD, nullptr, &error);
        if (U_FAILURE(error))
            length = 0;
        if (m_key.size() < size_t(length) * 4 + 16)
            m_key.resize(size_t(length) * 4 + 16);
        std::int32_t size =
            ucol_getSortKey(m_collator, m_utf16.data(), length, m_key.data(), std::int32_t(m_key.size()));
        if (size > std::int32_t(m_key.size())) {
            m_key.resize(size_t(size));
            size = ucol_getSortKey(m_collator, m_utf16.data(), length, m_key.data(), size);
        }
        // Without the terminating zero: a shorter key that starts a longer one sorts first anyway.
        keys.insert(keys.end(), m_key.data(), m_key.data() + std::max(size - 1, 0));
    }

    int compare(std::string_view a, std::string_view b) const { return compareBytes(a, b); }

private:
    UCollator *m_collator = nullptr;
    std::vector<UChar> m_utf16;
    std::vector<unsigned char> m_key;
};

#else

// Without ICU the platform's collation compares whole values every time: right, but slower.
class RowSorter::Collator
{
public:
    static constexpr bool kKeys = false;

    explicit Collator(const QLocale &locale) : m_collator(locale) {}

    void appendKey(std::string_view, std::vector<unsigned char> &) {}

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
        if (m_text && Collator::kKeys)
            bytePrefix(textKey(row), k.high, k.low);
        else if (!m_text)
            bytePrefix(column.bytesAt(row), k.high, k.low);
        break;
    }
    return k;
}

std::string_view RowSorter::textKey(int row) const
{
    const size_t begin = row == 0 ? 0 : m_keyEnds[size_t(row - 1)];
    return std::string_view(reinterpret_cast<const char *>(m_keyBytes.data()) + begin,
                            m_keyEnds[size_t(row)] - begin);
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
                if (!m_text)
                    c = compareBytes(column.bytesAt(a.row), column.bytesAt(b.row));
                else if (Collator::kKeys)
                    c = compareBytes(textKey(a.row), textKey(b.row));
                else
                    c = m_collator->compare(column.bytesAt(a.row), column.bytesAt(b.row));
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
    if (m_text && Collator::kKeys) {
        // The whole collation keys, one run for all rows, read back by the row's end offset.
        m_keyEnds.reserve(size_t(rows));
        for (int row = int(known); row < rows; ++row) {
            if (!column.isNull(row))
                m_collator->appendKey(column.bytesAt(row), m_keyBytes);
            m_keyEnds.push_back(m_keyBytes.size());
            // Room for the rest at the size of the keys so far, so the run is not copied as it grows.
            if (row - int(known) == 1000 &&
                m_keyBytes.capacity() < m_keyBytes.size() * size_t(rows) / size_t(row + 1))
                m_keyBytes.reserve(m_keyBytes.size() * size_t(rows) / size_t(row + 1) * 9 / 8);
        }
    }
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
