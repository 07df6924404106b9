// The settings file under faults: other encodings, bytes that are no text, a full disk and a
// read-only program folder. Nothing the user had in the file is ever lost.
#include "database/Error.h"
#include "history/Historie.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr int kHigh = kPosledniIndexHistorie;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

const QString kText =
    QStringLiteral("[Pripojeni]\r\nUzivatel=spravce\r\n[Historie]\r\nHist1=/data/účetnictví.fdb\r\n"
                   "[Jine]\r\nklic=hodnota\r\n");

QStringList historyWith(const QString &first)
{
    QStringList list(kHigh + 1, kVolnaPolozka);
    list[0] = first;
    return list;
}
} // namespace

// A file saved as UTF-16 (Notepad's "Unicode") or UTF-8 with a mark is read, and a save keeps
// every section and the file's encoding.
TEST(SettingsFile, ReadsAndKeepsUtf16AndUtf8)
{
    const struct
    {
        const char *name;
        QStringEncoder::Encoding encoding;
        bool bom;
    } cases[] = {
        {"UTF-16 LE", QStringEncoder::Utf16LE, true},
        {"UTF-16 BE", QStringEncoder::Utf16BE, true},
        {"UTF-8 with mark", QStringEncoder::Utf8, true},
        {"UTF-8", QStringEncoder::Utf8, false},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("brizolan.ini"));
        const auto encode = [&](const QString &text) {
            QStringEncoder e(c.encoding,
                             c.bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
            return QByteArray(e.encode(text));
        };
        writeFile(ini, encode(kText));
        QStringList list;
        NacistHistorii(ini, list, kHigh);
        EXPECT_EQ(list.at(0), QStringLiteral("/data/účetnictví.fdb")) << c.name;
        EXPECT_EQ(Settings(dir.path()).account().user, QStringLiteral("spravce")) << c.name;

        UlozitHistorii(ini, historyWith(QStringLiteral("/nová.fdb")), kHigh);
        QString expected =
            QStringLiteral("[Pripojeni]\r\nUzivatel=spravce\r\n\r\n[Historie]\r\nHist1=/nová.fdb\r\n");
        for (int i = 2; i <= kHigh + 1; ++i)
            expected += QStringLiteral("Hist%1=none\r\n").arg(i);
        expected += QStringLiteral("\r\n[Jine]\r\nklic=hodnota\r\n");
        const QByteArray saved = readFile(ini);
        QStringDecoder decoder(c.encoding, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(saved);
        EXPECT_EQ(text.toStdString(), expected.toStdString()) << c.name;
        EXPECT_EQ(saved, encode(text)) << c.name << ": the same encoding and mark";
    }
}

// What cannot be read as text is refused with a Czech message and never overwritten.
TEST(SettingsFile, BytesThatAreNoTextAreNeverOverwritten)
{
    QByteArray utf16NoMark;
    {
        QStringEncoder e(QStringEncoder::Utf16LE);
        utf16NoMark = e.encode(kText);
    }
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a NUL byte", kText.toUtf8().replace("klic", QByteArray("kl\0c", 4))},
        {"UTF-16 without its mark", utf16NoMark},
        {"not UTF-8", QByteArray("[Historie]\r\nHist1=C:\\\xDA\xE8to.fdb\r\n")},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("brizolan.ini"));
        writeFile(ini, c.bytes);
        QStringList list;
        try {
            NacistHistorii(ini, list, kHigh);
            ADD_FAILURE() << c.name << ": read";
        } catch (const FileError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("není čitelný text")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(ini))) << e.message().toStdString();
        }
        EXPECT_THROW(UlozitHistorii(ini, historyWith(QStringLiteral("/a.fdb")), kHigh), FileError) << c.name;
        EXPECT_EQ(readFile(ini), c.bytes) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.name;
    }
}

TEST(SettingsFile, FullDiskKeepsTheWholeFile)
{
    SmallDisk disk(64);
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString ini = disk.filePath(QStringLiteral("brizolan.ini"));
    writeFile(ini, kText.toUtf8());
    disk.fill();
    try {
        UlozitHistorii(ini, historyWith(QStringLiteral("/a.fdb")), kHigh);
        FAIL() << "saved on a full disk";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Na disku není dost místa")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(ini)) << e.message().toStdString();
    }
    EXPECT_EQ(readFile(ini), kText.toUtf8());
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("brizolan.ini"), QStringLiteral("filler")}));
}

#ifdef Q_OS_UNIX
// Run only as the child of ReadOnlyFolderStillSaves, as a user who may not create files there.
TEST(SettingsFileChild, DISABLED_SavesTheHistory)
{
    const QString ini = qEnvironmentVariable("VELURION_TEST_READONLY_INI");
    if (ini.isEmpty())
        GTEST_SKIP() << "runs only as the child of SettingsFile.ReadOnlyFolderStillSaves";
    ASSERT_NE(::access(QFile::encodeName(QFileInfo(ini).path()).constData(), W_OK), 0)
        << "the folder must refuse new files";
    UlozitHistorii(ini, historyWith(QStringLiteral("/nova.fdb")), kHigh);
}

// A writable settings file in a folder that allows no new file (the program folder under
// Program Files) is written in place.
TEST(SettingsFile, ReadOnlyFolderStillSaves)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("brizolan.ini"));
    writeFile(ini, kText.toUtf8());
    // Root may write anywhere: the child runs as "nobody", who owns the file but not the folder.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(ini).constData(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELURION_TEST_READONLY_INI"), ini);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([root] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SettingsFileChild.DISABLED_SavesTheHistory"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[       OK ] SettingsFileChild.DISABLED_SavesTheHistory"))
        << output.constData();
    const QByteArray saved = readFile(ini);
    EXPECT_TRUE(saved.contains("Hist1=/nova.fdb\r\n")) << saved.constData();
    EXPECT_TRUE(saved.startsWith("[Pripojeni]\r\nUzivatel=spravce\r\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("[Jine]\r\nklic=hodnota\r\n")) << saved.constData();
}
#endif
