/*
 * Checks that `ScriptSplitter` cuts a script into statements and classifies each one, and that
 * `ScriptScanner` fed the same script a piece at a time gives the same result.
 * `ScriptSplitter::split` takes whole text at once. The scanner takes text through `append`, ends
 * input with `finish`, and hands back each completed statement from `next`. The tests drive both
 * from tables of cases and compare kind, text, starting line and whether a terminator closed the
 * statement. Further tests cover offsets from a selection origin, the terminator in force at a
 * position, the scanner's size limit and the statement under a caret.
 */
#include "workbench/ScriptScanner.h"
#include "workbench/ScriptSplitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = ScriptStatement::Kind;

// One statement a case expects to get back. `terminated` defaults to true, so only cases with an
// open statement at the end of the script must spell it out.
struct Expected
{
    Kind kind;
    const char *text;
    int line;
    bool terminated = true;
};

// A named script with its expected statements in order. The name is streamed into each failure
// message to show which row broke.
struct SplitCase
{
    const char *name;
    const char *script;
    std::vector<Expected> statements;
};

std::string describe(const QList<ScriptStatement> &statements)
{
    std::string out;
    for (const ScriptStatement &s : statements)
        out += "[" + std::to_string(int(s.kind)) + " line " + std::to_string(s.line) + "] " +
               s.text.toStdString() + (s.terminated ? "" : " (unterminated)") + "\n";
    return out;
}

// Each case is checked twice. First, the streamed scanner result must match `split`. Second,
// `split` must match the table.
TEST(ScriptSplitter, SplitsAsIsqlDoes)
{
    const SplitCase cases[] = {
        {"two statements on one line",
         "select 1 from t; select 2 from t;",
         {{Kind::Sql, "select 1 from t", 1}, {Kind::Sql, "select 2 from t", 1}}},
        {"terminator in a literal",
         "insert into t values ('a;b');",
         {{Kind::Sql, "insert into t values ('a;b')", 1}}},
        {"doubled quote in a literal",
         "select 'it''s;' from t; select 2 from t;",
         {{Kind::Sql, "select 'it''s;' from t", 1}, {Kind::Sql, "select 2 from t", 1}}},
        {"terminator in a quoted name", "select \"a;b\" from t;", {{Kind::Sql, "select \"a;b\" from t", 1}}},
        {"alternative literals",
         "select q'{a;b}', Q'(it's;)', q'!x;!' from t; select 2 from t;",
         {{Kind::Sql, "select q'{a;b}', Q'(it's;)', q'!x;!' from t", 1}, {Kind::Sql, "select 2 from t", 1}}},
        {"alternative literal with a blank as delimiter",
         "select q' a;b ' from t; select 2 from t;",
         {{Kind::Sql, "select q' a;b ' from t", 1}, {Kind::Sql, "select 2 from t", 1}}},
        {"hexadecimal literal and introducer",
         "select x'3B', _UTF8';' from t; select 2 from t;",
         {{Kind::Sql, "select x'3B', _UTF8';' from t", 1}, {Kind::Sql, "select 2 from t", 1}}},
        {"an alternative literal never closed is a name Q and a plain literal",
         "select q'{a;' from t; select 2 from t;",
         {{Kind::Sql, "select q'{a;' from t", 1}, {Kind::Sql, "select 2 from t", 1}}},
        {"a line comment ends at a line feed only",
         "select 1 from t -- x\rselect 2;\nselect 3 from t;",
         {{Kind::Sql, "select 1 from t -- x\rselect 2;\nselect 3 from t", 1}}},
        {"terminator in a line comment",
         "select 1 -- one; two\nfrom t;",
         {{Kind::Sql, "select 1 -- one; two\nfrom t", 1}}},
        {"line comment right after a value", "select 1--x;\n;", {{Kind::Sql, "select 1--x;", 1}}},
        {"terminator in a block comment",
         "select /* ; */ 1 from t;",
         {{Kind::Sql, "select /* ; */ 1 from t", 1}}},
        {"quote in comments is no literal",
         "select 1 -- it's\nfrom t /* don't */; select 2 from t;",
         {{Kind::Sql, "select 1 -- it's\nfrom t /* don't */", 1}, {Kind::Sql, "select 2 from t", 2}}},
        {"block comments do not nest",
         "select 1 /* a /* b */ from t; */ select 2 from t;",
         {{Kind::Sql, "select 1 /* a /* b */ from t", 1}, {Kind::Sql, "*/ select 2 from t", 1}}},
        {"leading comments and blanks are cut, trailing ones kept",
         "-- header; still comment\n/* block\n ; */\n   select 1 /* x */ from t -- end\n;\n\nselect 2\nfrom "
         "t ;",
         {{Kind::Sql, "select 1 /* x */ from t -- end", 4}, {Kind::Sql, "select 2\nfrom t", 7}}},
        {"empty statements are dropped",
         ";;select 1 from t;; /* nothing */ ;\n-- still nothing\n;",
         {{Kind::Sql, "select 1 from t", 1}}},
        {"missing final terminator",
         "select 1 from t;\nselect 2 from t  \n\n",
         {{Kind::Sql, "select 1 from t", 1}, {Kind::Sql, "select 2 from t", 2, false}}},
        {"only a comment after the last terminator",
         "select 1 from t; -- done",
         {{Kind::Sql, "select 1 from t", 1}}},
        {"unclosed literal runs to the end",
         "select 'abc; from t; select 2",
         {{Kind::Sql, "select 'abc; from t; select 2", 1, false}}},
        {"unclosed comment runs to the end",
         "select 1 from t; /* end ;",
         {{Kind::Sql, "select 1 from t", 1}}},
        {"lines counted for LF, CR LF and CR",
         "select 1 from t;\r\n\r\nselect 2 from t;\rselect 3 from t;\n\tselect 4 from t;",
         {{Kind::Sql, "select 1 from t", 1},
          {Kind::Sql, "select 2 from t", 3},
          {Kind::Sql, "select 3 from t", 4},
          {Kind::Sql, "select 4 from t", 5}}},
        {"SET TERM round trip around a procedure",
         "SET TERM ^ ;\n"
         "CREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO T VALUES ('x;y'); -- a;\nEND^\n"
         "SET TERM ; ^\n"
         "SELECT 1 FROM T;",
         {{Kind::SetTerm, "SET TERM ^", 1},
          {Kind::Ddl, "CREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO T VALUES ('x;y'); -- a;\nEND", 2},
          {Kind::SetTerm, "SET TERM ;", 6},
          {Kind::Sql, "SELECT 1 FROM T", 7}}},
        {"execute block with a terminator of two signs",
         "set term !! ;\nEXECUTE BLOCK AS BEGIN IF (1 = 1) THEN EXIT; END!!\nset term ;!!\nselect 1 from t;",
         {{Kind::SetTerm, "set term !!", 1},
          {Kind::Sql, "EXECUTE BLOCK AS BEGIN IF (1 = 1) THEN EXIT; END", 2},
          {Kind::SetTerm, "set term ;", 3},
          {Kind::Sql, "select 1 from t", 4}}},
        {"a word as terminator, letter case counts",
         "SET TERM GO ;\nselect 1 from t go\nselect 2 from t GO\nSET TERM ; GO\n",
         {{Kind::SetTerm, "SET TERM GO", 1},
          {Kind::Sql, "select 1 from t go\nselect 2 from t", 2},
          {Kind::SetTerm, "SET TERM ;", 4}}},
        {"new terminator in a line comment",
         "SET TERM ^;\nselect 1 from t -- x^\n^",
         {{Kind::SetTerm, "SET TERM ^", 1}, {Kind::Sql, "select 1 from t -- x^", 2}}},
        {"plain semicolon ends nothing after SET TERM",
         "SET TERM ^ ;\nselect 1 from t; select 2 from t",
         {{Kind::SetTerm, "SET TERM ^", 1}, {Kind::Sql, "select 1 from t; select 2 from t", 2, false}}},
        {"SET TERM with a comment after the terminator",
         "set term ^ -- switch\n;\nselect 1 from t^",
         {{Kind::SetTerm, "set term ^ -- switch", 1}, {Kind::Sql, "select 1 from t", 3}}},
        {"nothing but blanks and comments", " \n-- a\n/* b */\n", {}},
    };
    for (const SplitCase &c : cases) {
        const QList<ScriptStatement> got = ScriptSplitter::split(QString::fromUtf8(c.script));
        // Read a character at a time, the script gives the same statements.
        ScriptScanner scanner;
        QList<ScriptStatement> streamed;
        const QString script = QString::fromUtf8(c.script);
        // Runs one step past the last character. That extra step calls `finish` instead of
        // `append`, so a statement with no terminator can only appear after the end of input is
        // declared.
        for (qsizetype i = 0; i <= script.size(); ++i) {
            if (i < script.size())
                scanner.append(QStringView(script).sliced(i, 1));
            else
                scanner.finish();
            // Drains every statement that is ready after each step. A statement can complete on
            // any character, not just at the end.
            while (std::optional<ScriptStatement> s = scanner.next())
                streamed.append(*s);
        }
        // `describe` leaves out the offsets, so `start` and `terminatorEnd` are compared
        // separately below. `qMin` keeps the loop inside the shorter list when the counts differ;
        // the line above already reports that mismatch.
        EXPECT_EQ(describe(streamed), describe(got)) << c.name;
        for (qsizetype k = 0; k < qMin(streamed.size(), got.size()); ++k) {
            EXPECT_EQ(streamed[k].start, got[k].start) << c.name;
            EXPECT_EQ(streamed[k].terminatorEnd, got[k].terminatorEnd) << c.name;
        }
        // Counts must match before any element is looked at. The loop then stops at the first
        // statement whose kind, text, line or terminated flag differs. Fields such as `argument`
        // and the offsets are not checked against the table here.
        bool same = got.size() == int(c.statements.size());
        for (int k = 0; same && k < got.size(); ++k) {
            const Expected &e = c.statements[size_t(k)];
            same = got[k].kind == e.kind && got[k].text == QString::fromUtf8(e.text) &&
                   got[k].line == e.line && got[k].terminated == e.terminated;
        }
        // Rebuilds the expectations as statements only so that they print in the same format as
        // the result.
        QList<ScriptStatement> want;
        for (const Expected &e : c.statements) {
            ScriptStatement s;
            s.kind = e.kind;
            s.text = QString::fromUtf8(e.text);
            s.line = e.line;
            s.terminated = e.terminated;
            want.append(s);
        }
        EXPECT_TRUE(same) << c.name << "\nexpected:\n" << describe(want) << "got:\n" << describe(got);
    }
}

// The argument of SET TERM is the next word after the keyword, and any words after it are dropped:
// "SET TERM ^ extra ;" gives "^". A comment marker, a word mixing signs with letters, or a quoted
// value is refused. A misspelt keyword is not a client command at all and stays plain SQL.
TEST(ScriptSplitter, SetTermTakesTheNextWordAndRefusesWhatIsqlRefuses)
{
    const struct
    {
        const char *script;
        Kind kind;
        const char *argument;
    } cases[] = {
        {"SET TERM ^ ;", Kind::SetTerm, "^"},       {"set terminator ^^ ;", Kind::SetTerm, "^^"},
        {"SET TERM ^ extra ;", Kind::SetTerm, "^"}, {"SET TERM ;", Kind::SetTerm, ";"},
        {"SET TERM -- ;", Kind::Refused, ""},       {"SET TERM a*b ;", Kind::Refused, ""},
        {"SET TERM '^' ;", Kind::Refused, ""},      {"SET TER ^ ;", Kind::Sql, ""},
    };
    for (const auto &c : cases) {
        const QList<ScriptStatement> got = ScriptSplitter::split(QString::fromUtf8(c.script));
        // ASSERT ends the test on a count mismatch, since the checks below read `got[0]`.
        ASSERT_EQ(got.size(), 1) << c.script;
        EXPECT_EQ(got[0].kind, c.kind) << c.script;
        // The argument is only checked for SetTerm rows. Refused rows must instead carry a
        // non-empty note.
        if (c.kind == Kind::SetTerm) {
            EXPECT_EQ(got[0].argument, QString::fromUtf8(c.argument)) << c.script;
        }
        if (c.kind == Kind::Refused) {
            EXPECT_FALSE(got[0].note.isEmpty()) << c.script;
        }
    }
}

// Each text gets a ';' appended, so every row is one terminated statement. Rows show, for example,
// that ROLLBACK with TO SAVEPOINT stays SQL, that SET SQL DIALECT 3 is ignored while dialect 1 is
// refused, and that an INPUT path may be quoted with doubled quotes inside.
TEST(ScriptSplitter, ClientCommandsAreRecognised)
{
    const struct
    {
        const char *text;
        Kind kind;
        const char *argument;
    } cases[] = {
        {"COMMIT", Kind::Commit, ""},
        {"commit work", Kind::Commit, ""},
        {"/* done */ COMMIT RETAIN", Kind::Commit, ""},
        {"rollback", Kind::Rollback, ""},
        {"ROLLBACK WORK", Kind::Rollback, ""},
        {"ROLLBACK RETAIN", Kind::Rollback, ""},
        {"ROLLBACK TO SAVEPOINT S1", Kind::Sql, ""},
        {"rollback work to s1", Kind::Sql, ""},
        {"SAVEPOINT S1", Kind::Sql, ""},
        {"SET AUTODDL OFF", Kind::AutoDdl, "OFF"},
        {"set auto on", Kind::AutoDdl, "ON"},
        {"SET AUTODDL", Kind::AutoDdl, ""},
        {"SET AUTODDL MAYBE", Kind::Refused, ""},
        {"SET NAMES WIN1250", Kind::SetNames, "WIN1250"},
        {"set names utf8", Kind::SetNames, "UTF8"},
        {"SET NAMES", Kind::Refused, ""},
        {"SET SQL DIALECT 3", Kind::Ignored, ""},
        {"SET SQL DIALECT 1", Kind::Refused, ""},
        {"SET SQL", Kind::Refused, ""},
        {"SET LIST ON", Kind::Ignored, ""},
        {"set stat", Kind::Ignored, ""},
        {"SET BLOB ALL", Kind::Ignored, ""},
        {"SET WNG OFF", Kind::Ignored, ""},
        {"SET BAIL ON", Kind::Ignored, ""},
        {"SET", Kind::Ignored, ""},
        {"SET PLANONLY", Kind::Refused, ""},
        {"SET PLANONLY ON", Kind::Refused, ""},
        {"SET PLANONLY OFF", Kind::Ignored, ""},
        {"SET BULK_INSERT INSERT INTO T VALUES (?)", Kind::Refused, ""},
        {"SET GENERATOR G TO 5", Kind::Ddl, ""},
        {"SET STATISTICS INDEX I", Kind::Ddl, ""},
        {"SET TRANSACTION", Kind::SetTransaction, ""},
        {"set transaction read only read committed no wait", Kind::SetTransaction, ""},
        {"SET KEEP_TRAN_PARAMS ON", Kind::KeepTranParams, "ON"},
        {"set keep_tran off", Kind::KeepTranParams, "OFF"},
        {"SET KEEP_TRAN_PARAMS", Kind::KeepTranParams, ""},
        {"SET KEEP_TRAN_PARAMS SOMETIMES", Kind::Refused, ""},
        {"SET TIME ZONE 'UTC'", Kind::Sql, ""},
        {"SET DECFLOAT ROUND CEILING", Kind::Sql, ""},
        {"CREATE DATABASE 'x.fdb'", Kind::Refused, ""},
        {"create schema 'x.fdb'", Kind::Refused, ""},
        {"CONNECT 'x.fdb' USER 'SYSDBA'", Kind::Refused, ""},
        {"DROP DATABASE", Kind::Refused, ""},
        {"INPUT other.sql", Kind::Input, "other.sql"},
        {"in sub/other.sql", Kind::Input, "sub/other.sql"},
        {"INPUT 'a b.sql' -- why", Kind::Input, "a b.sql"},
        {"INPUT 'it''s.sql'", Kind::Input, "it's.sql"},
        {"input \"x\"\"y.sql\"", Kind::Input, "x\"y.sql"},
        {"INPUT", Kind::Refused, ""},
        {"SHELL ls", Kind::Refused, ""},
        {"EDIT", Kind::Refused, ""},
        {"SHOW TABLES", Kind::Ignored, ""},
        {"HELP", Kind::Ignored, ""},
        {"OUTPUT out.txt", Kind::Ignored, ""},
        {"EXIT", Kind::Exit, ""},
        {"quit", Kind::Quit, ""},
        {"CREATE TABLE T (A INTEGER)", Kind::Ddl, ""},
        {"create or alter procedure P as begin end", Kind::Ddl, ""},
        {"RECREATE VIEW V AS SELECT 1 X FROM RDB$DATABASE", Kind::Ddl, ""},
        {"ALTER TABLE T ADD B INTEGER", Kind::Ddl, ""},
        {"DROP TABLE T", Kind::Ddl, ""},
        {"GRANT SELECT ON T TO PUBLIC", Kind::Ddl, ""},
        {"REVOKE SELECT ON T FROM PUBLIC", Kind::Ddl, ""},
        {"COMMENT ON TABLE T IS 'x'", Kind::Ddl, ""},
        {"DECLARE EXTERNAL FUNCTION F RETURNS INTEGER ENTRY_POINT 'f' MODULE_NAME 'm'", Kind::Ddl, ""},
        {"ALTER SESSION RESET", Kind::Sql, ""},
        {"INSERT INTO T VALUES (1)", Kind::Sql, ""},
        {"EXECUTE PROCEDURE P", Kind::Sql, ""},
        {"with x as (select 1 a from rdb$database) select a from x", Kind::Sql, ""},
        {"SELECT 1 FROM RDB$DATABASE", Kind::Sql, ""},
    };
    for (const auto &c : cases) {
        const QList<ScriptStatement> got =
            ScriptSplitter::split(QString::fromUtf8(c.text) + QLatin1Char(';'));
        ASSERT_EQ(got.size(), 1) << c.text;
        EXPECT_EQ(int(got[0].kind), int(c.kind)) << c.text;
        // The argument is compared for every row, so a kind that should carry no argument must
        // return an empty one.
        EXPECT_EQ(got[0].argument, QString::fromUtf8(c.argument)) << c.text;
        // A note must be present exactly for Ignored and Refused statements and absent for every
        // other kind.
        const bool explained = got[0].kind == Kind::Ignored || got[0].kind == Kind::Refused;
        EXPECT_EQ(!got[0].note.isEmpty(), explained) << c.text;
    }
}

// The origin passed to `split` seems to give the first line number, the offset of the text within
// a larger document, and the terminator in force at the start.
TEST(ScriptSplitter, OffsetsAndTheOriginOfASelection)
{
    const QString text = QStringLiteral("  select 1 from t ;\nselect 2");
    const QList<ScriptStatement> got = ScriptSplitter::split(text, {10, 100, QStringLiteral(";")});
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].start, 102);
    EXPECT_EQ(got[0].end, 117);
    EXPECT_EQ(got[0].terminatorEnd, 119);
    EXPECT_EQ(got[0].line, 10);
    EXPECT_EQ(got[1].start, 120);
    EXPECT_EQ(got[1].end, 128);
    EXPECT_EQ(got[1].terminatorEnd, 128);
    EXPECT_EQ(got[1].line, 11);
    EXPECT_FALSE(got[1].terminated);
    // Subtracting the origin offset maps each statement back into the selected text, where its
    // span must equal its own text.
    for (const ScriptStatement &s : got)
        EXPECT_EQ(text.mid(s.start - 100, s.end - s.start), s.text);

    // A selection inside a SET TERM block starts with the terminator in force there.
    const QString script =
        QStringLiteral("SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN EXIT; END^\nSET TERM ; ^\nX;");
    // `terminatorAt` answers with the terminator in force at a position. Here that is ';' before
    // the first SET TERM, '^' inside the block, and ';' again after the second SET TERM.
    const int inside = script.indexOf(QLatin1String("EXECUTE"));
    EXPECT_EQ(ScriptSplitter::terminatorAt(script, 0), QStringLiteral(";"));
    EXPECT_EQ(ScriptSplitter::terminatorAt(script, inside), QStringLiteral("^"));
    EXPECT_EQ(ScriptSplitter::terminatorAt(script, script.size()), QStringLiteral(";"));
    // The selection runs from EXECUTE up to and including the first '^' after it; the + 1 keeps
    // the '^'. With '^' supplied as the starting terminator, the selection splits into the single
    // block, whose ';' ends nothing.
    const QString selection = script.mid(inside, script.indexOf(QLatin1Char('^'), inside) + 1 - inside);
    const QList<ScriptStatement> block =
        ScriptSplitter::split(selection, {2, inside, ScriptSplitter::terminatorAt(script, inside)});
    ASSERT_EQ(block.size(), 1);
    EXPECT_EQ(block[0].text, QStringLiteral("EXECUTE BLOCK AS BEGIN EXIT; END"));
    EXPECT_EQ(block[0].start, inside);
    EXPECT_EQ(block[0].line, 2);
}

TEST(ScriptScanner, AStatementPastTheLimitIsRefusedAsSoonAsItPassesIt)
{
    ScriptScanner scanner;
    scanner.setStatementLimit(100);
    scanner.append(QStringLiteral("select 1 from t;\n-- short\n\ninsert into t values ('"));
    ASSERT_TRUE(scanner.next());
    EXPECT_FALSE(scanner.next());
    // Multi-byte characters count by their UTF-8 bytes: 30 characters are 60 bytes, 82 in all.
    scanner.append(QString(30, QChar(u'ž')));
    EXPECT_FALSE(scanner.next());
    scanner.append(QStringLiteral("abcdefghijklmnopqrst"));
    // If `next` returns instead of throwing, `FAIL` records the failure. The catch block then
    // checks the reported line.
    try {
        scanner.next();
        FAIL() << "no error for a statement of more than 100 bytes";
    } catch (const ScriptScanner::TooLong &e) {
        EXPECT_EQ(e.line, 4);
    }

    // Memory stays with the statement being read: a long script of short statements.
    ScriptScanner many;
    // Twenty thousand statements, each appended and drained at once. Each one ends with CR LF, so
    // statement i must report line i. The count proves none was lost or merged.
    int count = 0;
    for (int i = 0; i < 20000; ++i) {
        many.append(QStringLiteral("insert into t values (%1);\r\n").arg(i));
        while (std::optional<ScriptStatement> s = many.next()) {
            EXPECT_EQ(s->line, ++count);
        }
    }
    many.finish();
    // After `finish`, only the final line break remains, so no statement may come out.
    EXPECT_FALSE(many.next());
    EXPECT_EQ(count, 20000);
}

// `statementAt` picks the statement that owns a caret position. Blanks after a terminator on the
// same line, and lines of only blanks or comments that follow, belong to the statement before.
// Blanks at the start of the statement's own line belong to the statement after. A caret inside a
// literal stays in its statement, and under SET TERM the ';' splits nothing.
TEST(ScriptSplitter, StatementUnderTheCaret)
{
    // "|" marks the caret; an empty expectation means no statement.
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"select 1 from t;\nsel|ect 2 from t;", "select 2 from t"},
        {"|select 1 from t;", "select 1 from t"},
        {"select 1 from t|;", "select 1 from t"},
        {"select 1 from t;|", "select 1 from t"},
        {"select 1 from t;  | select 2 from t;", "select 1 from t"},
        {"select 1 from t; |select 2 from t;", "select 2 from t"},
        {"select 1 from t;\n|\nselect 2 from t;", "select 1 from t"},
        {"select 1 from t;\n-- about the next| one\nselect 2 from t;", "select 1 from t"},
        {"select 1 from t;\n|   select 2 from t;", "select 2 from t"},
        {"select 1 from t;\nselect 2 from t;\n\n|", "select 2 from t"},
        {"-- head|er\nselect 1 from t;", "select 1 from t"},
        {"select 1\nfrom t\nwhere a = '|;';", "select 1\nfrom t\nwhere a = ';'"},
        {"SET TERM ^ ;\nselect 1 from t; select 2 from t|^", "select 1 from t; select 2 from t"},
        {"select 1 from t;\nselect 2 fr|", "select 2 fr"},
        {"-- only a comment|", ""},
        {"|", ""},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.text);
        // The position of the '|' becomes the caret offset once the mark is removed. Each text
        // holds just one '|'.
        const int caret = int(text.indexOf(QLatin1Char('|')));
        text.remove(caret, 1);
        const std::optional<ScriptStatement> got = ScriptSplitter::statementAt(text, caret);
        // No statement is mapped to an empty string, so rows with an empty expectation pass only
        // when `statementAt` finds nothing.
        EXPECT_EQ(got ? got->text : QString(), QString::fromUtf8(c.expected)) << c.text;
    }
}

} // namespace
