#pragma once

#include <QString>

// Putting a file that the engine writes (a backup, a restored database) in its place only once it
// is complete: it is written under a temporary name beside the target, synced and renamed over it.
namespace FilePlacement {

// A name in the target's folder that no file has yet ("zaloha.fbk" → ".zaloha.fbk.a1b2c3.tmp").
QString temporaryBeside(const QString &target);
// Flushes the file to the disk; throws FileError naming it.
void sync(const QString &path);
// Renames from over to in one step (an existing target is replaced); throws FileError naming to.
void replace(const QString &from, const QString &to);
// Removes the file when it exists; never throws.
void remove(const QString &path) noexcept;

// Has the system start writing out a file that another writer (the engine) is filling, a step at
// a time, so that sync() at the end waits only for its last part. Only where the system offers it
// (Linux); elsewhere advance() does nothing.
class Writeback
{
public:
    explicit Writeback(const QString &path);
    ~Writeback();
    Writeback(const Writeback &) = delete;
    Writeback &operator=(const Writeback &) = delete;

    // Cheap; call it now and then while the file grows.
    void advance();

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_started = 0;
};

} // namespace FilePlacement
