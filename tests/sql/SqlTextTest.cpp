/*
 * Checks SqlText's search for the first NUL character, where the engine would stop reading a
 * statement, and the 1-based line and column it reports, also when the text arrives in pieces and
 * the position carries over from one piece to the next.
 */
#include "sql/SqlText.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlText, FindsWhereTheEngineWouldEndTheTextEarly)
{
    const struct
    {
        QString text;
        qint64 line; // 0: nothing found
        qint64 column;
    } cases[] = {
        {QStringLiteral("DELETE FROM P WHERE I = 1"), 0, 0},
        {QString::fromUtf8("DELETE FROM P\0 WHERE I = 1", 26), 1, 14},
        {QString::fromUtf8("select 1\r\nfrom ž\0", 18), 2, 7},
        {QString::fromUtf8("a\rb\nc\r\n\0", 8), 4, 1},
        {QString::fromUtf8("'\0'", 3), 1, 2},
        {QString::fromUtf8("-- \0", 4), 1, 4},
        {QStringLiteral("\U0001F600") + QChar(u'\0'), 1, 2},
    };
    for (const auto &c : cases) {
        const std::optional<SqlText::Position> p = SqlText::findEarlyEnd(c.text);
        if (c.line == 0) {
            EXPECT_FALSE(p) << c.text.toStdString();
            continue;
        }
        // ASSERT ends the test here, so p is never dereferenced when nothing was found.
        ASSERT_TRUE(p) << c.text.toStdString();
        EXPECT_EQ(p->line, c.line) << c.text.toStdString();
        EXPECT_EQ(p->column, c.column) << c.text.toStdString();
    }
}

TEST(SqlText, PositionsGoOnAcrossPieces)
{
    // A CR at the end of one piece and an LF at the start of the next are one line break.
    SqlText::Position p = SqlText::advance({}, QStringLiteral("ab\r"));
    p = SqlText::advance(p, QStringLiteral("\ncd"));
    EXPECT_EQ(p.line, 2);
    EXPECT_EQ(p.column, 3);
    // The search starts at p, where 'x' is column 3, so the NUL lands in column 4.
    const std::optional<SqlText::Position> nul = SqlText::findEarlyEnd(QString::fromUtf8("x\0", 2), p);
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->line, 2);
    EXPECT_EQ(nul->column, 4);
    const QString message = SqlText::earlyEndMessage(*nul, QStringLiteral("/tmp/a.sql"));
    EXPECT_TRUE(message.contains(QStringLiteral("a.sql"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("řádku 2, ve sloupci 4"))) << message.toStdString();
}

} // namespace
