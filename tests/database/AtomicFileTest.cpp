#include "database/AtomicFile.h"
#include "database/Error.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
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
        if (!disk.available())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString path = disk.filePath(QStringLiteral("vysledek.csv"));
        if (c.oldFile)
            writeFile(path, "stary obsah\r\n");
        const QStringList before = entries(disk.path());
        QString message;
        try {
            AtomicFile file(path);
            for (int i = 0; i < c.writes; ++i)
                file.write(QByteArray(c.writeSize, 'x'));
            file.commit();
        } catch (const FileError &e) {
            message = e.message();
            EXPECT_EQ(e.path(), path) << c.name;
        }
        EXPECT_TRUE(message.contains(QStringLiteral("Na disku není dost místa")))
            << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path)))
            << c.name << ": " << message.toStdString();
        EXPECT_EQ(readFile(path), c.oldFile ? QByteArray("stary obsah\r\n") : QByteArray("<missing>"))
            << c.name;
        EXPECT_EQ(entries(disk.path()), before) << c.name;
    }
}
