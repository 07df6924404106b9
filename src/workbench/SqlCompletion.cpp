/*
 * Works out what the editor offers at the caret. placeAt runs SqlLexer up to the caret to tell
 * code, a literal, a comment or an open quoted name apart. The statement under the caret, found by
 * ScriptSplitter, is tokenized, and relationsOf maps the names in its FROM, JOIN, UPDATE, INTO and
 * USING references to their relations. contextAt reads the tokens before the word being typed to
 * choose which names come first. offers joins all this with the keyword and function lists and the
 * catalog's names, keeps those matching the typed prefix, and sorts them. The two lists are built
 * on first use and shared by every later call.
 */
#include "workbench/SqlCompletion.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include <QSet>

#include "sql/SqlLexer.h"
#include "workbench/ScriptSplitter.h"

namespace {

// Words of statements that are not reserved.
const char *const kNonReserved[] = {
    "ABSOLUTE",    "ACTION",       "ACTIVE",      "AFTER",       "ALWAYS",     "ASC",        "ASCENDING",
    "AUTONOMOUS",  "BEFORE",       "BLOCK",       "BREAK",       "CASCADE",    "COALESCE",   "COMMENT",
    "COMMITTED",   "COMPUTED",     "CONDITIONAL", "CONSISTENCY", "CONTAINING", "CONTINUE",   "DATA",
    "DATABASE",    "DESC",         "DESCENDING",  "DESCRIPTOR",  "DO",         "DOMAIN",     "ENGINE",
    "ENTRY_POINT", "EXCEPTION",    "EXIT",        "FIRST",       "FOLLOWING",  "FREE_IT",    "GENERATED",
    "GENERATOR",   "GRANTED",      "IDENTITY",    "IGNORE",      "INACTIVE",   "INCREMENT",  "INPUT_TYPE",
    "ISOLATION",   "KEY",          "LAST",        "LEVEL",       "LIFETIME",   "LIMBO",      "LOCK",
    "MANUAL",      "MATCHED",      "MATCHING",    "NAME",        "NAMES",      "NEXT",       "NULLS",
    "OPTION",      "OS_NAME",      "OUTPUT_TYPE", "OVERFLOW",    "PACKAGE",    "PAD",        "PARTITION",
    "PLUGIN",      "PRECEDING",    "PRESERVE",    "PRIOR",       "PRIVILEGES", "PROTECTED",  "RANGE",
    "READ",        "RELATIVE",     "REPLACE",     "RESTART",     "RESTRICT",   "RETAIN",     "RETURNING",
    "ROLE",        "SCALAR_ARRAY", "SCHEMA",      "SEGMENT",     "SEQUENCE",   "SERVERWIDE", "SHADOW",
    "SIZE",        "SKIP",         "SNAPSHOT",    "SOURCE",      "SQL",        "STABILITY",  "STARTING",
    "STATEMENT",   "STATISTICS",   "SUB_TYPE",    "SUSPEND",     "TEMPORARY",  "TIES",       "TRANSACTION",
    "TYPE",        "UNBOUNDED",    "UNCOMMITTED", "UNDO",        "USAGE",      "WAIT",       "WEEK",
    "WEEKDAY",     "WORK",         "WRITE",       "YEARDAY",
};

// Built-in functions of Firebird 3 that are not keywords already.
const char *const kFunctions[] = {
    "ABS",
    "ACOS",
    "ASCII_CHAR",
    "ASCII_VAL",
    "ASIN",
    "ATAN",
    "ATAN2",
    "BIN_AND",
    "BIN_NOT",
    "BIN_OR",
    "BIN_SHL",
    "BIN_SHR",
    "BIN_XOR",
    "CEIL",
    "CEILING",
    "CHAR_TO_UUID",
    "COS",
    "COSH",
    "COT",
    "DATEADD",
    "DATEDIFF",
    "DECODE",
    "DENSE_RANK",
    "EXP",
    "FIRST_VALUE",
    "FLOOR",
    "GEN_ID",
    "GEN_UUID",
    "HASH",
    "IIF",
    "LAG",
    "LAST_VALUE",
    "LEAD",
    "LIST",
    "LN",
    "LOG",
    "LOG10",
    "LPAD",
    "MAXVALUE",
    "MINVALUE",
    "MOD",
    "NTH_VALUE",
    "NULLIF",
    "OVERLAY",
    "PI",
    "POWER",
    "RAND",
    "RANK",
    "RDB$GET_CONTEXT",
    "RDB$SET_CONTEXT",
    "REVERSE",
    "ROUND",
    "ROW_NUMBER",
    "RPAD",
    "SIGN",
    "SIN",
    "SINH",
    "SQRT",
    "SUBSTRING",
    "TAN",
    "TANH",
    "TRUNC",
    "UUID_TO_CHAR",
};

bool isWordChar(QChar c)
{
    // A "$" is part of a word, so a name such as RDB$RELATIONS is taken whole.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

QChar at(const QString &s, qsizetype i)
{
    // A position out of range gives a null QChar, which is neither "." nor a quotation mark, so
    // callers can look before the start without a check.
    return i >= 0 && i < s.size() ? s.at(i) : QChar();
}

enum class Place { Code, Literal, Comment, QuotedName };

// Where the caret stands, as the engine reads the text; openedAt is the opening quotation mark of
// a quoted name being typed.
Place placeAt(const QString &text, int caret, int *openedAt)
{
    SqlLexer lexer(text);
    SqlToken t;
    // Tokens are walked until one starts at or past the caret. Those ending before it are skipped,
    // so the first token that reaches the caret, or ends right at it, decides.
    while (lexer.next(t) && t.start < caret) {
        if (t.end < caret)
            continue;
        // Inside the token, or just after it: past a closed literal, name or block comment is code.
        const bool inside = caret < t.end || !t.closed;
        switch (t.kind) {
        case SqlToken::Kind::String:
            return inside ? Place::Literal : Place::Code;
        case SqlToken::Kind::QuotedName:
            if (!inside)
                return Place::Code;
            *openedAt = int(t.start);
            return Place::QuotedName;
        // A line comment counts even with the caret right at its end, since text typed there would
        // go into the comment.
        case SqlToken::Kind::LineComment:
            return Place::Comment;
        case SqlToken::Kind::BlockComment:
            return inside ? Place::Comment : Place::Code;
        // Any other token the caret touches, such as a word or an operator, is code.
        default:
            return Place::Code;
        }
    }
    // No token reaches the caret (blanks before it, or the end of the text), so it stands in code.
    return Place::Code;
}

struct Token
{
    QString text; // a plain name in capitals, a quoted one as written without its quotation marks
    // A word is a name only when it starts with a letter, so a number is never one.
    bool name = false;
    bool quoted = false;
};

QList<Token> tokenize(const QString &s)
{
    QList<Token> tokens;
    SqlLexer lexer(s);
    SqlToken t;
    while (lexer.nextCode(t)) {
        switch (t.kind) {
        case SqlToken::Kind::String:
            // Each literal becomes the single token "'", so its content can never pass for a name,
            // a comma or a parenthesis.
            tokens.append({QStringLiteral("'"), false, false});
            break;
        case SqlToken::Kind::QuotedName: {
            // A quoted name still being typed has no closing mark, so one mark less is stripped.
            // "\"Ab\"" (size 4) and "\"Ab" (size 3) both give Ab.
            const qsizetype inner = t.closed ? t.size() - 2 : t.size() - 1;
            QString name = s.mid(t.start + 1, inner);
            name.replace(QLatin1String("\"\""), QLatin1String("\""));
            tokens.append({name, true, true});
            break;
        }
        case SqlToken::Kind::Word:
            tokens.append({t.in(s).toString().toUpper(), s.at(t.start).isLetter(), false});
            break;
        default:
            // Punctuation keeps its text, which lets commas and parentheses be matched later.
            tokens.append({t.in(s).toString().toUpper(), false, false});
        }
    }
    return tokens;
}

bool isWord(const Token &t, const char *word)
{
    // A quoted name is never a keyword, so a quoted "FROM" is a name.
    return t.name && !t.quoted && t.text == QLatin1String(word);
}

// A name that can be an alias: not a keyword that goes on with the statement.
bool canBeAlias(const Token &t)
{
    if (!t.name)
        return false;
    // A quoted name can be any alias. A plain word is an alias only if it is not reserved and not
    // one of the words that go on with the statement.
    if (t.quoted)
        return true;
    static const QSet<QString> goesOn = {QStringLiteral("RETURNING"), QStringLiteral("MATCHING"),
                                         QStringLiteral("SKIP"), QStringLiteral("FIRST")};
    return !SqlCompletion::isReservedWord(t.text) && !goesOn.contains(t.text);
}

// What the statement asks for where the word being typed stands.
enum class Context {
    Any,
    Relation,            // after UPDATE, INTO, DELETE FROM: a table or a view
    RelationOrProcedure, // after FROM or JOIN, or a comma of the FROM list: also a selectable procedure
    Procedure,           // after EXECUTE PROCEDURE
};

Context contextAt(const QString &text, int wordStart, const std::optional<ScriptStatement> &statement)
{
    // Only the statement under the caret is read, from its start up to the word being typed, which
    // is itself left out. Without a statement, reading starts at the start of the text.
    const int from = statement ? statement->start : 0;
    if (wordStart <= from)
        return Context::Any;
    const QList<Token> t = tokenize(text.mid(from, wordStart - from));
    const qsizetype n = t.size();
    if (n == 0)
        return Context::Any;
    const Token &last = t.last();
    // Only the last one or two tokens decide these cases. "DELETE FROM" gives Relation, while
    // "SELECT * FROM" gives RelationOrProcedure.
    if (n >= 2 && isWord(t.at(n - 2), "EXECUTE") && isWord(last, "PROCEDURE"))
        return Context::Procedure;
    if (isWord(last, "FROM"))
        return n >= 2 && isWord(t.at(n - 2), "DELETE") ? Context::Relation : Context::RelationOrProcedure;
    if (isWord(last, "JOIN"))
        return Context::RelationOrProcedure;
    if (isWord(last, "UPDATE") || isWord(last, "INTO"))
        return Context::Relation;
    if (last.text != QLatin1String(","))
        return Context::Any;
    // A comma of the FROM list, not of a select list or a call's arguments.
    static const char *const clauseWords[] = {"SELECT", "WHERE", "ON",     "GROUP", "ORDER",
                                              "HAVING", "SET",   "VALUES", "UNION", "RETURNING"};
    int depth = 0;
    // The walk goes back from the comma, skipping balanced parentheses. An unmatched "(" means the
    // comma is inside a call or a list in parentheses. Otherwise the first clause word at depth 0
    // decides. "SELECT a, b FROM t1," meets FROM first, while "SELECT a," reaches SELECT.
    for (qsizetype k = n - 2; k >= 0; --k) {
        const Token &w = t.at(k);
        if (w.text == QLatin1String(")")) {
            ++depth;
        } else if (w.text == QLatin1String("(")) {
            if (depth == 0)
                return Context::Any;
            --depth;
        } else if (depth == 0) {
            if (isWord(w, "FROM"))
                return Context::RelationOrProcedure;
            for (const char *clause : clauseWords) {
                if (isWord(w, clause))
                    return Context::Any;
            }
        }
    }
    return Context::Any;
}

// System objects are offered only to a prefix that names their kind.
bool isSystemPrefix(const QString &prefix)
{
    for (const char *kind : {"RDB$", "MON$", "SEC$"}) {
        if (prefix.startsWith(QLatin1String(kind), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList fromLatin1(const char *const *words, size_t count)
{
    QStringList list;
    for (size_t i = 0; i < count; ++i)
        list << QString::fromLatin1(words[i]);
    return list;
}

bool lessIgnoringCase(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Names that differ only in letter case fall back to the exact comparison, so the order is
    // total and the same on every run.
    return c != 0 ? c < 0 : a < b;
}

} // namespace

namespace SqlCompletion {

const QStringList &keywords()
{
    static const QStringList list = [] {
        // Firebird 3's reserved words and the non-reserved statement words are sorted into one
        // list.
        QStringList l =
            SqlNames::firebird3ReservedWords() + fromLatin1(kNonReserved, std::size(kNonReserved));
        l.sort();
        return l;
    }();
    return list;
}

const QStringList &functions()
{
    static const QStringList list = fromLatin1(kFunctions, std::size(kFunctions));
    return list;
}

QHash<QString, QString> relationsOf(const QString &statement)
{
    QHash<QString, QString> relations;
    const QList<Token> t = tokenize(statement);
    const int n = int(t.size());
    // A relation reference at k: NAME [(arguments)] [[AS] ALIAS]; returns the index after it.
    auto reference = [&](int k) {
        // A reference must start with a name that is not a reserved word, though a quoted one
        // always may. Otherwise k comes back unchanged and nothing is recorded, as for "FROM
        // (SELECT …)".
        if (k >= n || !t.at(k).name || (!t.at(k).quoted && isReservedWord(t.at(k).text)))
            return k;
        const QString relation = t.at(k).text;
        // Each relation is mapped to itself too, so a qualifier that is the relation's own name
        // finds it.
        relations.insert(relation, relation);
        ++k;
        // A selectable procedure's arguments are skipped up to the matching ")" by depth, nested
        // calls included, and ++k then steps past it.
        if (k < n && t.at(k).text == QLatin1String("(")) {
            int depth = 0;
            for (; k < n; ++k) {
                if (t.at(k).text == QLatin1String("("))
                    ++depth;
                else if (t.at(k).text == QLatin1String(")") && --depth == 0)
                    break;
            }
            ++k;
        }
        if (k < n && isWord(t.at(k), "AS"))
            ++k;
        // "FROM EMPLOYEE E" maps both EMPLOYEE and E to EMPLOYEE, while in "FROM T RETURNING"
        // RETURNING is not taken as an alias.
        if (k < n && canBeAlias(t.at(k))) {
            relations.insert(t.at(k).text, relation);
            ++k;
        }
        return k;
    };
    for (int k = 0; k < n; ++k) {
        const Token &w = t.at(k);
        if (isWord(w, "FROM")) {
            // Each comma after a FROM reference starts another reference, as in "FROM A, B X".
            int next = reference(k + 1);
            while (next < n && t.at(next).text == QLatin1String(","))
                next = reference(next + 1);
        } else if (isWord(w, "JOIN") || isWord(w, "UPDATE") || isWord(w, "INTO") || isWord(w, "USING")) {
            // After these words only one reference is read.
            reference(k + 1);
        }
    }
    return relations;
}

Offer offers(const QString &text, int caret, const CompletionCatalog &catalog, bool everywhere)
{
    Offer offer;
    // The caret is clamped into the text, so an offset out of range still gives an offer.
    caret = std::clamp(caret, 0, int(text.size()));
    offer.start = caret;
    int opened = -1;
    const Place place = placeAt(text, caret, &opened);
    // In a literal or a comment the offer is empty, with start left at the caret.
    if (place == Place::Literal || place == Place::Comment)
        return offer;
    QString prefix;
    if (place == Place::QuotedName) {
        // In an open quoted name the chosen item replaces the text from the opening mark, and the
        // prefix is what follows that mark.
        offer.start = opened;
        prefix = text.mid(opened + 1, caret - opened - 1);
    } else {
        // Elsewhere the word is the run of word characters before the caret, which may be empty
        // and then matches every name.
        while (offer.start > 0 && isWordChar(text.at(offer.start - 1)))
            --offer.start;
        prefix = text.mid(offer.start, caret - offer.start);
    }
    auto matches = [&](const QString &name) { return name.startsWith(prefix, Qt::CaseInsensitive); };

    const std::optional<ScriptStatement> statement = ScriptSplitter::statementAt(text, caret);
    // Aliases come only from the statement under the caret, so a name defined in another statement
    // is not resolved.
    const QHash<QString, QString> relations =
        statement ? relationsOf(statement->text) : QHash<QString, QString>();

    QStringList items;
    // A point just before the word asks for members. Only columns are offered then, whatever
    // everywhere says.
    if (at(text, offer.start - 1) == QLatin1Char('.')) {
        offer.members = true;
        // The qualifier just before the point: a plain name in capitals or a quoted one.
        const int end = offer.start - 1;
        QString qualifier;
        // For "\"My T\"." the point is at 6 and the opening mark found back from 4 is at 0, giving
        // 6-2-0 = 4 characters: My T. Doubled marks inside stand for one.
        if (at(text, end - 1) == QLatin1Char('"')) {
            const int open = int(text.lastIndexOf(QLatin1Char('"'), end - 2));
            if (open < 0)
                return offer;
            qualifier =
                text.mid(open + 1, end - 2 - open).replace(QLatin1String("\"\""), QLatin1String("\""));
        } else {
            int begin = end;
            while (begin > 0 && isWordChar(text.at(begin - 1)))
                --begin;
            // A plain qualifier is put in capitals, as relationsOf keys unquoted names.
            qualifier = text.mid(begin, end - begin).toUpper();
        }
        if (qualifier.isEmpty())
            return offer;
        // An alias resolves to its relation. A name the statement does not hold is looked up as it
        // is, so "EMPLOYEE." works outside FROM too.
        const QString relation = relations.value(qualifier, qualifier);
        for (const QString &column : catalog.columns.value(relation)) {
            if (matches(column))
                items << sqlName(column);
        }
        std::sort(items.begin(), items.end(), lessIgnoringCase);
    } else if (everywhere) {
        // What the place asks for comes first, the rest after it; each part in order of names.
        const Context context = contextAt(text, offer.start, statement);
        QSet<QString> seen;
        QStringList first;
        // seen keeps each item once, in the first list it goes to, so a name added as preferred is
        // not repeated among the rest.
        auto add = [&](const QString &item, bool preferred) {
            if (!seen.contains(item)) {
                seen.insert(item);
                (preferred ? first : items) << item;
            }
        };
        auto addNames = [&](const QStringList &names, bool preferred) {
            for (const QString &name : names) {
                if (matches(name))
                    add(sqlName(name), preferred);
            }
        };
        const bool relationsFirst = context == Context::Relation || context == Context::RelationOrProcedure;
        // System tables are offered only to a prefix such as RDB$, and in both the preferred and
        // the general part.
        const bool system = isSystemPrefix(prefix);
        // The preferred names go in first, so a name that is also a keyword counts as a name.
        if (context == Context::Procedure)
            addNames(catalog.procedures, true);
        if (context == Context::RelationOrProcedure)
            addNames(catalog.selectableProcedures, true);
        if (relationsFirst) {
            addNames(catalog.tables, true);
            if (system)
                addNames(catalog.systemTables, true);
        }
        // Keywords and functions are offered only in code. In an open quoted name only catalog
        // names are offered.
        if (place == Place::Code) {
            for (const QStringList *words : {&keywords(), &functions()}) {
                for (const QString &word : *words) {
                    if (matches(word))
                        add(word, false);
                }
            }
        }
        addNames(catalog.tables, false);
        if (system)
            addNames(catalog.systemTables, false);
        addNames(catalog.procedures, false);
        addNames(catalog.functions, false);
        // Each relation's columns are added once, even when several aliases name the same
        // relation.
        QSet<QString> own;
        for (const QString &relation : relations)
            own.insert(relation);
        for (const QString &relation : own)
            addNames(catalog.columns.value(relation), false);
        std::sort(first.begin(), first.end(), lessIgnoringCase);
        std::sort(items.begin(), items.end(), lessIgnoringCase);
        // After "UPDATE EM" the matching tables and views come first in name order, then the
        // keywords, functions and other names in name order.
        items = first + items;
    }
    offer.items = items;
    return offer;
}

} // namespace SqlCompletion
