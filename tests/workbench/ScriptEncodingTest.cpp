// How the bytes of script files are surveyed and read.
#include "workbench/ScriptEncoding.h"

#include <gtest/gtest.h>

namespace {

// Each case is fed to a Surveyor twice, whole and then a byte at a time, so a character, line end
// or header cut between pieces must give the same survey. badLine counts from 1 and is 0 when
// every line is valid UTF-8. header is the set named by a SET NAMES ahead of any statement, and
// nulColumn is the NUL's column counted in characters.
TEST(ScriptEncoding, SurveyOfTheBytes)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool utf8;
        bool multiByte;
        qint64 badLine;
        const char *header;
        qint64 nulLine; // 0: none
        qint64 nulColumn;
    } cases[] = {
        {"ASCII", "select 1;\n", true, false, 0, "", 0, 0},
        {"UTF-8", "select 'žluť';\r\n", true, true, 0, "", 0, 0},
        {"Windows-1250", "select 1;\n-- \x9Elu\x9D\n", false, false, 2, "", 0, 0},
        {"mixed", "-- žluť\r\n\r\n-- caf\xE9\n", false, true, 3, "", 0, 0},
        {"cut short at the end", "-- \xC5", false, false, 1, "", 0, 0},
        {"overlong", "-- \xC0\xAF", false, false, 1, "", 0, 0},
        {"surrogate", "-- \xED\xA0\x80", false, false, 1, "", 0, 0},
        {"lines end at CR too", "a\rb\r\n\xFF", false, false, 3, "", 0, 0},
        {"header", "SET NAMES WIN1251;\nselect 1;", true, false, 0, "WIN1251", 0, 0},
        {"header after settings and comments", "/* a */ SET SQL DIALECT 3;\n-- b\nset names utf8;", true,
         false, 0, "UTF8", 0, 0},
        {"no header after a statement", "select 1;\nSET NAMES WIN1251;", true, false, 0, "", 0, 0},
        {"header after a byte order mark", "\xEF\xBB\xBFSET NAMES UTF8;", true, true, 0, "UTF8", 0, 0},
        {"a short file", "--", true, false, 0, "", 0, 0},
        {"NUL after UTF-8", QByteArray("x\n-- žž\0", 10), true, true, 0, "", 2, 6},
    };
    for (const auto &c : cases) {
        for (const bool byteByByte : {false, true}) {
            ScriptEncoding::Surveyor surveyor;
            if (byteByByte) {
                for (const char b : c.bytes)
                    surveyor.add(QByteArrayView(&b, 1));
            } else {
                surveyor.add(c.bytes);
            }
            const ScriptEncoding::Survey s = surveyor.finish();
            SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", a byte at a time" : ""));
            EXPECT_EQ(s.utf8, c.utf8);
            EXPECT_EQ(s.multiByte, c.multiByte);
            EXPECT_EQ(s.firstBadLine, c.badLine);
            EXPECT_EQ(s.header, QString::fromLatin1(c.header));
            EXPECT_EQ(s.nul, c.nulLine > 0);
            if (c.nulLine > 0) {
                EXPECT_EQ(s.nulUtf8.line, c.nulLine);
                EXPECT_EQ(s.nulUtf8.column, c.nulColumn);
                EXPECT_EQ(s.nulBytes.column, c.nulColumn + 2);
            }
            EXPECT_EQ(s.bytes, c.bytes.size());
        }
    }
}

TEST(ScriptEncoding, PiecesCutInsideACharacterDecodeWhole)
{
    const QString text = QStringLiteral("Žluťoučký 😀 Начало");
    // The UTF8 pass includes a four-byte emoji, whose bytes, fed one at a time, must be held back
    // until the character is whole; the WIN1251 pass uses only the Cyrillic word.
    for (const char *set : {"UTF8", "WIN1251"}) {
        const QByteArray bytes = ScriptEncoding::encode(
            set == QByteArray("UTF8") ? text : QStringLiteral("Начало"), QString::fromLatin1(set));
        ScriptEncoding::Decoder decoder{QString::fromLatin1(set)};
        QString decoded;
        for (const char b : bytes)
            decoded += decoder.decode(QByteArrayView(&b, 1));
        EXPECT_FALSE(decoder.hasError()) << set;
        EXPECT_EQ(decoded, set == QByteArray("UTF8") ? text : QStringLiteral("Начало")) << set;
    }
}

TEST(ScriptEncoding, UnreadableLinesAndRepairedText)
{
    EXPECT_EQ(ScriptEncoding::firstUnreadableLine("a\r\nb\rc\n\xFF\n", QStringLiteral("UTF8")), 4);
    EXPECT_EQ(ScriptEncoding::firstUnreadableLine("a\nb\n", QStringLiteral("WIN1251"), 10), 0);
    // Valid UTF-8 sequences are read as UTF-8 and the lone bytes between them as Windows-1250, as
    // the expected é and the final š show.
    EXPECT_EQ(ScriptEncoding::decodeUtf8WithWindows1250("caf\xE9 \xC5\xBElu\xC5\xA5 \x9A"),
              QStringLiteral("café žluť š"));
}

} // namespace
