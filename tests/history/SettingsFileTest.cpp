// The settings file under faults: other encodings, bytes that are no text, a full disk and a
// read-only program folder. Nothing the user had in the file is ever lost.
#include "database/Error.h"
#include "history/Historie.h"
#include "support/BoundByPermissions.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr int kHigh = kPosledniIndexHistorie;

using TestSupport::readFile;
using TestSupport::writeFile;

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
namespace {
// Whether a new file can be made in the folder, tried for real: root's access() judges by its
// permitted capabilities, not by the ones this thread has left.
bool folderTakesNewFiles(const QString &folder)
{
    QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.remove();
    return true;
}

// A settings file in a folder that allows no new file (the program folder under Program Files);
// the file itself writable. Runs fn bound by permissions, even as root (see
// runBoundByPermissions), and puts the folder back; returns why it could not, for the test to
// skip with.
QString inReadOnlyFolder(const QString &folder, const std::function<void()> &fn)
{
    if (::chmod(QFile::encodeName(folder).constData(), 0555) != 0)
        return QStringLiteral("cannot make %1 read-only").arg(folder);
    QString reason;
    try {
        reason = TestSupport::runBoundByPermissions([&] {
            if (folderTakesNewFiles(folder)) {
                reason =
                    QStringLiteral("the folder still takes new files (a file system without permissions?)");
                return;
            }
            fn();
        });
    } catch (...) {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        throw;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    return reason;
}
} // namespace

// A writable settings file in a folder that allows no new file is written in place, wherever the
// test runs (root in a mode-700 home folder, an ordinary user).
TEST(SettingsFile, ReadOnlyFolderStillSaves)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("brizolan.ini"));
    writeFile(ini, kText.toUtf8());
    const QString reason = inReadOnlyFolder(
        dir.path(), [&] { UlozitHistorii(ini, historyWith(QStringLiteral("/nova.fdb")), kHigh); });
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    const QByteArray saved = readFile(ini);
    EXPECT_TRUE(saved.contains("Hist1=/nova.fdb\r\n")) << saved.constData();
    EXPECT_TRUE(saved.startsWith("[Pripojeni]\r\nUzivatel=spravce\r\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("[Jine]\r\nklic=hodnota\r\n")) << saved.constData();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("brizolan.ini")});
}

// In a read-only folder on a full disk, a rewrite in place takes its room before it touches a
// byte: a longer text is refused with the old file whole (once it was cut to 4,096 bytes), a text
// that fits where the old one was is written.
TEST(SettingsFile, ReadOnlyFolderOnAFullDiskKeepsTheWholeFile)
{
    QString longHistory = kText;
    for (int i = 0; i < 60; ++i)
        longHistory +=
            QStringLiteral("klic%1=/data/archiv/ucetnictvi-%1/databaze-s-dlouhym-nazvem.fdb\r\n").arg(i);
    const struct
    {
        const char *name;
        QString entry; // the new first history entry
        bool fits;
    } cases[] = {
        {"a longer file", QStringLiteral("/") + QString(12000, QLatin1Char('x')) + QStringLiteral(".fdb"),
         false},
        {"a shorter file", QStringLiteral("/a.fdb"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(64);
        if (!disk.available())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString ini = disk.filePath(QStringLiteral("brizolan.ini"));
        QString hist = longHistory + QStringLiteral("[Historie]\r\n");
        for (int i = 1; i <= kHigh + 1; ++i)
            hist +=
                QStringLiteral("Hist%1=/stara/cesta/k/databazi/s/dlouhym/nazvem/soubor-%1.fdb\r\n").arg(i);
        writeFile(ini, hist.toUtf8());
        disk.fill();
        QString message;
        const QString reason = inReadOnlyFolder(disk.path(), [&] {
            try {
                UlozitHistorii(ini, historyWith(c.entry), kHigh);
            } catch (const FileError &e) {
                message = e.message();
            }
        });
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        const QByteArray saved = readFile(ini);
        if (c.fits) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_TRUE(saved.contains("Hist1=/a.fdb\r\n")) << saved.constData();
            EXPECT_TRUE(saved.contains("klic59=")) << saved.constData();
        } else {
            EXPECT_TRUE(message.contains(QStringLiteral("Na disku není dost místa")))
                << message.toStdString();
            EXPECT_EQ(saved, hist.toUtf8());
        }
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("brizolan.ini"), QStringLiteral("filler")}));
    }
}
#endif
