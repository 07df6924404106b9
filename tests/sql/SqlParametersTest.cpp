// Which :name markers of a statement are parameters the program binds, and the text sent instead.
#include "sql/SqlParameters.h"

#include <gtest/gtest.h>

namespace {

// Each case gives the parameter names found, in order, and the text sent with every found marker
// replaced by "?". A null placeholder text means the statement is sent unchanged. In EXECUTE
// BLOCK, only the input list's :x is a parameter. The :X in the body is a routine variable and is
// left as it is.
TEST(SqlParameters, FindsParametersOutsideLiteralsCommentsAndPsqlBodies)
{
    const struct
    {
        const char *text;
        const char *names;        // as found, in order, joined by ","
        const char *placeholders; // the text sent to the engine
    } cases[] = {
        {"SELECT * FROM T WHERE ID = :id", "id", "SELECT * FROM T WHERE ID = ?"},
        {"SELECT * FROM T WHERE A = :x OR B = :X AND C = :y", "x,X,y",
         "SELECT * FROM T WHERE A = ? OR B = ? AND C = ?"},
        {"SELECT ':a', q'{:b}', X'3A63' FROM T WHERE S = :s", "s",
         "SELECT ':a', q'{:b}', X'3A63' FROM T WHERE S = ?"},
        {"SELECT \":q\" FROM T -- :line\nWHERE A = /* :block */ :a", "a",
         "SELECT \":q\" FROM T -- :line\nWHERE A = /* :block */ ?"},
        {"UPDATE T SET D = :datum, N = :cislo WHERE ID=:ID", "datum,cislo,ID",
         "UPDATE T SET D = ?, N = ? WHERE ID=?"},
        {"INSERT INTO T VALUES (:a,:b)", "a,b", "INSERT INTO T VALUES (?,?)"},
        // PSQL: variables of the routine, never the program's parameters.
        {"EXECUTE BLOCK (X INTEGER = :x) RETURNS (Y INTEGER) AS BEGIN Y = :X; SUSPEND; END", "x",
         "EXECUTE BLOCK (X INTEGER = ?) RETURNS (Y INTEGER) AS BEGIN Y = :X; SUSPEND; END"},
        {"execute block as declare v int; begin select 1 from rdb$database into :v; end", "",
         "execute block as declare v int; begin select 1 from rdb$database into :v; end"},
        {"CREATE PROCEDURE P (A INT) RETURNS (B INT) AS BEGIN B = :A; SUSPEND; END", "", nullptr},
        {"create or alter trigger TR for T before insert as begin new.X = :y; end", "", nullptr},
        {"RECREATE FUNCTION F (A INT) RETURNS INT AS BEGIN RETURN :A; END", "", nullptr},
        {"ALTER PACKAGE PK AS BEGIN PROCEDURE P; END", "", nullptr},
        // Not a parameter: a colon not followed by a name.
        {"SELECT A[1:2], 1 : 2 FROM T", "", nullptr},
        {"SELECT * FROM T WHERE S = '1; DROP TABLE T' AND X = :p", "p",
         "SELECT * FROM T WHERE S = '1; DROP TABLE T' AND X = ?"},
    };
    // SCOPED_TRACE tags each failure with the statement that produced it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QList<SqlParameter> found = sqlParameters(text);
        QStringList names;
        for (const SqlParameter &p : found) {
            names << p.name;
            // Each parameter's start and end span exactly the colon and the name as written, which
            // is what withPlaceholders replaces.
            EXPECT_EQ(text.mid(p.start, p.end - p.start), QLatin1Char(':') + p.name);
        }
        EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), c.names);
        // A null placeholder text is compared with the original statement.
        EXPECT_EQ(withPlaceholders(text, found).toStdString(), c.placeholders ? c.placeholders : c.text);
    }
}

// Names are compared regardless of letter case, and the first spelling wins. Id, b, ID, id and čas
// give Id, b and čas.
TEST(SqlParameters, EachNameOnceInAnyLetterCase)
{
    const QString text = QStringLiteral("SELECT :Id, :b, :ID, :id, :čas FROM T");
    EXPECT_EQ(distinctParameterNames(sqlParameters(text)), (QStringList{"Id", "b", QStringLiteral("čas")}));
}

} // namespace
