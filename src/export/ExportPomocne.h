#pragma once

#include "database/RegionalSettings.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Small pieces shared by the writers.
namespace ExportPomocne {

inline const char kBom[] = "\xEF\xBB\xBF";
// Rows written before the size of the whole output is estimated.
constexpr int kVzorek = 1000;

// Replaces the file as a whole: a temporary file beside it, renamed over it only when complete.
void ZapsatSoubor(const QString &file, const char *data, size_t size);
inline void ZapsatSoubor(const QString &file, const std::string &data)
{
    ZapsatSoubor(file, data.data(), data.size());
}

// After a sample of rows, reserves room for all of them, so a large result is not copied on growth.
void rezervovat(std::string &out, size_t zacatek, int hotovo, int celkem);

// The bytes a format has to rewrite, for finding the first one in a value just appended.
class Znaky
{
public:
    explicit Znaky(std::string_view bytes)
    {
        for (const char ch : bytes)
            m_mark[static_cast<unsigned char>(ch)] = true;
    }
    bool operator[](char ch) const { return m_mark[static_cast<unsigned char>(ch)]; }
    // The position of the first marked byte at or after od, npos if none.
    size_t najit(const std::string &text, size_t od) const
    {
        for (size_t i = od; i < text.size(); ++i) {
            if (m_mark[static_cast<unsigned char>(text[i])])
                return i;
        }
        return std::string::npos;
    }

private:
    bool m_mark[256] = {};
};

// Drops the characters of code 0 to 32 at both ends of the text from od to the end of out.
// Returns false when nothing is left.
bool oriznoutOd(std::string &out, size_t od);

std::string utf8(const QString &text);
// Appends text with &, <, > and the quotation mark (and the apostrophe when asked) as entities.
void pridatSEntitami(std::string &out, std::string_view text, bool apostrof);
inline QByteArray naBajty(const std::string &data)
{
    return QByteArray(data.data(), qsizetype(data.size()));
}

// Without the characters of code 0 to 32 at both ends.
std::string_view oriznout(std::string_view text);

void pridatCislo(std::string &out, int value, int digits);
// yyyy-mm-dd
void pridatDatumISO(std::string &out, std::int32_t days);
// hh:nn:ss joined by the given separator, fractions dropped
void pridatCasISO(std::string &out, std::int32_t fractions, const std::string &separator);
void pridatDatumCasISO(std::string &out, std::int64_t stamp, const std::string &separator);

} // namespace ExportPomocne
