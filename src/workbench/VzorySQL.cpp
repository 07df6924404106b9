/*
 * Holds twenty fixed pairs of a menu caption and an SQL statement, looked up by tag. popisek() and
 * text() return an empty string for a tag outside 0..kPocet-1. TextVzoru() picks the statement, or
 * the caption for an unknown tag, and puts the chosen table in place of the placeholder name.
 */
#include "workbench/VzorySQL.h"

#include "workbench/Komentare.h"

namespace {
struct Vzor
{
    const char *caption;
    const char *text;
};

const Vzor kVzory[VzorySQL::kPocet] = {
    {"SELECT", "SELECT * FROM tabulka1"},
    {"SELECT WHERE", "SELECT * FROM tabulka1 WHERE (pole LIKE '%abc%') ORDER BY id"},
    {"SELECT ORDER BY", "SELECT * FROM tabulka1 ORDER BY column1 --ASC nebo DESC;"},
    {"SELECT TYPE", "SELECT id, value, typeof(value) FROM tabulka1;"},
    {"SELECT ROWS (limit)", "SELECT * FROM tabulka1 ROWS 10;"},
    {"SELECT DISTINCT", "SELECT DISTINCT column1 FROM tabulka1;"},
    {"SELECT BETWEEN", "SELECT * FROM tabulka1 \r\nWHERE Datum BETWEEN '2010-01-01' AND '2010-01-31';"},
    {"SELECT COUNT", "SELECT COUNT(*) AS celkem FROM tabulka1;"},
    {"SELECT IN", "SELECT * FROM tabulka1 WHERE column1 IN (1, 2, 8 .. x);"},
    {"Test null", "SELECT * FROM tabulka1 WHERE column1 IS NULL"},
    {"LEFT JOIN",
     "SELECT \r\n    tl.*,\r\n    t2.* \r\nFROM \r\n    album AS tl \r\nLEFT JOIN umelec AS t2 ON \r\n    "
     "t2.Id = t1.Id;"},
    {"INSERT INTO", "INSERT INTO tabulka1 (column1, column2, ...) VALUES (value1, value2, ...);"},
    {"INSERT NULL", "INSERT INTO t1 (column1) VALUES (null);"},
    {"UPDATE",
     "UPDATE tabulka1\r\nSET  \r\n    column1 = 'xyz',\r\n    column2 = 'abc'\r\nWHERE  \r\n    id = 1;"},
    {"DELETE", "DELETE FROM tabulka1 WHERE id = 1;"},
    {"CREATE TABLE",
     "CREATE TABLE konfig \r\n(\r\nid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,\r\nklic "
     "VARCHAR(20) NOT NULL,\r\nhodnota VARCHAR(50) NULL\r\n);"},
    {"ALTER COLUMN", "ALTER TABLE tabulka1 \r\nRENAME COLUMN column1 TO column1_new;"},
    {"ALTER TABLE", "ALTER TABLE tabulka1 \r\nRENAME TO new_tabulka1;"},
    {"DROP TABLE", "DROP TABLE tabulka1;"},
    {"VACUUM", "PRAGMA auto_vacuum = FULL;"},
};
} // namespace

namespace VzorySQL {
QString popisek(int tag)
{
    return tag >= 0 && tag < kPocet ? QString::fromUtf8(kVzory[tag].caption) : QString();
}

QString text(int tag)
{
    return tag >= 0 && tag < kPocet ? QString::fromUtf8(kVzory[tag].text) : QString();
}

QString TextVzoru(int tag, const QString &caption, const QString &chosenTable)
{
    // An unknown tag, for example -1 or 20, yields the caption itself as the text.
    QString result = tag >= 0 && tag < kPocet ? text(tag) : caption;
    // When trimControlChars leaves nothing, the placeholder stays as written.
    const QString table = trimControlChars(chosenTable);
    if (!table.isEmpty())
        result.replace(QStringLiteral("tabulka1"), table, Qt::CaseInsensitive);
    return result;
}
} // namespace VzorySQL
