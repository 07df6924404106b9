/*
 * Sorts each statement of a script into the kind the script runner acts on, reading isql commands
 * the way isql does. classifyStatement reads the first four code tokens in capitals and starts
 * from Sql. It then branches on the first word: SET goes to classifySet, and other isql commands
 * become Commit, Rollback, Exit, Quit or Input, or are ignored or refused. Ignored and Refused
 * statements carry a user note in s.note. SetTerm, AutoDdl, KeepTranParams, SetNames and Input
 * carry their value in s.argument. isClientSetting groups SetTerm, AutoDdl, Ignored and SetNames.
 */
#include "workbench/ScriptCommands.h"

#include <QStringList>

#include "sql/SqlLexer.h"

namespace {

using Kind = ScriptStatement::Kind;

// The end offset lets rawWordAfter read the raw text after an option.
struct Token
{
    QString upper;
    int end;
};

// The first tokens of a statement in capitals, comments skipped.
QList<Token> leadingWords(const QString &text, int count)
{
    QList<Token> words;
    SqlLexer lexer(text);
    SqlToken t;
    // Stops after count code tokens, or sooner when the statement has fewer.
    while (words.size() < count && lexer.nextCode(t))
        words.append({t.in(text).toString().toUpper(), int(t.end)});
    return words;
}

// isql takes a command word down to its shortest form: "SET AUTO" is SET AUTODDL.
bool abbreviates(const QString &word, const char *full, int shortest)
{
    // Example: for AUTODDL with shortest 4, "AUTO" matches, "AUT" is too short, and "AUTOX" and
    // "AUTODDLX" are not prefixes of the full word.
    return word.size() >= shortest && QLatin1String(full).startsWith(word);
}

void ignore(ScriptStatement &s, const QString &note)
{
    s.kind = Kind::Ignored;
    s.note = note;
}

void refuse(ScriptStatement &s, const QString &note)
{
    s.kind = Kind::Refused;
    s.note = note;
}

// The word after the option, as isql reads it: up to the next blank, comments not understood.
QString rawWordAfter(const QString &text, int pos)
{
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    int end = pos;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    return text.mid(pos, end - pos);
}

void classifySet(ScriptStatement &s, const QList<Token> &w, const QString &terminator)
{
    // word(k) is empty past the tokens read, so a missing word compares unequal to every keyword.
    auto word = [&](int k) { return k < w.size() ? w.at(k).upper : QString(); };
    const QString option = word(1);
    if (option.isEmpty()) {
        ignore(s, QStringLiteral("Příkaz SET programu isql se přeskakuje: jen vypisuje jeho nastavení."));
        return;
    }
    if (abbreviates(option, "TERMINATOR", 4)) {
        // The raw text after the option token is read, not the next token, since a terminator such
        // as ^ or !! need not be one SQL token.
        const QString next = rawWordAfter(s.text, w.at(1).end);
        for (const QChar c : next) {
            if (QStringLiteral("-*/'\"").contains(c)) {
                refuse(s, QStringLiteral("Ukončovací znak nesmí obsahovat znaky - * / ' \"."));
                return;
            }
        }
        s.kind = Kind::SetTerm;
        // SET TERM with nothing after it keeps the current terminator.
        s.argument = next.isEmpty() ? terminator : next;
        return;
    }
    if (abbreviates(option, "AUTODDL", 4)) {
        const QString value = word(2);
        // A missing value passes with an empty argument; any value other than ON or OFF is
        // refused.
        if (!value.isEmpty() && value != QLatin1String("ON") && value != QLatin1String("OFF")) {
            refuse(s, QStringLiteral("Příkaz SET AUTODDL má tvar SET AUTODDL ON nebo SET AUTODDL OFF."));
            return;
        }
        s.kind = Kind::AutoDdl;
        s.argument = value;
        return;
    }
    if (abbreviates(option, "KEEP_TRAN_PARAMS", 9)) {
        const QString value = word(2);
        if (!value.isEmpty() && value != QLatin1String("ON") && value != QLatin1String("OFF")) {
            refuse(s, QStringLiteral("Příkaz SET KEEP_TRAN_PARAMS má tvar SET KEEP_TRAN_PARAMS ON nebo "
                                     "SET KEEP_TRAN_PARAMS OFF."));
            return;
        }
        s.kind = Kind::KeepTranParams;
        s.argument = value;
        return;
    }
    // TRANSACTION is matched only in full, with no abbreviation.
    if (option == QLatin1String("TRANSACTION")) {
        s.kind = Kind::SetTransaction;
        return;
    }
    if (abbreviates(option, "SQL", 3)) {
        // Only SET SQL DIALECT 3 is accepted, and it is skipped; a missing DIALECT word or number,
        // or another number, is refused with its own note.
        if (word(2) != QLatin1String("DIALECT") || word(3).isEmpty()) {
            refuse(s, QStringLiteral("Příkaz SET SQL má tvar SET SQL DIALECT 3."));
        } else if (word(3) != QLatin1String("3")) {
            refuse(s, QStringLiteral("Příkaz SET SQL DIALECT %1 se nepodporuje: program pracuje jen "
                                     "v dialektu 3.")
                          .arg(word(3)));
        } else {
            ignore(s, QStringLiteral("Příkaz SET SQL DIALECT 3 se přeskakuje: dialekt 3 platí vždy."));
        }
        return;
    }
    if (abbreviates(option, "NAMES", 5)) {
        if (word(2).isEmpty()) {
            refuse(s,
                   QStringLiteral("Příkaz SET NAMES má tvar SET NAMES ZNAKOVÁ_SADA, např. SET NAMES UTF8."));
            return;
        }
        s.kind = Kind::SetNames;
        s.argument = word(2);
        return;
    }
    if (abbreviates(option, "PLANONLY", 8)) {
        // Turning it on would only prepare the statements; nothing here can honour that.
        if (word(2) == QLatin1String("OFF"))
            ignore(s, QStringLiteral("Příkaz SET PLANONLY OFF se přeskakuje: příkazy se vždy spouštějí."));
        else
            refuse(s, QStringLiteral("Příkaz SET PLANONLY se ve skriptu nepodporuje: příkazy se vždy "
                                     "spouštějí."));
        return;
    }
    if (abbreviates(option, "BULK_INSERT", 11)) {
        refuse(s, QStringLiteral("Příkaz SET BULK_INSERT se ve skriptu nepodporuje."));
        return;
    }
    // SET GENERATOR and SET STATISTICS count as DDL, by the same abbreviation rule.
    if (abbreviates(option, "GENERATOR", 9) || abbreviates(option, "STATISTICS", 10)) {
        s.kind = Kind::Ddl;
        return;
    }
    // Checked before the output options because TIME is among them too: SET TIME ZONE goes to the
    // engine, while a bare SET TIME is ignored below.
    if (abbreviates(option, "TIME", 4) && word(2) == QLatin1String("ZONE")) {
        s.kind = Kind::Sql; // the engine's own SET TIME ZONE
        return;
    }
    // Options that change only what isql prints or how it behaves on its own side.
    static const struct
    {
        const char *full;
        int shortest;
    } kOutputOptions[] = {
        {"BLOBDISPLAY", 4},    {"BAIL", 4},    {"COUNT", 5}, {"EXPLAIN", 7},  {"ECHO", 4},  {"HEADING", 7},
        {"LIST", 4},           {"MAXROWS", 7}, {"PLAN", 4},  {"ROWCOUNT", 8}, {"STATS", 4}, {"TIME", 4},
        {"SQLDA_DISPLAY", 13}, {"TRUSTED", 7}, {"WIDTH", 5}, {"WARNINGS", 7}, {"WNG", 3},
    };
    // The first match wins, and the note names the option in full. Example: "SET STAT" is too
    // short for STATISTICS (10), but matches STATS (4) and is ignored as SET STATS.
    for (const auto &o : kOutputOptions) {
        if (abbreviates(option, o.full, o.shortest)) {
            ignore(s, QStringLiteral("Příkaz SET %1 programu isql se přeskakuje: na data v databázi "
                                     "nemá vliv.")
                          .arg(QLatin1String(o.full)));
            return;
        }
    }
    // Anything else (SET ROLE, newer session settings) is the engine's.
    s.kind = Kind::Sql;
}

// The file INPUT names, as isql takes it: 'quoted' or "quoted" (a doubled quote is one), or the
// rest of the statement as it stands.
QString inputFileName(const QString &text)
{
    SqlLexer lexer(text);
    SqlToken t;
    // The first code token is the INPUT word itself; the file name starts at the second.
    if (!lexer.nextCode(t) || !lexer.nextCode(t))
        return QString();
    const QChar first = text.at(t.start);
    if ((t.kind == SqlToken::Kind::String && first == u'\'') || t.kind == SqlToken::Kind::QuotedName) {
        // The quotes are cut off, both when closed and only the opening one when not, and doubled
        // quotes become one: 'my''file.sql' gives my'file.sql.
        QString name = text.mid(t.start + 1, t.size() - (t.closed ? 2 : 1));
        name.replace(QString(2, first), QString(first));
        return name;
    }
    // An unquoted name runs from the second token to the end of the last code token, so INPUT
    // data/load.sql gives data/load.sql and a trailing comment is left out.
    const qsizetype start = t.start;
    qsizetype end = t.end;
    while (lexer.nextCode(t))
        end = t.end;
    return text.mid(start, end - start).trimmed();
}

} // namespace

void classifyStatement(ScriptStatement &s, const QString &terminator)
{
    // Four words cover the longest form examined here, SET SQL DIALECT 3.
    const QList<Token> w = leadingWords(s.text, 4);
    auto word = [&](int k) { return k < w.size() ? w.at(k).upper : QString(); };
    const QString first = word(0);
    const QString notHere = QStringLiteral("Příkaz %1 se ve skriptu nepodporuje: skript běží v databázi, "
                                           "ke které je program připojen.");
    // Anything not matched below stays Sql and goes to the engine.
    s.kind = Kind::Sql;
    if (first == QLatin1String("SET")) {
        classifySet(s, w, terminator);
    } else if (first == QLatin1String("COMMIT")) {
        s.kind = Kind::Commit;
    } else if (first == QLatin1String("ROLLBACK")) {
        // ROLLBACK TO and ROLLBACK WORK TO roll back to a savepoint and go to the engine; only
        // other ROLLBACK forms become Kind::Rollback.
        const bool toSavepoint = word(1) == QLatin1String("TO") ||
                                 (word(1) == QLatin1String("WORK") && word(2) == QLatin1String("TO"));
        s.kind = toSavepoint ? Kind::Sql : Kind::Rollback;
    } else if (first == QLatin1String("CONNECT")) {
        refuse(s, notHere.arg(first));
    } else if ((first == QLatin1String("CREATE") || first == QLatin1String("DROP")) &&
               (word(1) == QLatin1String("DATABASE") || word(1) == QLatin1String("SCHEMA"))) {
        refuse(s, notHere.arg(first + QLatin1Char(' ') + word(1)));
    } else if (first == QLatin1String("EXIT")) {
        s.kind = Kind::Exit;
    } else if (first == QLatin1String("QUIT")) {
        s.kind = Kind::Quit;
    } else if (first == QLatin1String("SHOW") || first == QLatin1String("HELP") ||
               first == QLatin1String("?")) {
        ignore(s,
               QStringLiteral("Příkaz %1 programu isql se přeskakuje: jen vypisuje informace.").arg(first));
    } else if (abbreviates(first, "OUTPUT", 3)) {
        ignore(s, QStringLiteral("Příkaz OUTPUT programu isql se přeskakuje: výstup se nepřesměrovává."));
    } else if (abbreviates(first, "INPUT", 2)) {
        s.argument = inputFileName(s.text);
        if (s.argument.isEmpty())
            refuse(s, QStringLiteral("Příkaz INPUT má tvar INPUT 'soubor.sql'."));
        else
            s.kind = Kind::Input;
    } else if (first == QLatin1String("SHELL") || first == QLatin1String("EDIT") ||
               first == QLatin1String("BLOBDUMP") || first == QLatin1String("BLOBVIEW")) {
        refuse(s, QStringLiteral("Příkaz %1 programu isql se ve skriptu nepodporuje.").arg(first));
    } else {
        static const QStringList kDdl = {
            QStringLiteral("CREATE"),   QStringLiteral("ALTER"),   QStringLiteral("DROP"),
            QStringLiteral("RECREATE"), QStringLiteral("DECLARE"), QStringLiteral("COMMENT"),
            QStringLiteral("GRANT"),    QStringLiteral("REVOKE"),
        };
        // ALTER SESSION stays Sql; every other statement led by one of these words, DECLARE,
        // COMMENT, GRANT and REVOKE included, is marked Ddl.
        if (kDdl.contains(first) && !(first == QLatin1String("ALTER") && word(1) == QLatin1String("SESSION")))
            s.kind = Kind::Ddl;
    }
}

bool isClientSetting(ScriptStatement::Kind kind)
{
    // Ignored statements are in this group too, next to SetTerm, AutoDdl and SetNames.
    return kind == Kind::SetTerm || kind == Kind::AutoDdl || kind == Kind::Ignored || kind == Kind::SetNames;
}
