/*
 * Matches an engine error against an ordered table of rules, by its codes first and then its
 * SQLSTATE. The sentence of the first rule that fits goes above the engine's own message.
 */
#include "database/ErrorText.h"

#include <firebird/Interface.h>
#include <initializer_list>

#include "database/DatabaseError.h"

namespace {

// One rule: the engine codes and SQLSTATE values that select it, and its sentence as UTF-8 text.
struct Rule
{
    std::initializer_list<long> codes;
    std::initializer_list<const char *> sqlStates;
    const char *line;
};

// The first rule that fits wins: the more particular ones come first.
const Rule kRules[] = {
    {{isc_cancelled}, {}, "Operace byla přerušena."},
    {{isc_already_opened}, {}, "Databázi má otevřenou jiný program, proto ji nelze otevřít."},
    {{isc_lost_db_connection, isc_conn_lost, isc_att_shutdown, isc_net_read_err, isc_net_write_err,
      isc_network_error},
     {"08006", "08003"},
     "Spojení s databází bylo přerušeno; připojte se znovu."},
    {{isc_login}, {"28000"}, "Přihlášení bylo odmítnuto: neznámý uživatel nebo chybné heslo."},
    {{isc_deadlock, isc_lock_conflict, isc_update_conflict, isc_lock_timeout},
     {"40001"},
     "Záznam právě mění jiná transakce (konflikt zámků); zkuste to znovu, až ji dokončí."},
    {{isc_unique_key_violation, isc_no_dup},
     {},
     "Taková hodnota už v tabulce je: porušen primární nebo jedinečný klíč."},
    {{isc_foreign_key},
     {},
     "Porušen cizí klíč: odkazovaný záznam neexistuje, nebo na mazaný záznam odkazují jiné."},
    {{isc_check_constraint}, {}, "Hodnota nesplňuje podmínku CHECK."},
    {{isc_not_valid}, {}, "Hodnota nesplňuje podmínku sloupce (NOT NULL nebo doménu)."},
    {{isc_dsql_relation_err}, {"42S02"}, "Tabulka nebo pohled neexistuje."},
    {{isc_dsql_field_err}, {"42S22"}, "Sloupec neexistuje."},
    {{isc_dsql_procedure_err}, {}, "Procedura neexistuje."},
};

bool fits(const Rule &rule, const DatabaseError &error)
{
    // A code fits wherever it stands in the status, whether first or among the codes that explain
    // it.
    for (long code : rule.codes) {
        if (error.hasCode(code))
            return true;
    }
    // SQLSTATE is consulted only for an engine error that has both a code and a state, and only
    // after every code of the rule has failed to fit.
    if (error.code() == 0 || error.sqlState().isEmpty())
        return false;
    for (const char *state : rule.sqlStates) {
        if (error.sqlState() == QLatin1String(state))
            return true;
    }
    return false;
}

} // namespace

namespace ErrorText {

QString czechLine(const DatabaseError &error)
{
    // Our own refusals (no code) are Czech already.
    if (error.code() == 0)
        return QString();
    // Rules are tried in table order, so with two rules fitting, the one listed earlier wins: a
    // cancelled operation is named as such before anything else.
    for (const Rule &rule : kRules) {
        if (fits(rule, error))
            return QString::fromUtf8(rule.line);
    }
    return QString();
}

QString explained(const DatabaseError &error)
{
    const QString line = error.isExplained() ? QString() : czechLine(error);
    // An error marked as explained gets no sentence. A message that already begins with the
    // sentence is returned unchanged instead of repeating it, so a refused login reads as the
    // login sentence, a newline, then the engine's text.
    if (line.isEmpty() || error.message().startsWith(line))
        return error.message();
    return line + QLatin1Char('\n') + error.message();
}

} // namespace ErrorText
