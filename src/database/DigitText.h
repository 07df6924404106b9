#pragma once

#include <string>

// Decimal digits of value, zero-padded to at least width, after a '-' when negative. Written
// from the end into a buffer and appended in one piece: writers call it for millions of cells.
inline void appendPadded(std::string &out, int value, int width)
{
    char buf[24];
    char *const end = buf + sizeof buf;
    char *p = end;
    const bool negative = value < 0;
    unsigned v = negative ? 0u - unsigned(value) : unsigned(value);
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (end - p < width && p > buf + 1)
        *--p = '0';
    if (negative)
        *--p = '-';
    out.append(p, size_t(end - p));
}

// The same written at p, which has room for 12 bytes; returns the end.
inline char *putPadded(char *p, int value, int width)
{
    char buf[12];
    char *const end = buf + sizeof buf;
    char *q = end;
    const bool negative = value < 0;
    unsigned v = negative ? 0u - unsigned(value) : unsigned(value);
    do {
        *--q = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (end - q < width && q > buf + 1)
        *--q = '0';
    if (negative)
        *--q = '-';
    while (q < end)
        *p++ = *q++;
    return p;
}
