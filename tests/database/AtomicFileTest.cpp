/*
 * Checks AtomicFile, which gathers written bytes and replaces the target path only on commit. For
 * a regular file the tests check the content after commit or after destruction without one, and
 * that the folder holds no leftover temporary. Further cases cover a full disk, kept modes and
 * owners, links, streamed targets such as standard output, pipes and devices, and refused targets,
 * each checking what stays on disk and what the thrown FileError says. The disk-full test uses
 * SmallDisk and is skipped when that cannot be set up; the Unix-only tests work with lstat, chown,
 * mknod and pipes.
 */
#include "database/AtomicFile.h"
#include "database/Error.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {
// A missing file reads as "<missing>", so absence compares like any other content.
QByteArray readFile(const QString &path)
{
    return TestSupport::readFile(path, "<missing>");
}

using TestSupport::writeFile;

QStringList entries(const QString &folder)
{
    // Hidden and system entries are listed too, so a temporary with a dot name would still show;
    // sorted by name for a stable comparison.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
} // namespace

TEST(AtomicFile, ReplacesTheFileAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    writeFile(path, "old");
    {
        AtomicFile file(path);
        file.write("new ");
        // 3 << 20 is 3 MiB, written after a short first chunk.
        file.write(QByteArray(3 << 20, 'x'));
        EXPECT_EQ(readFile(path), QByteArray("old")) << "nothing is replaced before commit";
        file.commit();
    }
    EXPECT_EQ(readFile(path), QByteArray("new ") + QByteArray(3 << 20, 'x'));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.txt")});
}

TEST(AtomicFile, UncommittedLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    writeFile(path, "old");
    {
        // Destroyed without commit: the old content stays and the temporary is gone.
        AtomicFile file(path);
        file.write("half");
    }
    EXPECT_EQ(readFile(path), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.txt")});
}

// A full disk: whatever the size and shape of the writes, the old file stays as it was (or there
// is none), no temporary is left, and the message says what happened and where.
TEST(AtomicFile, FullDiskKeepsTheOldFileAndSaysSo)
{
    // The mid-block case writes 70 * 1024 + 17 = 71697 bytes, a size that is no multiple of a
    // kibibyte.
    const struct
    {
        const char *name;
        bool oldFile;
        int writes;
        int writeSize;
    } cases[] = {
        {"one big block over an old file", true, 1, 1 << 20},
        {"many small writes over an old file", true, 400, 1000},
        {"one big block, no old file", false, 1, 1 << 20},
        {"cut mid-block", true, 1, 70 * 1024 + 17},
    };
    for (const auto &c : cases) {
        SmallDisk disk(64);
        // GTEST_SKIP returns from the test function, so it ends the whole test, not only this
        // case.
        if (!disk.available())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString path = disk.filePath(QStringLiteral("vysledek.csv"));
        if (c.oldFile)
            writeFile(path, "stary obsah\r\n");
        // Listed before writing, to prove afterwards that no temporary is left.
        const QStringList before = entries(disk.path());
        QString message;
        // The throw may come from write or from commit; either way the file is destroyed without
        // commit.
        try {
            AtomicFile file(path);
            for (int i = 0; i < c.writes; ++i)
                file.write(QByteArray(c.writeSize, 'x'));
            file.commit();
        } catch (const FileError &e) {
            message = e.message();
            EXPECT_EQ(e.path(), path) << c.name;
        }
        // If nothing was thrown, message stays empty and both checks fail.
        EXPECT_TRUE(message.contains(QStringLiteral("Na disku není dost místa")))
            << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path)))
            << c.name << ": " << message.toStdString();
        EXPECT_EQ(readFile(path), c.oldFile ? QByteArray("stary obsah\r\n") : QByteArray("<missing>"))
            << c.name;
        EXPECT_EQ(entries(disk.path()), before) << c.name;
    }
}

#ifdef Q_OS_UNIX
namespace {
mode_t umaskNow()
{
    // The umask can only be read by setting it, so it is set to 022 and at once restored to the
    // value read.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// lstat describes a link itself, not its target.
struct stat statOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}
} // namespace

// A replaced file keeps its mode and its owner; a private one is its owner's alone, the
// temporary too from its first byte, whatever mode the old file had.
TEST(AtomicFile, KeepsModeAndOwnerOrMakesItPrivate)
{
    const bool root = ::geteuid() == 0;
    // The mode a new file gets when opened with 0666; umask 022, for example, gives 0644.
    const mode_t fresh = 0666 & ~umaskNow();
    const struct
    {
        const char *name;
        int oldMode; // -1: no old file
        bool otherOwner;
        AtomicFile::Access access;
        mode_t mode;
    } cases[] = {
        {"read-only file", 0444, false, AtomicFile::Access::Shared, 0444},
        {"group readable", 0640, false, AtomicFile::Access::Shared, 0640},
        {"executable with set-group bit", 02755, false, AtomicFile::Access::Shared, 02755},
        {"another user's file", 0644, true, AtomicFile::Access::Shared, 0644},
        {"private over a readable one", 0644, false, AtomicFile::Access::Private, 0600},
        {"private over another user's", 0664, true, AtomicFile::Access::Private, 0600},
        {"new private file", -1, false, AtomicFile::Access::Private, 0600},
        {"new shared file", -1, false, AtomicFile::Access::Shared, fresh},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that need chown to another user are skipped without root, printed in gtest's skip
        // style, and the loop goes on.
        if (c.otherOwner && !root) {
            std::cout << "[  SKIPPED ] " << c.name << ": only root can give a file to another user\n";
            continue;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        if (c.oldMode >= 0) {
            writeFile(path, "old");
            if (c.otherOwner) {
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            }
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.oldMode)), 0);
        }
        {
            AtomicFile file(path, QStringLiteral("Soubor"), c.access);
            file.write("new");
            // The temporary holds the bytes before commit: nobody else may read them meanwhile,
            // unless the new file is to be readable anyway.
            for (const QString &name : entries(dir.path())) {
                // The target and, for a new shared file, the temporary are exempt; every other
                // entry must have no group or other bits.
                if (name == QLatin1String("a.txt") ||
                    (c.oldMode < 0 && c.access == AtomicFile::Access::Shared))
                    continue;
                EXPECT_EQ(statOf(dir.filePath(name)).st_mode & 077, 0u) << name.toStdString();
            }
            file.commit();
        }
        EXPECT_EQ(readFile(path), QByteArray("new"));
        const struct stat st = statOf(path);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // & 07777 keeps the permission and set-id bits; the set-group case must come back as
        // 02755.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
        if (c.otherOwner) {
            EXPECT_EQ(st.st_uid, 65534u);
            EXPECT_EQ(st.st_gid, 65534u);
        } else {
            EXPECT_EQ(st.st_uid, ::geteuid());
        }
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.txt")});
    }
}

// A link stays a link: the file it names is replaced.
TEST(AtomicFile, ReplacesTheFileALinkNames)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("data.csv"));
    const QString link = dir.filePath(QStringLiteral("odkaz.csv"));
    writeFile(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    AtomicFile file(link);
    file.write("new");
    file.commit();
    // QFileInfo::isSymLink shows the link itself was not turned into a regular file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), QByteArray("new"));
    EXPECT_EQ(entries(dir.path()), QStringList({QStringLiteral("data.csv"), QStringLiteral("odkaz.csv")}));
}

namespace {
// Standard output led into a pipe while it lives; read() takes what came.
class CapturedStdout
{
public:
    // Buffered stdout is flushed first so earlier output goes where it was headed; fd 1 is then
    // pointed at the pipe's write end, the original kept in m_saved.
    CapturedStdout()
    {
        std::fflush(stdout);
        m_saved = ::dup(1);
        if (::pipe(m_pipe) == 0)
            ::dup2(m_pipe[1], 1);
    }
    ~CapturedStdout() { restore(); }
    // restore closes the write end, so the read loop ends at end of file once all captured bytes
    // are taken.
    QByteArray read()
    {
        restore();
        QByteArray all;
        char buf[4096];
        for (ssize_t n; (n = ::read(m_pipe[0], buf, sizeof buf)) > 0;)
            all.append(buf, int(n));
        ::close(m_pipe[0]);
        m_pipe[0] = -1;
        return all;
    }

private:
    // m_saved is -1 once restored, so a read followed by the destructor puts stdout back only
    // once.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
        ::close(m_pipe[1]);
        m_saved = -1;
    }
    int m_saved = -1;
    int m_pipe[2] = {-1, -1};
};
} // namespace

// What is no regular file is never replaced: standard output, a pipe and a device get the bytes
// as they come, and stay what they were.
TEST(AtomicFile, WritesStandardOutputPipesAndDevicesAsTheBytesCome)
{
    // "-" and both paths name standard output, captured afresh for each.
    for (const char *name : {"-", "/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(name);
        CapturedStdout out;
        {
            AtomicFile file(QString::fromLatin1(name));
            file.write("first ");
            file.write("second");
            file.commit();
        }
        EXPECT_EQ(out.read(), QByteArray("first second"));
    }

    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("roura"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess reader;
    reader.start(QStringLiteral("cat"), {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    {
        AtomicFile file(fifo);
        file.write("first ");
        // Streamed: the reader has the first part before the rest is written.
        ASSERT_TRUE(reader.waitForReadyRead(10000));
        EXPECT_EQ(reader.readAllStandardOutput(), QByteArray("first "));
        file.write("second");
        file.commit();
    }
    ASSERT_TRUE(reader.waitForFinished(10000));
    EXPECT_EQ(reader.readAllStandardOutput(), QByteArray("second"));
    // The fifo is still a fifo and no temporary was made beside it.
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("roura")});

    {
        // 1 MiB to /dev/null; the device stays a character device afterwards.
        AtomicFile file(QStringLiteral("/dev/null"));
        file.write(QByteArray(1 << 20, 'x'));
        file.commit();
    }
    EXPECT_TRUE(S_ISCHR(statOf(QStringLiteral("/dev/null")).st_mode));
}

// A folder or a block device is refused before a byte is written.
TEST(AtomicFile, RefusesFoldersAndBlockDevices)
{
    QTemporaryDir dir;
    try {
        AtomicFile file(dir.path());
        ADD_FAILURE() << "a folder was opened";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nelze uložit: je to složka")))
            << e.message().toStdString();
    }
    // A node of a loop device that is not set up: even a wrong open would reach no disk.
    const QString node = dir.filePath(QStringLiteral("blokove"));
    if (::mknod(QFile::encodeName(node).constData(), S_IFBLK | 0600, makedev(7, 250)) != 0)
        GTEST_SKIP() << "making a block device node was refused: " << std::strerror(errno);
    try {
        AtomicFile file(node);
        ADD_FAILURE() << "a block device was opened";
    } catch (const FileError &e) {
        EXPECT_TRUE(
            e.message().contains(QStringLiteral("nelze uložit: není to soubor, roura ani znakové zařízení")))
            << e.message().toStdString();
    }
    // The node is unchanged after the refused open.
    EXPECT_TRUE(S_ISBLK(statOf(node).st_mode));
}
#endif
