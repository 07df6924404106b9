/*
 * Tests two workbench helpers. OdstranitKomentare removes SQL line and block comments from a
 * string in place, keeps string literals and quoted names, and trims the result. VzorySQL returns
 * numbered SQL templates and their labels, and puts a chosen table name where the template says
 * tabulka1.
 */
#include "workbench/Komentare.h"
#include "workbench/VzorySQL.h"

#include <gtest/gtest.h>

TEST(OdstranitKomentare, Cases)
{
    struct Case
    {
        // The input is read as UTF-8 into a QString, because the helper works on QString.
        const char *input;
        const char *expected;
    } cases[] = {
        {"select 1 from T -- vse", "select 1 from T"},
        {"select 1\r\n-- jen komentar\r\nfrom T", "select 1\r\n\r\nfrom T"},
        {"select '--x' from T", "select '--x' from T"},
        {"select 'it''s -- fine' from T -- cut", "select 'it''s -- fine' from T"},
        {"select \"a--b\" from T", "select \"a--b\" from T"},
        {"insert into T values (1) /* pozn */", "insert into T values (1)"},
        {"select '/* data */' from T", "select '/* data */' from T"},
        {"/* a /* b */ c */ select 1", "c */ select 1"},
        {"select 1 /* neuzavreny", "select 1 /* neuzavreny"},
        // A block comment leaves a blank, so the tokens beside it stay apart.
        {"select '*/' /* x */ from T", "select '*/'   from T"},
        {"SELECT 1/* one */E1 FROM RDB$DATABASE", "SELECT 1 E1 FROM RDB$DATABASE"},
        {"-- jen komentar", ""},
        {"  \r\n select 1 \r\n ", "select 1"},
        {"select 'a\r\n-- b' from T", "select 'a\r\n-- b' from T"},
        {"select 1\nfrom T", "select 1\nfrom T"},
        // Quotes and dashes inside a block comment are only its text.
        {"/* don't */ select 1 -- konec", "select 1"},
        {"select 1 /* it's\r\n more */ from T -- konec\r\nwhere 1 = 1", "select 1   from T \r\nwhere 1 = 1"},
        {"/* a -- b */ select 1", "select 1"},
        {"select '/* x' from T -- konec", "select '/* x' from T"},
        // Every literal form the engine knows is data.
        {"SELECT q'{it's -- not a comment}' AS A FROM RDB$DATABASE",
         "SELECT q'{it's -- not a comment}' AS A FROM RDB$DATABASE"},
        {"select Q'#it's /* no */#' from T /* yes */", "select Q'#it's /* no */#' from T"},
        {"select q' -- ' from T -- yes", "select q' -- ' from T"},
        {"select _UTF8'--', x'2D2D' -- yes", "select _UTF8'--', x'2D2D'"},
        {"select \"a/*\" from T /* c */", "select \"a/*\" from T"},
        // The engine ends a line comment at a line feed only.
        {"select 1 -- a\rfrom T", "select 1"},
    };
    for (const Case &c : cases) {
        QString s = QString::fromUtf8(c.input);
        // The call changes s itself and returns nothing.
        OdstranitKomentare(s);
        // Both sides are compared as std::string, so a failure prints readable text, and the input
        // names the failing case.
        EXPECT_EQ(s.toStdString(), std::string(c.expected)) << c.input;
    }
}

TEST(VzorySQL, SubstitutionOfTheChosenTable)
{
    EXPECT_EQ(VzorySQL::popisek(0), QStringLiteral("SELECT"));
    EXPECT_EQ(VzorySQL::popisek(19), QStringLiteral("VACUUM"));
    EXPECT_EQ(VzorySQL::TextVzoru(0, {}, QStringLiteral("KNIHY")), QStringLiteral("SELECT * FROM KNIHY"));
    // The table name " KNIHY\t" is trimmed before it goes into the template.
    EXPECT_EQ(VzorySQL::TextVzoru(17, {}, QStringLiteral(" KNIHY\t")),
              QStringLiteral("ALTER TABLE KNIHY \r\nRENAME TO new_KNIHY;"));
    // An empty table name leaves the placeholder tabulka1 as it is.
    EXPECT_EQ(VzorySQL::TextVzoru(0, {}, QString()), QStringLiteral("SELECT * FROM tabulka1"));
    // Template 12 does not depend on the table name.
    EXPECT_EQ(VzorySQL::TextVzoru(12, {}, QStringLiteral("KNIHY")), VzorySQL::text(12));
    // With index 99, the given text "vlastni tabulka1" is used, and its tabulka1 becomes X.
    EXPECT_EQ(VzorySQL::TextVzoru(99, QStringLiteral("vlastni tabulka1"), QStringLiteral("X")),
              QStringLiteral("vlastni X"));
    // kPocet is the number of templates, and no template text may end with a line feed.
    for (int tag = 0; tag < VzorySQL::kPocet; ++tag)
        EXPECT_FALSE(VzorySQL::text(tag).endsWith(QLatin1Char('\n'))) << tag;
}
