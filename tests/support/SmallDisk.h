#pragma once

#include <QString>
#include <QTemporaryDir>

// A tmpfs of a few kilobytes mounted on a temporary folder, for writes that must meet a full
// disk. Mounting needs root (as in CI); where it is refused, available() is false and reason()
// says why, for the test to skip with.
class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes = 64);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool available() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Takes up whatever room is left with a file of its own.
    void fill();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};
