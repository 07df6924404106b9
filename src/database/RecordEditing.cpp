/*
 * Edits single records of a query result directly in the one table behind it. describe inspects
 * the result's columns, the catalogue and the query's plan to decide what may change, giving a
 * reason wherever something may not. write applies one insert, update or delete through
 * parameters. It finds an existing record's RDB$DB_KEY by primary key or by the values read, then
 * reads the stored row back so defaults and triggers show. writeAll runs several writes,
 * optionally under a savepoint so that a failure undoes the whole batch.
 */
#include "database/RecordEditing.h"

#include <QSet>
#include <cstdint>

#include "database/CharacterSet.h"
#include "database/ColumnTable.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/FbMessage.h"
#include "database/FbStatement.h"
#include "database/FbStatus.h"
#include "database/FieldText.h"
#include "database/ReadTransaction.h"
#include "database/SqlNames.h"
#include "database/Transaction.h"
#include "sql/SqlParameters.h"

namespace {

using Rows = QVector<QVector<Value>>;

// describe gives this reason when the columns come from several relations or the plan has more
// than one stream.
const QString kOneTable =
    QStringLiteral("Výsledek spojuje více zdrojů (spojení, sjednocení nebo odvozenou tabulku); v mřížce "
                   "lze měnit jen výsledek jedné tabulky.");

struct Ran
{
    Rows rows;
    // Stays -1 for statements read through a cursor; otherwise it is taken from the engine after
    // execute.
    qint64 affected = -1;
};

// Runs a statement with its values bound as parameters and reads whatever it gives.
Ran run(Connection &connection, Firebird::ITransaction *tra, const QString &sql, const QVector<Value> &params,
        const RegionalSettings &settings, const QVector<FieldDef> &defs = {})
{
    const CharacterSet charSet = CharacterSet::ofStatements(connection.charSet());
    FbStatement statement(connection.attachment(), tra, charSet.encode(sql), charSet);
    FbMessage::Io io(connection.attachment(), tra, settings);
    // Only as many values as both sides have are bound. A parameter beyond defs is encoded with an
    // empty field name.
    for (int i = 0; i < params.size() && i < statement.input().count(); ++i)
        statement.input().encode(i, params[i], defs.value(i).name, io);
    ColumnTable table(statement.output().fieldDefs());
    Ran ran;
    if (statement.hasCursor()) {
        FbRef<Firebird::IResultSet> cursor = statement.openCursor(tra);
        FbStatus st;
        while (true) {
            const int r = cursor->fetchNext(&st, statement.output().buffer());
            // The status is checked before the result code, so an error reported alongside a row
            // is thrown rather than read as data.
            st.check();
            if (r != Firebird::IStatus::RESULT_OK)
                break;
            statement.output().decodeRow(table, io);
        }
        cursor->close(&st);
        if (!st.failed())
            cursor.take();
        st.check();
    } else {
        statement.execute(tra);
        // An executed statement gives at most one row, and only when it has outputs, as with
        // INSERT ... RETURNING.
        if (statement.output().count() > 0)
            statement.output().decodeRow(table, io);
        ran.affected = statement.affectedRecords();
    }
    // Rows are copied out as Values, so callers do not need the column table.
    for (int r = 0; r < table.rowCount(); ++r) {
        QVector<Value> row;
        row.reserve(table.columnCount());
        for (int c = 0; c < table.columnCount(); ++c)
            row << FieldText::value(table, r, c);
        ran.rows << row;
    }
    return ran;
}

QString textOf(const Value &v)
{
    // Only text and bytes give text; any other kind, null included, gives an empty string.
    return v.kind == Value::Kind::Text || v.kind == Value::Kind::Bytes ? QString::fromUtf8(v.bytes)
                                                                       : QString();
}

// The first result column of each name in the table, so a column read twice is written once.
QVector<int> firstOccurrences(const QVector<FieldDef> &defs, const QString &relation)
{
    QVector<int> columns;
    QSet<QString> seen;
    for (int c = 0; c < defs.size(); ++c) {
        // Columns of other relations and expressions are skipped. For example, defs ID, NAME, ID
        // of table T give {0, 1}.
        if (defs[c].relation != relation || defs[c].origin.isEmpty() || seen.contains(defs[c].origin))
            continue;
        seen.insert(defs[c].origin);
        columns << c;
    }
    return columns;
}

QString gone()
{
    return QStringLiteral("Záznam v databázi už není: mezitím ho někdo smazal, nebo změnil jeho klíč. "
                          "Načtěte výsledek znovu.");
}

// The record's RDB$DB_KEY, found by the primary key or by the values read.
Value locate(Connection &connection, Firebird::ITransaction *tra, const EditTarget &target,
             const QVector<FieldDef> &defs, const QVector<Value> &original, const RegionalSettings &settings)
{
    QStringList conditions;
    QVector<Value> params;
    QVector<FieldDef> paramDefs;
    const bool byKey = !target.keyColumns.isEmpty();
    const QVector<int> columns = byKey ? target.keyColumns : firstOccurrences(defs, target.relation);
    for (int c : columns) {
        // Without a key, blobs and arrays are left out of the comparison. IS NOT DISTINCT FROM
        // lets a read NULL match a stored NULL.
        if (!byKey && (isBlobType(defs[c].type) || defs[c].type == FieldType::ftArray))
            continue;
        const QString name = SqlNames::quoted(defs[c].origin);
        conditions << (byKey ? name + QStringLiteral(" = ?")
                             : name + QStringLiteral(" IS NOT DISTINCT FROM ?"));
        params << original.value(c);
        paramDefs << defs[c];
    }
    // Fetching two rows is enough to tell no match, one match and several matches apart.
    QString sql = QStringLiteral("SELECT FIRST 2 RDB$DB_KEY FROM ") + SqlNames::quoted(target.relation);
    // With no usable condition the select is unfiltered, so it succeeds only when the table holds
    // exactly one record.
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    const Rows rows = run(connection, tra, sql, params, settings, paramDefs).rows;
    if (rows.isEmpty())
        throw DatabaseError(gone());
    if (rows.size() > 1)
        throw DatabaseError(
            QStringLiteral("Záznam nelze jednoznačně určit: výsledek neobsahuje primární klíč tabulky %1 a "
                           "stejné hodnoty má více záznamů. Nic se nezměnilo.")
                .arg(target.relation));
    return rows.first().value(0);
}

} // namespace

namespace RecordEditing {

int planStreams(const QString &plan)
{
    // The main query's plan comes last; those of subqueries come before it.
    const int at = plan.lastIndexOf(QStringLiteral("PLAN"));
    // Only the text after the last PLAN is scanned. For example, "PLAN (T NATURAL)" leaves " (T
    // NATURAL)", which counts 1.
    const QString main = at < 0 ? plan : plan.mid(at + 4);
    QStringList words;
    QString word;
    for (const QChar ch : main) {
        // Letters, digits, _, $ and quotation marks build words. Commas and parentheses become
        // words of their own, and other characters only separate.
        if (ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('$') ||
            ch == QLatin1Char('"')) {
            word += ch;
        } else {
            if (!word.isEmpty())
                words << word;
            word.clear();
            if (ch == QLatin1Char(',') || ch == QLatin1Char('(') || ch == QLatin1Char(')'))
                words << QString(ch);
        }
    }
    if (!word.isEmpty())
        words << word;
    int streams = 0;
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        // Any join method means at least two streams, so the scan stops at 2.
        if (w == QLatin1String("JOIN") || w == QLatin1String("MERGE") || w == QLatin1String("HASH"))
            return 2;
        // A stream is read naturally, through an index, or in an index's order (which may name
        // indexes to filter by as well).
        if (w == QLatin1String("NATURAL") || w == QLatin1String("ORDER"))
            ++streams;
        else if (w == QLatin1String("INDEX") && !(i >= 2 && words[i - 2] == QLatin1String("ORDER")))
            ++streams;
    }
    // A plan naming no stream, such as an empty text, gives 0, which describe rejects.
    return streams;
}

void checkValue(const FieldDef &def, const Value &value)
{
    // NULL passes unless the column is required.
    if (value.isNull()) {
        if (def.required)
            throw DatabaseError(
                QStringLiteral("Sloupec %1 musí mít hodnotu (NOT NULL); prázdnou hodnotu (NULL) nepřijme.")
                    .arg(def.name));
        return;
    }
    // Only decimal values going into a decimal column stored in 2 or 4 bytes are range-checked.
    if (value.kind == Value::Kind::Decimal && isDecimalType(def.type) &&
        (def.storedBytes == 2 || def.storedBytes == 4)) {
        // A NUMERIC of few digits is kept in a 16- or 32-bit integer: the engine would overflow.
        const std::int64_t limit = def.storedBytes == 2 ? 32767 : 2147483647;
        std::int64_t unscaled = value.i;
        // The value is rescaled to the column's scale, saturating at INT64_MAX so an overflow
        // still fails below. For example, 12.5 (i=125, scale 1) for a column of scale 2 becomes
        // 1250.
        for (int s = value.scale; s < def.scale; ++s)
            unscaled = unscaled > INT64_MAX / 10 || unscaled < INT64_MIN / 10 ? INT64_MAX : unscaled * 10;
        // The allowed range is the signed integer's, for example -32768 to 32767 for 2 bytes. The
        // message shows the limit with a comma before its last scale digits, so 32767 at scale 2
        // reads 327,67.
        if (unscaled > limit || unscaled < -limit - 1)
            throw DatabaseError(
                QStringLiteral("Číslo je pro sloupec %1 příliš velké: sloupec pojme nejvýše %2.")
                    .arg(def.name)
                    .arg(QString::number(limit).insert(QString::number(limit).size() - def.scale,
                                                       def.scale > 0 ? QStringLiteral(",") : QString())));
    }
    // Length checks apply only when the column declares a size and the value is text or bytes.
    if (def.size <= 0 || (value.kind != Value::Kind::Text && value.kind != Value::Kind::Bytes))
        return;
    if (isTextType(def.type) && !isBlobType(def.type)) {
        // Length counts code points rather than bytes, so "č" counts 1 though it takes 2 UTF-8
        // bytes.
        const qsizetype chars = QString::fromUtf8(value.bytes).toUcs4().size();
        if (chars > def.size)
            throw DatabaseError(QStringLiteral("Text je pro sloupec %1 příliš dlouhý: má %2 znaků, sloupec "
                                               "jich pojme %3.")
                                    .arg(def.name)
                                    .arg(chars)
                                    .arg(def.size));
    } else if ((def.type == FieldType::ftBytes || def.type == FieldType::ftVarBytes) &&
               value.bytes.size() > def.size) {
        throw DatabaseError(QStringLiteral("Hodnota je pro sloupec %1 příliš dlouhá: má %2 bajtů, sloupec "
                                           "jich pojme %3.")
                                .arg(def.name)
                                .arg(value.bytes.size())
                                .arg(def.size));
    }
}

EditTarget describe(Connection &connection, const QString &sql, const QVector<FieldDef> &defs)
{
    EditTarget target;
    // Each result column gets one reason, where empty means editable. They are filled only after
    // every whole-table check has passed.
    for (int c = 0; c < defs.size(); ++c)
        target.columnReasons << QString();
    QString relation;
    // Expression columns are skipped. Any two columns from different relations make the result
    // uneditable.
    for (const FieldDef &d : defs) {
        if (d.relation.isEmpty() || d.origin.isEmpty())
            continue;
        if (!relation.isEmpty() && d.relation != relation) {
            target.reason = kOneTable;
            return target;
        }
        relation = d.relation;
    }
    if (relation.isEmpty()) {
        target.reason = QStringLiteral("Výsledek nemá sloupce z tabulky (jen výrazy, souhrny nebo výstup "
                                       "procedury), proto ho nelze v mřížce měnit.");
        return target;
    }
    if (!connection.attachment())
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    ReadTransaction tra(connection);
    const RegionalSettings settings;
    const QVector<Value> name{Value::fromText(relation)};

    const Rows about =
        run(connection, tra.get(),
            QStringLiteral(
                "SELECT CASE WHEN RDB$VIEW_BLR IS NULL THEN 0 ELSE 1 END, COALESCE(RDB$SYSTEM_FLAG, 0), "
                "TRIM(TRAILING FROM RDB$OWNER_NAME), CURRENT_USER, CURRENT_ROLE FROM RDB$RELATIONS "
                "WHERE RDB$RELATION_NAME = ?"),
            name, settings)
            .rows;
    // A name missing from RDB$RELATIONS is treated as a procedure's output.
    if (about.isEmpty()) {
        target.reason = QStringLiteral("Výstup procedury %1 nelze v mřížce měnit.").arg(relation);
        return target;
    }
    // The first column of about is 1 for a view. It is followed by the system flag, the owner, the
    // current user and the role.
    const bool view = about[0][0].i != 0;
    if (view) {
        // A view of one table is changed through it; one over several (even with triggers, whose
        // records RDB$DB_KEY cannot find again) stays read-only.
        const Rows sources =
            run(connection, tra.get(),
                QStringLiteral("SELECT COUNT(*) FROM RDB$VIEW_RELATIONS WHERE RDB$VIEW_NAME = ?"), name,
                settings)
                .rows;
        // Exactly one base relation is required, so counts of 0 and of 2 both end here.
        if (sources.isEmpty() || sources[0][0].i != 1) {
            target.reason = QStringLiteral("Pohled %1 čte víc tabulek, proto ho v mřížce nelze měnit; změňte "
                                           "tabulky, ze kterých čte.")
                                .arg(relation);
            return target;
        }
    }
    if (about[0][1].i != 0) {
        target.reason = QStringLiteral("Systémovou tabulku %1 nelze v mřížce měnit.").arg(relation);
        return target;
    }

    // One stream: a join of the table with itself would otherwise pass for one table.
    {
        const QList<SqlParameter> markers = sqlParameters(sql);
        const QString text = markers.isEmpty() ? sql : withPlaceholders(sql, markers);
        const CharacterSet charSet = CharacterSet::ofStatements(connection.charSet());
        FbStatement statement(connection.attachment(), tra.get(), charSet.encode(text), charSet);
        // The query is prepared again only to read its plan. Anything but one stream, such as T
        // joined to itself, rejects editing.
        if (planStreams(statement.plan(false)) != 1) {
            target.reason = kOneTable;
            return target;
        }
    }

    const QString owner = textOf(about[0][2]);
    // User and role are trimmed here; the owner was already trimmed in SQL.
    const QString user = textOf(about[0][3]).trimmed();
    const QString role = textOf(about[0][4]).trimmed();
    // The owner, SYSDBA and the RDB$ADMIN role may update every column, insert and delete without
    // the grants being read.
    bool mayUpdateAll =
        owner == user || user == QLatin1String("SYSDBA") || role == QLatin1String("RDB$ADMIN");
    QSet<QString> mayUpdate;
    target.canInsert = target.canDelete = mayUpdateAll;
    if (!mayUpdateAll) {
        const Rows rights =
            run(connection, tra.get(),
                QStringLiteral(
                    "SELECT TRIM(TRAILING FROM RDB$PRIVILEGE), TRIM(TRAILING FROM RDB$FIELD_NAME) "
                    "FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = ? AND RDB$OBJECT_TYPE = 0 AND "
                    "RDB$USER IN (CURRENT_USER, 'PUBLIC', CURRENT_ROLE)"),
                name, settings)
                .rows;
        for (const QVector<Value> &r : rights) {
            const QString privilege = textOf(r[0]);
            if (privilege == QLatin1String("U")) {
                if (r[1].isNull())
                    mayUpdateAll = true;
                else
                    mayUpdate.insert(textOf(r[1]));
            } else if (privilege == QLatin1String("I")) {
                target.canInsert = true;
            } else if (privilege == QLatin1String("D")) {
                target.canDelete = true;
            }
        }
    }

    const Rows columns =
        run(connection, tra.get(),
            QStringLiteral(
                "SELECT TRIM(TRAILING FROM rf.RDB$FIELD_NAME), CASE WHEN f.RDB$COMPUTED_BLR IS NULL "
                "THEN 0 ELSE 1 END, COALESCE(f.RDB$DIMENSIONS, 0), CASE WHEN rf.RDB$BASE_FIELD IS NULL "
                "THEN 0 ELSE 1 END FROM RDB$RELATION_FIELDS rf JOIN "
                "RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = ?"),
            name, settings)
            .rows;
    QSet<QString> computed, arrays;
    for (const QVector<Value> &r : columns) {
        // A view's column that is no column of its table is an expression.
        if (r[1].i != 0 || (view && r[3].i == 0))
            computed.insert(textOf(r[0]));
        if (r[2].i != 0)
            arrays.insert(textOf(r[0]));
    }
    QSet<QString> seen;
    bool anyColumn = false;
    for (int c = 0; c < defs.size(); ++c) {
        const FieldDef &d = defs[c];
        QString &why = target.columnReasons[c];
        // Reasons are tried in this order: expression, computed, array, repeated column, missing
        // right. The first that applies wins.
        if (d.relation.isEmpty() || d.origin.isEmpty())
            why = QStringLiteral("Sloupec je výraz, ne sloupec tabulky.");
        else if (computed.contains(d.origin))
            why = view ? QStringLiteral("Sloupec pohledu je výraz, ne sloupec tabulky.")
                       : QStringLiteral("Vypočtený sloupec (COMPUTED BY) nelze měnit.");
        else if (arrays.contains(d.origin) || d.type == FieldType::ftArray)
            why = QStringLiteral("Pole (ARRAY) nelze v mřížce měnit.");
        else if (seen.contains(d.origin))
            why = QStringLiteral("Sloupec je ve výsledku vícekrát; měnit lze jeho první výskyt.");
        else if (!mayUpdateAll && !mayUpdate.contains(d.origin))
            why = QStringLiteral("Nemáte právo tento sloupec měnit.");
        // The origin is recorded even for uneditable columns, so every later occurrence is marked
        // as repeated.
        if (!d.origin.isEmpty())
            seen.insert(d.origin);
        anyColumn = anyColumn || why.isEmpty();
    }
    // The table stays editable as long as any one of update, insert or delete is allowed.
    if (!anyColumn && !target.canInsert && !target.canDelete) {
        target.reason = QStringLiteral("Nemáte právo tabulku %1 měnit.").arg(relation);
        return target;
    }

    const Rows key =
        run(connection, tra.get(),
            QStringLiteral("SELECT TRIM(TRAILING FROM s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS "
                           "rc JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME WHERE "
                           "rc.RDB$RELATION_NAME = ? AND rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                           "ORDER BY s.RDB$FIELD_POSITION"),
            name, settings)
            .rows;
    // Key columns are mapped to result positions in key order. If any key column is missing from
    // the result, the key is dropped and records are located by their values instead.
    for (const QVector<Value> &k : key) {
        const QString column = textOf(k[0]);
        int found = -1;
        for (int c = 0; c < defs.size() && found < 0; ++c)
            if (defs[c].relation == relation && defs[c].origin == column)
                found = c;
        if (found < 0) {
            target.keyColumns.clear();
            break;
        }
        target.keyColumns << found;
    }
    // relation is set only here; every earlier return leaves it empty with a reason set.
    target.relation = relation;
    return target;
}

QVector<Value> write(Connection &connection, const EditTarget &target, const QVector<FieldDef> &defs,
                     const RecordChange &change, const RegionalSettings &settings)
{
    if (!target.editable())
        throw DatabaseError(target.reason);
    if (!connection.attachment())
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    Firebird::ITransaction *tra = connection.transaction().handle();
    const QString table = SqlNames::quoted(target.relation);
    // Only the first occurrence of each table column is written or read back.
    const QVector<int> columns = firstOccurrences(defs, target.relation);

    Value dbKey;
    using Kind = RecordChange::Kind;
    if (change.kind == Kind::Insert) {
        if (!target.canInsert)
            throw DatabaseError(
                QStringLiteral("Nemáte právo vkládat záznamy do tabulky %1.").arg(target.relation));
        QStringList names, marks;
        QVector<Value> params;
        QVector<FieldDef> paramDefs;
        for (int c : columns) {
            // An insert sends only the changed, editable columns, and the rest take their
            // defaults. With none, DEFAULT VALUES is used.
            if (!change.changed.value(c) || !target.columnEditable(c))
                continue;
            checkValue(defs[c], change.values.value(c));
            names << SqlNames::quoted(defs[c].origin);
            marks << QStringLiteral("?");
            params << change.values.value(c);
            paramDefs << defs[c];
        }
        const QString sql =
            names.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING RDB$DB_KEY").arg(table)
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING RDB$DB_KEY")
                      .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        // RETURNING RDB$DB_KEY gives the new record's key for the read-back.
        const Rows rows = run(connection, tra, sql, params, settings, paramDefs).rows;
        // Without a key the new record cannot be read back, so this throws.
        if (rows.isEmpty() || rows.first().value(0).isNull())
            throw DatabaseError(QStringLiteral("Databáze nevrátila vložený záznam."));
        dbKey = rows.first().value(0);
    } else {
        if (change.kind == Kind::Delete && !target.canDelete)
            throw DatabaseError(
                QStringLiteral("Nemáte právo mazat záznamy z tabulky %1.").arg(target.relation));
        // Updates and deletes first find the record as it was read, by key or by values.
        dbKey = locate(connection, tra, target, defs, change.original, settings);
        if (change.kind == Kind::Delete) {
            const Ran ran =
                run(connection, tra, QStringLiteral("DELETE FROM %1 WHERE RDB$DB_KEY = ?").arg(table),
                    {dbKey}, settings);
            // If nothing was affected, the record vanished between locate and the delete.
            if (ran.affected == 0)
                throw DatabaseError(gone());
            return {};
        }
        QStringList sets;
        QVector<Value> params;
        QVector<FieldDef> paramDefs;
        for (int c : columns) {
            if (!change.changed.value(c))
                continue;
            // Unlike an insert, an update throws on a changed column that cannot be edited instead
            // of skipping it.
            if (!target.columnEditable(c))
                throw DatabaseError(
                    QStringLiteral("Sloupec %1 nelze měnit: %2").arg(defs[c].name, target.columnReasons[c]));
            checkValue(defs[c], change.values.value(c));
            sets << SqlNames::quoted(defs[c].origin) + QStringLiteral(" = ?");
            params << change.values.value(c);
            paramDefs << defs[c];
        }
        // With nothing changed, no update runs, but the record is still read back.
        if (!sets.isEmpty()) {
            // The key is the last parameter, matching the WHERE placeholder after the SET list.
            params << dbKey;
            const Ran ran = run(connection, tra,
                                QStringLiteral("UPDATE %1 SET %2 WHERE RDB$DB_KEY = ?")
                                    .arg(table, sets.join(QStringLiteral(", "))),
                                params, settings, paramDefs);
            if (ran.affected == 0)
                throw DatabaseError(gone());
        }
    }

    // What the engine stored: defaults, triggers and computed columns included.
    QVector<Value> stored = change.kind == Kind::Insert ? change.values : change.original;
    // Starts from the row as read, or as entered for an insert, overlaid with the changed values
    // and sized to the column count.
    stored.resize(defs.size());
    for (int c = 0; c < defs.size(); ++c)
        if (change.changed.value(c) && c < change.values.size())
            stored[c] = change.values[c];
    // Without table columns, the overlaid values are returned with no read-back.
    if (columns.isEmpty())
        return stored;
    QStringList names;
    for (int c : columns)
        names << SqlNames::quoted(defs[c].origin);
    const Rows back = run(connection, tra,
                          QStringLiteral("SELECT %1 FROM %2 WHERE RDB$DB_KEY = ?")
                              .arg(names.join(QStringLiteral(", ")), table),
                          {dbKey}, settings)
                          .rows;
    if (back.isEmpty())
        throw DatabaseError(gone());
    for (int c = 0; c < defs.size(); ++c) {
        if (defs[c].relation != target.relation || defs[c].origin.isEmpty())
            continue;
        // Each result column of the table, duplicates included, takes the value read back for its
        // origin; expression columns keep the earlier value.
        const int at = names.indexOf(SqlNames::quoted(defs[c].origin));
        if (at >= 0)
            stored[c] = back.first().value(at);
    }
    return stored;
}

QVector<QVector<Value>> writeAll(Connection &connection, const EditTarget &target,
                                 const QVector<FieldDef> &defs, const QVector<RecordChange> &changes,
                                 const RegionalSettings &settings, bool savepoint)
{
    // Runs a statement without parameters in the connection's transaction.
    const auto plain = [&](const QString &sql) {
        run(connection, connection.transaction().handle(), sql, {}, settings);
    };
    // With savepoint set, a failed write undoes the earlier writes of this batch but not the
    // transaction's earlier work.
    if (savepoint)
        plain(QStringLiteral("SAVEPOINT VELURION_GRID"));
    QVector<QVector<Value>> stored;
    try {
        for (const RecordChange &change : changes)
            stored << write(connection, target, defs, change, settings);
    } catch (...) {
        // The rollback is tried only while the transaction is active. Its own failure is swallowed
        // so the original error propagates.
        if (savepoint && connection.transaction().isActive()) {
            try {
                plain(QStringLiteral("ROLLBACK TO SAVEPOINT VELURION_GRID"));
            } catch (...) {
            }
        }
        throw;
    }
    // The savepoint is released only after every write has succeeded.
    if (savepoint)
        plain(QStringLiteral("RELEASE SAVEPOINT VELURION_GRID ONLY"));
    // Gives one stored row per change, in order; a delete contributes an empty row.
    return stored;
}

} // namespace RecordEditing
