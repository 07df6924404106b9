// Script files: encodings, byte order marks and line ends read, and written back byte for byte.
#include "workbench/ScriptFile.h"

#include "database/Error.h"
#include "support/SmallDisk.h"
#include "workbench/StatementHistory.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toHex(' ').toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using LineEnds = ScriptFile::LineEnds;

TEST(ScriptFile, ReadsAndWritesBackTheSameBytes)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
        bool mark;
        LineEnds lineEnds;
    } cases[] = {
        {"UTF-8 with a mark, CR LF", "\xEF\xBB\xBFselect 'žluť'\r\nfrom T;\r\n",
         QStringLiteral("select 'žluť'\r\nfrom T;\r\n"), true, LineEnds::CrLf},
        {"UTF-8, LF, no break at the end", "select 1\nfrom T;", QStringLiteral("select 1\nfrom T;"), false,
         LineEnds::Lf},
        {"UTF-8, CR", "select 1\rfrom T;\r", QStringLiteral("select 1\rfrom T;\r"), false, LineEnds::Cr},
        {"empty with a mark", "\xEF\xBB\xBF", QString(), true, ScriptFile::nativeLineEnds()},
    };
    for (const auto &c : cases) {
        ScriptFile::Format format;
        const QString text = ScriptFile::decode(c.bytes, &format);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_FALSE(format.windows1250) << c.name;
        EXPECT_EQ(format.byteOrderMark, c.mark) << c.name;
        EXPECT_EQ(format.lineEnds, c.lineEnds) << c.name;
        // The editor holds CR LF whatever the file had.
        QString edited = text;
        edited.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        edited.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        EXPECT_EQ(ScriptFile::encode(edited, format), c.bytes) << c.name;
    }
}

TEST(ScriptFile, Windows1250IsReadAndSavedAsUtf8)
{
    // "Příliš žluťoučký kůň" in Windows-1250, with LF.
    const QByteArray bytes("select 'P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2' from T;\n");
    ScriptFile::Format format;
    const QString text = ScriptFile::decode(bytes, &format);
    EXPECT_EQ(text, QStringLiteral("select 'Příliš žluťoučký kůň' from T;\n"));
    EXPECT_TRUE(format.windows1250);
    EXPECT_FALSE(format.byteOrderMark);
    EXPECT_EQ(format.lineEnds, LineEnds::Lf);
    EXPECT_EQ(ScriptFile::encode(text, format), text.toUtf8());
}

TEST(ScriptFile, MixedLineEndsTakeTheMostFrequent)
{
    ScriptFile::Format format;
    ScriptFile::decode("a\r\nb\nc\r\nd", &format);
    EXPECT_EQ(format.lineEnds, LineEnds::CrLf);
    EXPECT_EQ(ScriptFile::encode(QStringLiteral("a\r\nb\nc\rd"), format), QByteArray("a\r\nb\r\nc\r\nd"));
    ScriptFile::decode("a\nb\nc\r\n", &format);
    EXPECT_EQ(format.lineEnds, LineEnds::Lf);
}

TEST(ScriptFile, WriteReplacesTheFileOrLeavesItAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.sql"));
    ScriptFile::Format format;
    format.byteOrderMark = true;
    ScriptFile::write(path, QStringLiteral("select 1;\r\n"), format);
    ScriptFile::Format read;
    EXPECT_EQ(ScriptFile::read(path, &read), QStringLiteral("select 1;\r\n"));
    EXPECT_TRUE(read.byteOrderMark);

    const QString missing = dir.filePath(QStringLiteral("missing/b.sql"));
    try {
        ScriptFile::write(missing, QStringLiteral("select 1;"), format);
        ADD_FAILURE() << "no error";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Soubor \"%1\" nelze uložit: ").arg(QDir::toNativeSeparators(missing))))
            << e.message().toStdString();
    }
    EXPECT_THROW(ScriptFile::read(missing), FileError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.sql")})
        << "nothing half-written is left";
}

// A script and the statement history on a full disk: the error says so, the old file stays whole
// and no temporary is left.
TEST(ScriptFile, FullDiskKeepsTheOldFile)
{
    SmallDisk disk(64);
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QByteArray old = "select 1;\n";
    const struct
    {
        const char *name;
        std::function<void(const QString &)> save;
    } cases[] = {
        {"a.sql", [](const QString &path) { ScriptFile::write(path, QString(20000, QLatin1Char('x')), {}); }},
        {"velurion-prikazy.jsonl",
         [](const QString &path) {
             StatementHistory(path).append(QStringLiteral("/a.fdb"), QString(20000, QLatin1Char('x')),
                                           QDateTime::currentDateTime());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = disk.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
    }
    disk.fill();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = disk.filePath(QString::fromLatin1(c.name));
        try {
            c.save(path);
            ADD_FAILURE() << "saved on a full disk";
        } catch (const FileError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Na disku není dost místa"))) << e.what();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old);
    }
    // The history's lock file stays by design (empty, it is made on a full disk too); nothing else may.
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(StatementHistory::fileName() + QStringLiteral(".lock"));
    EXPECT_EQ(left.size(), 3) << "a temporary was left: " << left.join(QLatin1Char(' ')).toStdString();
}

} // namespace
