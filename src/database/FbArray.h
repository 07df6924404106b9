#pragma once

#include "database/FbStatus.h"

#include <QString>
#include <string>
#include <utility>
#include <vector>

// An ARRAY column: its element type and bounds as the catalogue describes them (the engine's
// interfaces give no descriptor), and a value read whole through one slice. Inside the library only.
class FbArray
{
public:
    // Reads the column's description; throws DatabaseError when the catalogue has none (an array
    // that comes from no table column).
    FbArray(Firebird::IAttachment *attachment, Firebird::ITransaction *transaction, const QString &relation,
            const QString &field);

    // The value as text, UTF-8: {1,2,3}, braces nested for more dimensions, elements as SQL
    // literals (text, dates and times quoted, numbers with a point).
    void appendText(std::string &out, Firebird::IAttachment *attachment, Firebird::ITransaction *transaction,
                    ISC_QUAD id) const;

    // The description of a slice over the whole array, and its size in bytes: elements in row-major
    // order, each of elementSize() bytes (a VARCHAR element is a zero-terminated string).
    const std::vector<unsigned char> &sdl() const { return m_sdl; }
    unsigned elementSize() const { return m_elementSize; }
    unsigned elementCount() const { return m_count; }

private:
    void appendDimension(std::string &out, const unsigned char *slice, size_t dimension, size_t &index) const;
    void appendElement(std::string &out, const unsigned char *element) const;

    QString m_name;
    unsigned char m_type = 0; // the element's BLR type
    int m_scale = 0;
    unsigned m_length = 0; // bytes of a text element
    int m_chars = 0;       // characters of a CHAR element
    int m_charSet = 0;
    std::vector<std::pair<int, int>> m_bounds; // lower and upper bound of each dimension
    std::vector<unsigned char> m_sdl;          // the slice description
    unsigned m_elementSize = 0;
    unsigned m_count = 0;
};
