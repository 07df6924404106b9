/*
 * Holds the small helpers the export writers share. It covers writing a finished buffer to a file
 * through SouborovyVystup, growing an output string once from a sample of rows, and trimming bytes
 * 0 to 32 from a view or from the tail of a string. It also writes zero-padded numbers, from which
 * the ISO date and time forms are built, and escapes text with entities.
 */
#include "export/ExportPomocne.h"

#include "database/Value.h"
#include "export/ZapisovacExportu.h"

namespace ExportPomocne {

void ZapsatSoubor(const QString &file, const char *data, size_t size)
{
    SouborovyVystup out(file);
    out.zapsat(data, size);
    out.commit();
}

// The sample sets the size per row. For example, 1000 rows that took 50,000 bytes give 50 per row,
// so with 10,000 rows in all it reserves 50 × 9000 × 1.1 + 4096 = 499,096 more bytes. It returns
// without change when no row is done yet, which also avoids dividing by zero, and when every row
// is done.
void rezervovat(std::string &out, size_t zacatek, int hotovo, int celkem)
{
    if (hotovo <= 0 || celkem <= hotovo)
        return;
    const double naRadek = double(out.size() - zacatek) / hotovo;
    out.reserve(out.size() + size_t(naRadek * (celkem - hotovo) * 1.1) + 4096);
}

std::string utf8(const QString &text)
{
    const QByteArray b = text.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

std::string_view oriznout(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    // The byte is read as unsigned, so UTF-8 bytes of 128 and up are kept. An empty or all-blank
    // text gives an empty view.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

// The tail is cut first by resize and the leading blanks are erased after, so the bytes before od
// never move. For example, "ab" followed by "  x " with od 2 gives "abx" and true. An all-blank
// tail is erased from od and gives false.
bool oriznoutOd(std::string &out, size_t od)
{
    size_t begin = od;
    size_t end = out.size();
    while (begin < end && static_cast<unsigned char>(out[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(out[end - 1]) <= 32)
        --end;
    out.resize(end);
    if (begin > od)
        out.erase(od, begin - od);
    return end > begin;
}

void pridatCislo(std::string &out, int value, int digits)
{
    // Filled from the end, then appended in one piece.
    char buf[24];
    char *p = buf + sizeof buf;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the most negative int from overflowing.
    unsigned v = negative ? 0u - unsigned(value) : unsigned(value);
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    // Zeros are added until the digits alone reach the width, and one slot is kept free for the
    // sign. So 7 with width 2 gives "07", and -5 with width 4 gives "-0005".
    while (buf + sizeof buf - p < digits && p > buf + 1)
        *--p = '0';
    if (negative)
        *--p = '-';
    out.append(p, size_t(buf + sizeof buf - p));
}

void pridatDatumISO(std::string &out, std::int32_t days)
{
    int y = 0, m = 0, d = 0;
    ValueTime::toCivil(days, y, m, d);
    pridatCislo(out, y, 4);
    out += '-';
    pridatCislo(out, m, 2);
    out += '-';
    pridatCislo(out, d, 2);
}

void pridatCasISO(std::string &out, std::int32_t fractions, const std::string &separator)
{
    // The integer division drops the fractions of a second. For example, 3725 seconds gives
    // 01:02:05 with ":" as the separator.
    const int seconds = int(fractions / ValueTime::kFractionsPerSecond);
    pridatCislo(out, seconds / 3600, 2);
    out += separator;
    pridatCislo(out, seconds / 60 % 60, 2);
    out += separator;
    pridatCislo(out, seconds % 60, 2);
}

void pridatDatumCasISO(std::string &out, std::int64_t stamp, const std::string &separator)
{
    pridatDatumISO(out, ValueTime::stampDays(stamp));
    out += ' ';
    pridatCasISO(out, ValueTime::stampTime(stamp), separator);
}

void pridatSEntitami(std::string &out, std::string_view text, bool apostrof)
{
    // The runs between characters that need an entity are copied in one piece.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char *entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            if (!apostrof)
                continue;
            entity = "&#39;";
            break;
        default:
            continue;
        }
        // The bytes since the last replaced character are copied first, then the entity. For
        // example, "a<b" gives "a&lt;b".
        out.append(text.data() + start, i - start);
        out += entity;
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}

} // namespace ExportPomocne
