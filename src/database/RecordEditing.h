#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "database/FieldDef.h"
#include "database/RegionalSettings.h"
#include "database/Value.h"

class Connection;

// What of a fetched result may be changed record by record, and how a record is found again:
// by the table's primary key when the result holds all of it, otherwise by the values read
// (each change finds exactly one record through RDB$DB_KEY, or none is made).
struct EditTarget
{
    QString relation;          // the table; empty when nothing can be changed
    QString reason;            // why not, when relation is empty
    QVector<int> keyColumns;   // result columns of the primary key, in its order; empty: by values
    QStringList columnReasons; // one per result column: empty when it can be changed, else why not
    bool canInsert = false;
    bool canDelete = false;

    bool editable() const { return !relation.isEmpty(); }
    bool columnEditable(int column) const
    {
        return editable() && column >= 0 && column < columnReasons.size() && columnReasons[column].isEmpty();
    }
};

// One record to write, in the result's columns.
struct RecordChange
{
    enum class Kind { Update, Insert, Delete };
    Kind kind = Kind::Update;
    QVector<Value> original; // Update, Delete: the values as they were read
    QVector<Value> values;   // Update, Insert: the values to write
    QVector<bool> changed;   // Update: the columns to set; Insert: the columns given (others take defaults)
};

namespace RecordEditing {

// Reads what of the result of sql (already run; defs are its columns) can be changed: one table
// or a view of one table (not a procedure or a system table) read as one stream, its computed and
// array columns, the user's rights and the primary key. Uses the connection's open transaction, or
// a short read-only one. Throws DatabaseError when the catalogue cannot be read.
EditTarget describe(Connection &connection, const QString &sql, const QVector<FieldDef> &defs);

// The number of streams the engine's plan reads in its main query (joins and unions read several).
int planStreams(const QString &plan);

// Checks a value for a column before it is written: a required column left null, text longer
// than the column; throws DatabaseError saying which column and why.
void checkValue(const FieldDef &def, const Value &value);

// Writes one record in the connection's transaction (started when needed) with every value bound
// as a parameter, and returns the record as stored (defaults and triggers included), in the result's
// columns; a column without a source keeps the value given. Delete returns nothing. Exactly one
// record is changed or none: a record that is gone or cannot be told apart from another is refused.
// Throws DatabaseError.
QVector<Value> write(Connection &connection, const EditTarget &target, const QVector<FieldDef> &defs,
                     const RecordChange &change, const RegionalSettings &settings);

// Writes the changes in order as one unit; with a savepoint, a failure takes back those already
// written in the open transaction (the caller ends the transaction otherwise).
QVector<QVector<Value>> writeAll(Connection &connection, const EditTarget &target,
                                 const QVector<FieldDef> &defs, const QVector<RecordChange> &changes,
                                 const RegionalSettings &settings, bool savepoint);

} // namespace RecordEditing
