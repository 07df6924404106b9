/*
 * Checks the texts MetadataText gives for column types, identifiers and string literals. The
 * helpers build SqlType values field by field, each starting from type() so unset fields stay at
 * their defaults. Each type case gives the full text and, for collated types, the text without the
 * collation; nullptr means both texts are the same.
 */
#include "metadata/MetadataText.h"

#include <gtest/gtest.h>

namespace {

SqlType type(int fieldType, int subType = 0, int precision = 0, int scale = 0)
{
    SqlType t;
    t.fieldType = fieldType;
    t.subType = subType;
    t.precision = precision;
    t.scale = scale;
    return t;
}

SqlType text(int fieldType, int chars, const char *charSet, const char *collation = "")
{
    SqlType t = type(fieldType);
    t.charLength = chars;
    t.charSet = QString::fromLatin1(charSet);
    t.collation = QString::fromLatin1(collation);
    return t;
}

// Uses field type 261, the one the cases below print as BLOB, with the given sub type, segment
// size and optional character set.
SqlType blob(int subType, int segment, const char *charSet = "")
{
    SqlType t = type(261, subType);
    t.segmentLength = segment;
    t.charSet = QString::fromLatin1(charSet);
    return t;
}

// Takes the type by value and adds dimension bounds; the cases show the bounds printed after a
// length but before the character set.
SqlType array(SqlType t, QVector<ArrayBound> bounds)
{
    t.dimensions = bounds;
    return t;
}

struct TypeCase
{
    SqlType type;
    const char *full;
    const char *withoutCollation;
};

TEST(MetadataText, TypeTexts)
{
    const QList<TypeCase> cases = {
        {type(7), "SMALLINT", nullptr},
        {type(8), "INTEGER", nullptr},
        {type(16), "BIGINT", nullptr},
        {type(16, 1, 18, -2), "NUMERIC(18,2)", nullptr},
        {type(8, 2, 9, -3), "DECIMAL(9,3)", nullptr},
        {type(7, 1, 4, 0), "NUMERIC(4)", nullptr},
        // Without a recorded precision (old databases) the storage's own is meant.
        {type(8, 0, 0, -2), "NUMERIC(9,2)", nullptr},
        {type(10), "FLOAT", nullptr},
        {type(27), "DOUBLE PRECISION", nullptr},
        {type(12), "DATE", nullptr},
        {type(13), "TIME", nullptr},
        {type(35), "TIMESTAMP", nullptr},
        {type(23), "BOOLEAN", nullptr},
        {text(14, 3, "UTF8"), "CHAR(3) CHARACTER SET UTF8", nullptr},
        {text(37, 40, "UTF8", "UNICODE_CI"), "VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI",
         "VARCHAR(40) CHARACTER SET UTF8"},
        {text(14, 1, "OCTETS"), "CHAR(1) CHARACTER SET OCTETS", nullptr},
        {blob(1, 80, "NONE"), "BLOB SUB_TYPE TEXT SEGMENT SIZE 80 CHARACTER SET NONE", nullptr},
        {blob(0, 100), "BLOB SUB_TYPE BINARY SEGMENT SIZE 100", nullptr},
        {blob(-3, 4096), "BLOB SUB_TYPE -3 SEGMENT SIZE 4096", nullptr},
        {array(type(8), {{1, 5}}), "INTEGER [1:5]", nullptr},
        {array(text(37, 15, "NONE"), {{1, 5}}), "VARCHAR(15) [1:5] CHARACTER SET NONE", nullptr},
        {array(type(27), {{0, 2}, {-1, 1}}), "DOUBLE PRECISION [0:2, -1:1]", nullptr},
        {text(37, 10, "UTF8", "cs_CZ"), "VARCHAR(10) CHARACTER SET UTF8 COLLATE \"cs_CZ\"",
         "VARCHAR(10) CHARACTER SET UTF8"},
    };
    // Passing false drops only the COLLATE clause; every other part of the text stays the same.
    for (const TypeCase &c : cases) {
        EXPECT_EQ(sqlTypeText(c.type).toStdString(), c.full);
        EXPECT_EQ(sqlTypeText(c.type, false).toStdString(), c.withoutCollation ? c.withoutCollation : c.full);
    }
}

TEST(MetadataText, NamesAndStrings)
{
    // A name stays bare only when made of upper-case letters, digits, _ and $ and not a reserved
    // word; lower case, a leading underscore or digit, ORDER, VALUE, dots, Czech letters and the
    // empty name are quoted, with an inner quote doubled.
    const QList<QPair<const char *, const char *>> names = {
        {"ZBOZI", "ZBOZI"},     {"G_ID$2", "G_ID$2"},   {"Smíšená", "\"Smíšená\""}, {"ORDER", "\"ORDER\""},
        {"VALUE", "\"VALUE\""}, {"id", "\"id\""},       {"_X", "\"_X\""},           {"1A", "\"1A\""},
        {"a\"b", "\"a\"\"b\""}, {"pozn.", "\"pozn.\""}, {"NAZEV", "NAZEV"},         {"", "\"\""},
    };
    for (const auto &n : names)
        EXPECT_EQ(sqlName(QString::fromUtf8(n.first)), QString::fromUtf8(n.second)) << n.first;
    // Single quotes inside are doubled and the whole text is wrapped in single quotes.
    EXPECT_EQ(sqlString(QStringLiteral("it's 'x'")), QStringLiteral("'it''s ''x'''"));
}

} // namespace
