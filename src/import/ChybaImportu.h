#pragma once

#include <QString>
#include <stdexcept>

// A write of loaded records that was refused and rolled back as a whole.
class ChybaImportu : public std::runtime_error
{
public:
    // record: 1-based number of the loaded record that failed, 0 when no single record is to blame.
    ChybaImportu(const QString &zprava, int zaznam);

    QString zprava() const { return m_zprava; }
    int zaznam() const { return m_zaznam; }

private:
    QString m_zprava;
    int m_zaznam;
};
