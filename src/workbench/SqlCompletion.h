#pragma once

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
//   system tables only once something is typed.
// Either way those that start with the word before the caret (any letter case; an opening
// quotation mark is part of the word). Nothing inside a literal or a comment.
Offer offers(const QString &text, int caret, const CompletionCatalog &catalog, bool everywhere);

// The relations a statement names, by their aliases and by their own names: an unquoted name in
// capitals, a quoted one as written.
QHash<QString, QString> relationsOf(const QString &statement);

// Whether a name from the catalogue has to be written in quotation marks: anything but capitals,
// digits, "_" and "$" after a capital letter, or a reserved word.
bool needsQuoting(const QString &name);
// The name as SQL text: quoted (inner quotation marks doubled) where it needs it.
QString sqlName(const QString &name);

const QStringList &keywords();
const QStringList &functions();
bool isReservedWord(const QString &upperWord);

} // namespace SqlCompletion
