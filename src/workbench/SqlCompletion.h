#pragma once

#include "database/SqlNames.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include "workbench/CompletionCatalog.h"

// What the SQL editor offers to complete at the caret.
namespace SqlCompletion {

struct Offer
{
    int start = 0;        // offset of the typed part that the chosen item replaces, up to the caret
    QStringList items;    // to insert as they are: names quoted where they must be, sorted
    bool members = false; // the columns of one relation, after "name."
};

// Offers at the caret (an offset of text):
// - after "name." the columns of the relation the name stands for in the statement under the
//   caret (an alias given in FROM, JOIN, UPDATE, INTO or USING, or the relation's own name);
// - otherwise, only when everywhere (Ctrl+Space): keywords and functions of Firebird 3, tables
//   and views, procedures, the user's functions and the columns of the statement's relations;
//   system tables only to a word that starts RDB$, MON$ or SEC$. What the place asks for comes
//   first: the procedures after EXECUTE PROCEDURE; tables and views after UPDATE, INTO and
//   DELETE FROM; these and the selectable procedures after FROM, JOIN and a comma of a FROM list.
// Either way those that start with the word before the caret (any letter case; an opening
// quotation mark is part of the word). Nothing inside a literal or a comment.
Offer offers(const QString &text, int caret, const CompletionCatalog &catalog, bool everywhere);

// The relations a statement names, by their aliases and by their own names: an unquoted name in
// capitals, a quoted one as written.
QHash<QString, QString> relationsOf(const QString &statement);

// Quoting of names as Firebird needs it.
using SqlNames::needsQuoting;
using SqlNames::sqlName;

const QStringList &keywords();
const QStringList &functions();
using SqlNames::isReservedWord;

} // namespace SqlCompletion
