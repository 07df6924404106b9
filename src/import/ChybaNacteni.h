#pragma once

#include <QString>
#include <stdexcept>

// A file that cannot be loaded: where the loader stopped and why, in the user's words.
class ChybaNacteni : public std::runtime_error
{
public:
    // line and column count from 1; record is the number of the record in the file, 0 when
    // the fault is not in a record (a missing or unreadable file, a broken document).
    ChybaNacteni(const QString &zprava, qint64 radek = 0, qint64 sloupec = 0, int zaznam = 0);

    QString zprava() const { return m_zprava; }
    qint64 radek() const { return m_radek; }
    qint64 sloupec() const { return m_sloupec; }
    int zaznam() const { return m_zaznam; }

private:
    QString m_zprava;
    qint64 m_radek;
    qint64 m_sloupec;
    int m_zaznam;
};
