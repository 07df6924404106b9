// Script files: encodings, byte order marks and line ends read, and written back byte for byte.
#include "workbench/ScriptFile.h"

#include "database/Error.h"
#include "support/QtPrinting.h"
#include "support/SmallDisk.h"
#include "workbench/StatementHistory.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// PrintTo sits in Qt's namespace so that gtest finds it by argument-dependent lookup. A QByteArray
// that fails a comparison is then shown as space-separated hex rather than raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toHex(' ').toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using LineEnds = ScriptFile::LineEnds;

// Each UTF-8 case is decoded and its detected format checked. The text is then turned into the
// editor's CR LF form and must encode back to the very bytes read.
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
        // decode drops the byte order mark from the text and records in format the mark, the set,
        // whether the set was guessed, and the line ends.
        const QString text = ScriptFile::decode(c.bytes, &format);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(format.charSet, QStringLiteral("UTF8")) << c.name;
        // Valid UTF-8 is not reported as a guess, unlike the Windows-1250 file of the next test.
        EXPECT_FALSE(format.guessed) << c.name;
        EXPECT_EQ(format.byteOrderMark, c.mark) << c.name;
        // A file with no line end, like the empty one, gets nativeLineEnds.
        EXPECT_EQ(format.lineEnds, c.lineEnds) << c.name;
        // The editor holds CR LF whatever the file had.
        QString edited = text;
        // CR LF must become LF before lone CRs do; otherwise each CR LF would turn into two LFs
        // and then into two breaks. With this order, a CR LF b becomes a LF b and then a CR LF b
        // again.
        edited.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        edited.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        // encode writes the file's own line ends and byte order mark from format, whatever line
        // ends the text holds.
        EXPECT_EQ(ScriptFile::encode(edited, format), c.bytes) << c.name;
    }
}

TEST(ScriptFile, Windows1250IsReadAndSavedAsWindows1250)
{
    // "Příliš žluťoučký kůň" in Windows-1250, with LF.
    const QByteArray bytes("select 'P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2' from T;\n");
    ScriptFile::Format format;
    // The bytes are not valid UTF-8 and no SET NAMES names a set, so the set is guessed.
    const QString text = ScriptFile::decode(bytes, &format);
    EXPECT_EQ(text, QStringLiteral("select 'Příliš žluťoučký kůň' from T;\n"));
    EXPECT_EQ(format.charSet, QStringLiteral("WIN1250"));
    EXPECT_TRUE(format.guessed);
    EXPECT_FALSE(format.byteOrderMark);
    EXPECT_EQ(format.lineEnds, LineEnds::Lf);
    // Saving gives back the file's own bytes, each of the 256 too.
    EXPECT_EQ(ScriptFile::encode(text, format), bytes);
    // Every byte value but NUL, CR and LF is decoded with the set given and encoded back with the
    // guessed format, and must come out unchanged. CR and LF are left out because encode sets line
    // ends from format.
    QByteArray all;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            all += char(b);
    }
    EXPECT_EQ(ScriptFile::encode(ScriptFile::decode(all, QStringLiteral("WIN1250")), format), all);
}

// An empty charSet marks a case that decode must refuse with an Error whose message contains text.
// Otherwise text is the expected decoding, and the text must encode back to the same bytes.
TEST(ScriptFile, SetNamesAtTheTopSaysHowToReadIt)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *charSet; // empty: refused
        QString text;        // the error's words when refused
    } cases[] = {
        {"WIN1251", "SET NAMES WIN1251;\nselect '\xCD\xE0\xF7\xE0\xEB\xEE' from T;\n", "WIN1251",
         QStringLiteral("SET NAMES WIN1251;\nselect 'Начало' from T;\n")},
        {"after settings of isql and comments",
         "/* x */ SET SQL DIALECT 3;\nSET TERM ^ ;\nset names win1251^\nselect '\xC0' from T^\n", "WIN1251",
         QStringLiteral(
             "/* x */ SET SQL DIALECT 3;\nSET TERM ^ ;\nset names win1251^\nselect 'А' from T^\n")},
        {"not after a statement", "select 1 from T;\nSET NAMES WIN1251;\nselect '\xC0' from T;\n", "WIN1250",
         QStringLiteral("select 1 from T;\nSET NAMES WIN1251;\nselect 'Ŕ' from T;\n")},
        {"UTF8 that is not", "SET NAMES UTF8;\nselect '\xC0' from T;\n", "",
         QStringLiteral("na řádku 2 jsou bajty")},
        {"a set the program cannot read", "SET NAMES KLINGON;\nselect 1 from T;\n", "",
         QStringLiteral("KLINGON")},
        {"a NUL", QByteArray("select 1\nfrom T\0;", 17), "",
         QStringLiteral("znak NUL na řádku 2, ve sloupci 7")},
    };
    for (const auto &c : cases) {
        ScriptFile::Format format;
        if (!*c.charSet) {
            try {
                ScriptFile::decode(c.bytes, &format);
                ADD_FAILURE() << c.name << ": read";
            } catch (const Error &e) {
                EXPECT_TRUE(e.message().contains(c.text)) << c.name << ": " << e.message().toStdString();
            }
            continue;
        }
        // A SET NAMES counts only ahead of every statement, though comments and isql settings such
        // as SET TERM may come before it. One after a statement is ignored and the set is guessed,
        // WIN1250 here.
        EXPECT_EQ(ScriptFile::decode(c.bytes, &format), c.text) << c.name;
        EXPECT_EQ(format.charSet, QString::fromLatin1(c.charSet)) << c.name;
        // The header stays in the text, so encoding with the same format yields the file's bytes.
        EXPECT_EQ(ScriptFile::encode(c.text, format), c.bytes) << c.name;
    }
}

TEST(ScriptFile, MixedBytesAreReadOnlyAsChosen)
{
    // UTF-8, and one byte of Windows-1250 in a comment on line 3.
    const QByteArray bytes = "select 'Žluťoučký' from T;\n\n-- caf\xE9\n";
    for (const QByteArray &file : {bytes, QByteArray("\xEF\xBB\xBF") + "select 1;\n-- caf\xE9\n"}) {
        try {
            ScriptFile::decode(file);
            ADD_FAILURE() << "read without asking";
        } catch (const ScriptFile::MixedBytes &e) {
            EXPECT_EQ(e.line(), file.startsWith("\xEF") ? 2 : 3);
        }
    }
    ScriptFile::Format format;
    // Choosing utf8WithWindows1250 reads the UTF-8 as UTF-8 and the lone byte as Windows-1250, and
    // format keeps UTF8 as the set.
    EXPECT_EQ(ScriptFile::decode(bytes, ScriptFile::utf8WithWindows1250(), &format),
              QStringLiteral("select 'Žluťoučký' from T;\n\n-- café\n"));
    EXPECT_EQ(format.charSet, QStringLiteral("UTF8"));
    // Read as WIN1250, every byte of the UTF-8 letters becomes a character of its own. Encoding
    // that text with the WIN1250 format, now held in format, restores the original bytes.
    EXPECT_EQ(ScriptFile::decode(bytes, QStringLiteral("WIN1250"), &format),
              QStringLiteral("select 'Ĺ˝luĹĄouÄŤkĂ˝' from T;\n\n-- café\n"));
    EXPECT_EQ(ScriptFile::encode(QStringLiteral("select 'Ĺ˝luĹĄouÄŤkĂ˝' from T;\n\n-- café\n"), format),
              bytes);
}

TEST(ScriptFile, ACharacterTheSetCannotHoldIsNamed)
{
    ScriptFile::Format format;
    format.charSet = QStringLiteral("WIN1250");
    format.lineEnds = LineEnds::CrLf;
    try {
        ScriptFile::encode(QStringLiteral("select 1;\r\nselect 'Начало';"), format);
        ADD_FAILURE() << "written";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Znak „Н“ na řádku 2 nelze zapsat v kódování Windows-1250, ve "
                                              "kterém byl soubor přečten."));
    }
    format.charSet = QStringLiteral("WIN1251");
    try {
        ScriptFile::encode(QStringLiteral("-- 😀\nselect 'ř';"), format);
        ADD_FAILURE() << "written";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Znak „😀“ na řádku 1 ")))
            << e.message().toStdString();
    }
}

TEST(ScriptFile, MixedLineEndsTakeTheMostFrequent)
{
    ScriptFile::Format format;
    // Two CR LF against one LF: the most frequent, CR LF, wins.
    ScriptFile::decode("a\r\nb\nc\r\nd", &format);
    EXPECT_EQ(format.lineEnds, LineEnds::CrLf);
    // Every line end of the text, LF and lone CR alike, is written as the chosen CR LF.
    EXPECT_EQ(ScriptFile::encode(QStringLiteral("a\r\nb\nc\rd"), format), QByteArray("a\r\nb\r\nc\r\nd"));
    // Two LF against one CR LF gives LF.
    ScriptFile::decode("a\nb\nc\r\n", &format);
    EXPECT_EQ(format.lineEnds, LineEnds::Lf);
}

TEST(ScriptFile, WriteReplacesTheFileOrLeavesItAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.sql"));
    ScriptFile::Format format;
    format.byteOrderMark = true;
    // The mark written here is found again on reading and kept out of the text.
    ScriptFile::write(path, QStringLiteral("select 1;\r\n"), format);
    ScriptFile::Format read;
    EXPECT_EQ(ScriptFile::read(path, &read), QStringLiteral("select 1;\r\n"));
    EXPECT_TRUE(read.byteOrderMark);

    // The directory in this path does not exist, so the write fails before anything is replaced.
    const QString missing = dir.filePath(QStringLiteral("missing/b.sql"));
    try {
        ScriptFile::write(missing, QStringLiteral("select 1;"), format);
        ADD_FAILURE() << "no error";
    } catch (const FileError &e) {
        // The message starts with the path in the platform's separators.
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Soubor \"%1\" nelze uložit: ").arg(QDir::toNativeSeparators(missing))))
            << e.message().toStdString();
    }
    EXPECT_THROW(ScriptFile::read(missing), FileError);
    // Only a.sql remains: the failed write left no temporary file behind.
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
        // Each case saves through one of the two writers: ScriptFile::write with a default format,
        // or the statement history's append.
        std::function<void(const QString &)> save;
    } cases[] = {
        {"a.sql", [](const QString &path) { ScriptFile::write(path, QString(20000, QLatin1Char('x')), {}); }},
        {"velurion-prikazy.jsonl",
         [](const QString &path) {
             // On a full disk append throws FileError, unlike a refused statement, for which it
             // returns false.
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
    // Both files got their old content while there was room; filling the disk now makes each save
    // below meet a full disk.
    disk.fill();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = disk.filePath(QString::fromLatin1(c.name));
        try {
            c.save(path);
            ADD_FAILURE() << "saved on a full disk";
        } catch (const FileError &e) {
            // The message must name both the lack of space and the file's path in native
            // separators.
            EXPECT_TRUE(e.message().contains(QStringLiteral("Na disku není dost místa"))) << e.what();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old);
    }
    // The history's lock file stays by design (empty, it is made on a full disk too); nothing else may.
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed too, so a hidden temporary would be counted; only the history's lock
    // file is taken off before counting.
    left.removeAll(StatementHistory::fileName() + QStringLiteral(".lock"));
    EXPECT_EQ(left.size(), 3) << "a temporary was left: " << left.join(QLatin1Char(' ')).toStdString();
}

} // namespace
