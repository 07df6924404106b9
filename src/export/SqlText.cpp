/*
 * Builds the identifiers and literals of the SQL export scripts. Names are written bare when
 * isPlain accepts them and quoted through SqlNames otherwise, and insertHead uses the column form
 * for every field. The string and binary literals come in an appending form and in a pointer form,
 * which writes into room the caller has reserved.
 */
#include "export/SqlText.h"

#include "database/FieldText.h"
#include "database/SqlNames.h"

#include <cstring>

#include <QSet>

namespace SqlText {

namespace {

// Plain means 1 to 63 characters: a letter first, then letters, digits, _ or $, and no reserved
// word in any case. With upperOnly a lower-case letter disqualifies the name, so "Cena" is quoted
// while "CENA" stays bare. For tables, "cena" also stays bare. An empty name is never plain.
bool isPlain(const QString &name, bool upperOnly)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        const bool letter = upper || (lower && !upperOnly);
        if (i == 0 ? !letter : !(letter || (c >= '0' && c <= '9') || c == '_' || c == '$'))
            return false;
    }
    return !isReservedWord(name.toUpper());
}

std::string quoted(const QString &name)
{
    return SqlNames::quoted(name).toStdString();
}

} // namespace

bool isReservedWord(const QString &upper)
{
    // Firebird's own, and those of standard SQL that other engines keep.
    static const QSet<QString> standard = {QStringLiteral("ASC"),    QStringLiteral("DESC"),
                                           QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
                                           QStringLiteral("KEY"),    QStringLiteral("LIMIT")};
    return SqlNames::isReservedWord(upper) || standard.contains(upper);
}

std::string columnName(const QString &name)
{
    return isPlain(name, true) ? name.toStdString() : quoted(name);
}

std::string tableName(const QString &name)
{
    return isPlain(name, false) ? name.toStdString() : quoted(name);
}

std::string insertHead(const std::string &sqlTable, const QVector<FieldDef> &fields)
{
    std::string head = "INSERT INTO " + sqlTable + " (";
    // Fields ID and Name into T give INSERT INTO T (ID, "Name"); a comma and blank separate the
    // names, with none before the first.
    for (int c = 0; c < fields.size(); ++c) {
        if (c > 0)
            head += ", ";
        head += columnName(fields[c].name);
    }
    head += ')';
    return head;
}

void appendString(std::string &out, std::string_view text)
{
    out += '\'';
    size_t start = 0;
    // Each pass copies the text up to and including an apostrophe, then writes that apostrophe
    // once more: it's becomes 'it''s', and empty text gives ''.
    for (size_t i = text.find('\''); i != std::string_view::npos; i = text.find('\'', i + 1)) {
        out.append(text.data() + start, i + 1 - start);
        out += '\'';
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
    out += '\'';
}

char *putString(char *p, std::string_view text)
{
    *p++ = '\'';
    const char *from = text.data();
    const char *const end = from + text.size();
    while (from < end) {
        // memchr finds the next apostrophe; the run through it is copied in one piece and the
        // apostrophe written again, so text without one is a single copy.
        const auto *quote = static_cast<const char *>(std::memchr(from, '\'', size_t(end - from)));
        const char *const stop = quote ? quote + 1 : end;
        std::memcpy(p, from, size_t(stop - from));
        p += stop - from;
        if (quote)
            *p++ = '\'';
        from = stop;
    }
    *p++ = '\'';
    return p;
}

void appendBinary(std::string &out, std::string_view bytes)
{
    out += "x'";
    FieldText::appendHex(out, bytes);
    out += '\'';
}

} // namespace SqlText
