/*
 * Runs one SQL statement through the connection. prepare checks the text, turns named markers into
 * positional placeholders, encodes the text in the connection's statement character set and
 * records each marker's engine type. bindParams then retypes every input as text and encodes the
 * values given to setParam. open fetches all rows into the dataset's table, stream hands them out
 * in chunks, and execSql runs a statement without reading a result, sending COMMIT and ROLLBACK to
 * the connection's transaction. Records appended after the first m_fetched rows are pending, and
 * applyUpdates writes them as inserts.
 */
#include "database/Query.h"

#include "database/CharacterSet.h"
#include "database/Connection.h"
#include "database/SqlNames.h"
#include "database/DatabaseError.h"
#include "database/FbMessage.h"
#include "database/FbStatement.h"
#include "database/FieldText.h"
#include "database/ReadTransaction.h"
#include "database/Transaction.h"
#include "sql/SqlParameters.h"
#include "sql/SqlText.h"

#include <QHash>
#include <algorithm>
#include <QRegularExpression>

namespace {

// A number typed with the Czech decimal comma ("12,5"), which the engine reads only with a point.
bool isCommaDecimal(const QString &text)
{
    // Matches "12,5", " -,5 " or "+3,0"; it does not match "1,234,5" or "12.5". Digits before the
    // comma are optional, but digits after it are required.
    static const QRegularExpression kCommaDecimal(QStringLiteral("^\\s*[+-]?\\d*,\\d+\\s*$"));
    return kCommaDecimal.match(text).hasMatch();
}

bool isNumeric(unsigned sqlType)
{
    // These are the engine's integer and floating types. Only parameters of these types get the
    // comma-to-point rewrite in bindParams.
    switch (sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return true;
    default:
        return false;
    }
}

Query::StatementType typeOfStatement(unsigned type, bool withOutput)
{
    // Insert, update and delete become DmlReturning only when they have output columns. For
    // example, an INSERT without RETURNING gives Other.
    switch (type) {
    case isc_info_sql_stmt_select:
        return Query::StatementType::Select;
    case isc_info_sql_stmt_select_for_upd:
        return Query::StatementType::SelectForUpdate;
    case isc_info_sql_stmt_exec_procedure:
        return Query::StatementType::ExecProcedure;
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
        return withOutput ? Query::StatementType::DmlReturning : Query::StatementType::Other;
    default:
        return Query::StatementType::Other;
    }
}

// An insert of the columns marked '1' in the key; with none, the table's defaults.
QString insertSql(const QString &relation, const QVector<FieldDef> &defs, const QByteArray &key)
{
    // key holds one '0' or '1' per column of defs. For example, key "101" over origins A, B, C
    // gives INSERT INTO "T" ("A", "C") VALUES (?, ?).
    QStringList names, marks;
    for (int c = 0; c < defs.size(); ++c) {
        if (key[c] == '1') {
            names << quoteIdentifier(defs[c].origin);
            marks << QStringLiteral("?");
        }
    }
    // When the key is all '0', there is no column list, so every column takes its default.
    if (names.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(relation));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoteIdentifier(relation), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

} // namespace

Query::Query(Connection &connection, QObject *parent) : Dataset(parent), m_connection(connection)
{
    // The query registers so the connection can call connectionClosing. The destructor unregisters
    // it.
    m_connection.addUser(this);
}

Query::~Query()
{
    m_connection.removeUser(this);
}

void Query::connectionClosing()
{
    // Drops the prepared statement and the fetched table while the attachment still exists.
    close();
}

void Query::setSql(const QString &sql)
{
    // New text invalidates the prepared statement and every parameter value, so parameters must be
    // set after setSql.
    if (isActive())
        close();
    m_statement.reset();
    m_sql = sql;
    m_params.clear();
}

void Query::setParam(const QString &name, const std::optional<QString> &value)
{
    // Names compare without case, so setting :ID and then :id updates the same entry rather than
    // adding a second one.
    for (auto &p : m_params) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_params.append({name, value});
}

bool Query::returnsRows() const
{
    if (!m_statement)
        return false;
    // A select always gives rows. A procedure or a DML statement gives rows only with output
    // columns, so a procedure without outputs gives false.
    if (m_type == StatementType::Select || m_type == StatementType::SelectForUpdate)
        return true;
    return (m_type == StatementType::ExecProcedure || m_type == StatementType::DmlReturning) &&
           m_statement->output().count() > 0;
}

void Query::prepare()
{
    // Once prepared, further calls do nothing until setSql or close drops the statement.
    if (m_statement)
        return;
    if (!m_connection.isOpen())
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    // Every path that sends text (the window, scripts, velurion-cli's SQL) ends here.
    if (const std::optional<SqlText::Position> at = SqlText::findEarlyEnd(m_sql))
        throw DatabaseError(SqlText::earlyEndMessage(*at));
    // The three marker lists are rebuilt together. m_paramNames has one entry per marker, so a
    // name used twice appears twice.
    m_paramNames.clear();
    m_paramSqlTypes.clear();
    m_paramTypeNames.clear();
    const QList<SqlParameter> markers = sqlParameters(m_sql);
    for (const SqlParameter &p : markers)
        m_paramNames << p.name;
    // Text without markers goes to the engine unchanged.
    const QString sql = markers.isEmpty() ? m_sql : withPlaceholders(m_sql, markers);
    const CharacterSet charSet = CharacterSet::ofStatements(m_connection.charSet());
    m_translatedSql = charSet.encode(sql);
    auto statement = std::make_unique<FbStatement>(
        m_connection.attachment(), m_connection.transaction().handle(), m_translatedSql, charSet);
    // m_statement is still empty here. If anything below throws before the move, a later call
    // prepares again from scratch.
    m_type = typeOfStatement(statement->type(), statement->output().count() > 0);
    for (int i = 0; i < statement->input().count(); ++i) {
        // The type is recorded before bindParams retypes every input as text, so isNumeric sees
        // the engine's own type.
        m_paramSqlTypes << statement->input().item(i).sqlType;
        m_paramTypeNames << statement->input().typeName(i);
    }
    // The dataset takes its columns from the output description, even for statements that never
    // fetch.
    m_table.reset(statement->output().fieldDefs());
    m_statement = std::move(statement);
}

void Query::bindParams()
{
    FbStatement &s = *m_statement;
    const int count = s.input().count();
    // With no inputs there is nothing to bind, and any setParam values are ignored.
    if (count == 0)
        return;
    // Inputs are matched to marker names by position, so the two counts must agree.
    if (count != m_paramNames.size())
        throw DatabaseError(QStringLiteral("Příkaz očekává %1 parametrů.").arg(count));
    QVector<Value> values;
    for (int i = 0; i < count; ++i) {
        const QString &name = m_paramNames[i];
        Value v;
        bool found = false;
        // setParam keeps one entry per name, so at most one entry matches.
        for (const auto &pr : m_params) {
            if (pr.first.compare(name, Qt::CaseInsensitive) == 0) {
                // nullopt binds NULL. For a numeric input, "12,5" is sent as "12.5". Any other
                // text is sent unchanged, so "1,5" bound to a VARCHAR stays "1,5".
                if (!pr.second)
                    v = Value::null();
                else if (i < m_paramSqlTypes.size() && isNumeric(m_paramSqlTypes[i]) &&
                         isCommaDecimal(*pr.second))
                    v = Value::fromText(QString(*pr.second).replace(QLatin1Char(','), QLatin1Char('.')));
                else
                    v = Value::fromText(*pr.second);
                found = true;
            }
        }
        // A marker that was never given a value throws; only nullopt binds NULL.
        if (!found)
            throw DatabaseError(QStringLiteral("Parametr \"%1\" nemá hodnotu.").arg(name));
        values << v;
    }
    // Every parameter goes as text; the engine converts it to the column's type.
    FbStatus st;
    // The builder starts from the prepared input description, so each slot can be retyped one by
    // one.
    FbRef<Firebird::IMetadataBuilder> builder(s.input().metadata()->getBuilder(&st));
    st.check();
    for (int i = 0; i < count; ++i) {
        builder->setType(&st, unsigned(i), SQL_VARYING + 1);
        // The length is the value's byte count, but at least 1, so an empty or null value still
        // gets a one-byte slot. For example, "12.5" gets 4.
        builder->setLength(&st, unsigned(i), unsigned(qMax(1, int(values[i].bytes.size()))));
        builder->setCharSet(&st, unsigned(i), 4);
        st.check();
    }
    Firebird::IMessageMetadata *coerced = builder->getMetadata(&st);
    st.check();
    // The retyped description replaces the input message, and the values are then encoded into it
    // in marker order.
    s.setInput(FbMessage(coerced));
    FbMessage::Io io(m_connection.attachment(), m_connection.transaction().handle(), settings());
    for (int i = 0; i < count; ++i)
        s.input().encode(i, values[i], m_paramNames[i], io);
}

void Query::prepareRows()
{
    // close drops the prepared statement, so each open prepares the text anew.
    if (isActive())
        close();
    prepare();
    // This is checked before binding, so a statement without results fails before any parameter is
    // needed.
    if (!returnsRows())
        throw DatabaseError(QStringLiteral("Příkaz nevrací žádná data."));
    bindParams();
}

void Query::open()
{
    prepareRows();
    m_table.clearRows();
    // On failure the partial rows are dropped, and the query stays inactive.
    try {
        fetchRows(m_table, 0, nullptr, nullptr);
    } catch (...) {
        m_table.clearRows();
        throw;
    }
    // Every row read here counts as fetched; rows appended later are pending inserts.
    m_fetched = m_table.rowCount();
    m_current = m_table.rowCount() > 0 ? 0 : -1;
    setActive(true);
}

void Query::openWithoutRows()
{
    prepareRows();
    m_table.clearRows();
    // With nothing fetched, every record appended afterwards is a pending insert.
    m_fetched = 0;
    m_current = -1;
    setActive(true);
}

void Query::stream(int rowsPerChunk, const ChunkSink &sink, ChunkPool *pool)
{
    prepareRows();
    // Without a pool, the chunk is a fresh table with the result's columns. Nothing here marks the
    // query active.
    ColumnTable chunk = pool ? pool->take(m_table.defs(), {}) : ColumnTable(m_table.defs());
    if (!pool)
        chunk.resetForChunk();
    // A rowsPerChunk below 1 is raised to 1, so each row becomes its own chunk.
    fetchRows(chunk, qMax(1, rowsPerChunk), &sink, pool);
}

void Query::fetchRows(ColumnTable &table, int chunkRows, const ChunkSink *sink, ChunkPool *pool)
{
    FbStatement &s = *m_statement;
    Firebird::ITransaction *tra = m_connection.transaction().handle();
    FbMessage &row = s.output();
    FbMessage::Io io(m_connection.attachment(), tra, settings());
    // Runs after every decoded row. When a sink is given and the table reaches chunkRows, the
    // table moves to the sink and is replaced by an empty one. Without a sink, open collects every
    // row in one table.
    const auto handOverFull = [&] {
        if (sink && table.rowCount() >= chunkRows) {
            // The next chunk starts with room for as much text as this one held.
            const std::vector<size_t> textSizes = table.textSizes();
            (*sink)(std::move(table));
            if (pool) {
                table = pool->take(m_table.defs(), textSizes);
            } else {
                table.reset(m_table.defs());
                table.resetForChunk(textSizes);
            }
        }
    };

    // A statement with a cursor is fetched row by row until fetchNext reports anything but OK.
    if (s.hasCursor()) {
        FbRef<Firebird::IResultSet> cursor = s.openCursor(tra);
        FbStatus st;
        for (;;) {
            const int r = cursor->fetchNext(&st, row.buffer());
            // Once the engine has shut the attachment down, a fetch can report a row and leave the
            // error only in the status; unchecked, the last row would repeat for ever.
            st.check();
            if (r != Firebird::IStatus::RESULT_OK)
                break;
            row.decodeRow(table, io);
            handOverFull();
        }
        // The cursor reference is released only after a successful close, and any close error is
        // thrown afterwards.
        cursor->close(&st);
        if (!st.failed())
            cursor.take();
        st.check();
    } else {
        // A procedure or a statement with RETURNING gives one row.
        s.execute(tra);
        // The single output row is decoded from the buffer that execute filled.
        row.decodeRow(table, io);
        handOverFull();
    }
    // The last, partly filled chunk is handed over, but an empty one is not. For example,
    // 2×chunkRows rows give exactly two chunks.
    if (sink && table.rowCount() > 0)
        (*sink)(std::move(table));
}

QString Query::plan(bool detailed) const
{
    return m_statement ? m_statement->plan(detailed) : QString();
}

QStringList Query::describeParameters(Connection &connection, const QString &sql)
{
    if (!connection.isOpen())
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    const QList<SqlParameter> markers = sqlParameters(sql);
    // When the text has no markers, nothing is prepared and no transaction is started.
    const QStringList names = distinctParameterNames(markers);
    if (names.isEmpty())
        return {};
    const ReadTransaction tra(connection);
    QStringList types;
    const CharacterSet charSet = CharacterSet::ofStatements(connection.charSet());
    FbStatement statement(connection.attachment(), tra.get(), charSet.encode(withPlaceholders(sql, markers)),
                          charSet);
    for (const QString &name : names) {
        QString type;
        // For each name, the first marker with that name gives its type. The bound on the input
        // count stops at the inputs the engine described.
        for (int i = 0; i < markers.size() && i < statement.input().count(); ++i) {
            if (markers[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                type = statement.input().typeName(i);
                break;
            }
        }
        // An empty string is appended when no marker matched, so there is always one type per
        // name.
        types << type;
    }
    return types;
}

QStringList Query::parameterNames() const
{
    // The names are read from the text itself, so they are available before prepare.
    return distinctParameterNames(sqlParameters(m_sql));
}

QStringList Query::parameterTypes() const
{
    // One per name: the type of its first marker.
    QStringList types;
    for (const QString &name : parameterNames()) {
        QString type;
        // Before prepare, or after setSql, the lists are empty, so every type is an empty string.
        for (int i = 0; i < m_paramNames.size() && i < m_paramTypeNames.size(); ++i) {
            if (m_paramNames[i].compare(name, Qt::CaseInsensitive) == 0) {
                type = m_paramTypeNames[i];
                break;
            }
        }
        types << type;
    }
    return types;
}

bool Query::changesData() const
{
    if (!m_statement)
        return false;
    // Unlike returnsRows, this counts a procedure whether or not it has outputs.
    switch (m_statement->type()) {
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure:
        return true;
    default:
        return false;
    }
}

qint64 Query::affectedRecords() const
{
    return m_statement ? m_statement->affectedRecords() : -1;
}

void Query::openFetched(const QVector<FieldDef> &defs)
{
    // Closing drops any prepared statement, so the result handed over later is not tied to one
    // here.
    if (isActive())
        close();
    m_table.reset(defs);
    m_fetched = 0;
    m_current = -1;
    setActive(true);
}

void Query::appendFetched(ColumnTable &&rows)
{
    // Appended chunks count as fetched, so they never become pending inserts.
    m_fetched += rows.rowCount();
    appendRows(std::move(rows));
}

void Query::execSql()
{
    if (isActive())
        close();
    // The statement is prepared before the switch because its type comes from the engine's
    // description.
    prepare();
    // Transaction statements act on the connection's own transaction, which keeps track of it.
    switch (m_statement->type()) {
    case isc_info_sql_stmt_commit:
        m_connection.transaction().commit();
        return;
    case isc_info_sql_stmt_rollback:
        m_connection.transaction().rollback();
        return;
    case isc_info_sql_stmt_start_trans:
        throw DatabaseError(QStringLiteral("Příkaz SET TRANSACTION se nepoužívá: transakce se zahajuje "
                                           "sama a končí příkazem COMMIT nebo ROLLBACK."));
    default:
        break;
    }
    // Parameters are bound only for statements that are actually executed. The transaction cases
    // have already returned above.
    bindParams();
    m_statement->execute(m_connection.transaction().handle());
}

void Query::close()
{
    // The state is captured first because the resets below happen whether or not the query was
    // open.
    const bool wasActive = isActive();
    m_statement.reset();
    m_table.reset({});
    m_fetched = 0;
    m_failedRow = -1;
    if (wasActive)
        setActive(false);
}

void Query::cancelUpdates()
{
    if (pendingInserts() <= 0)
        return;
    // The table is rebuilt from its first m_fetched rows, which keeps every fetched record and
    // drops every appended one.
    ColumnTable kept(m_table.defs());
    for (int row = 0; row < m_fetched; ++row)
        kept.appendRowOf(m_table, row);
    m_table = std::move(kept);
    // The cursor moves to the last kept record, or to -1 when none remain.
    m_current = m_table.rowCount() - 1;
    notifyData();
}

void Query::removeRecords(QVector<int> rows)
{
    // The rows are sorted and deduplicated so one pass can match them; for example, {5, 2, 5}
    // becomes {2, 5}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    ColumnTable kept(m_table.defs());
    int next = 0;
    int fetchedGone = 0;
    for (int row = 0; row < m_table.rowCount(); ++row) {
        if (next < rows.size() && rows[next] == row) {
            ++next;
            // Counting removed fetched rows keeps m_fetched as the boundary before the pending
            // rows. For example, with 10 fetched rows, removing {2, 11} sets m_fetched to 9.
            if (row < m_fetched)
                ++fetchedGone;
            continue;
        }
        kept.appendRowOf(m_table, row);
    }
    const int first = rows.first();
    m_table = std::move(kept);
    m_fetched -= fetchedGone;
    // The cursor lands on the first removed position, clamped to the last row. For example,
    // removing row 4 of 5 leaves 4 rows with the cursor on 3.
    m_current = m_table.rowCount() == 0 ? -1 : qMin(first, m_table.rowCount() - 1);
    notifyData();
}

void Query::applyUpdates()
{
    m_failedRow = -1;
    if (pendingInserts() <= 0)
        return;
    QString relation;
    for (const FieldDef &d : fieldDefs()) {
        // Every column must name an origin in one table. An expression column or a second table
        // aborts before anything is sent.
        if (d.relation.isEmpty() || d.origin.isEmpty() || (!relation.isEmpty() && d.relation != relation))
            throw DatabaseError(QStringLiteral("Záznamy nelze uložit: výsledek nepochází z jedné tabulky."));
        relation = d.relation;
    }
    Firebird::ITransaction *tra = m_connection.transaction().handle();
    FbMessage::Io io(m_connection.attachment(), tra, settings());
    // One prepared insert per set of non-null columns, so omitted columns take their defaults.
    QHash<QByteArray, std::shared_ptr<FbStatement>> inserts;
    const CharacterSet charSet = CharacterSet::ofStatements(m_connection.charSet());
    const int ncols = fieldCount();
    for (int row = m_fetched; row < recordCount(); ++row) {
        // m_failedRow is set before each insert, so a throw leaves it on that row. It is reset
        // only after every insert has run.
        m_failedRow = row;
        // For example, the key is "110" when only the third column is null.
        QByteArray key(ncols, '0');
        for (int c = 0; c < ncols; ++c)
            if (!isNull(row, c))
                key[c] = '1';
        // Prepared inserts are cached by key, so rows with the same pattern of nulls reuse one
        // statement.
        std::shared_ptr<FbStatement> &insert = inserts[key];
        if (!insert)
            insert =
                std::make_shared<FbStatement>(m_connection.attachment(), tra,
                                              charSet.encode(insertSql(relation, fieldDefs(), key)), charSet);
        int param = 0;
        for (int c = 0; c < ncols; ++c)
            if (key[c] == '1')
                insert->input().encode(param++, value(row, c), field(c).name, io);
        insert->execute(tra);
    }
    m_failedRow = -1;
    // The inserts ran in the connection's transaction, and nothing is committed here.
    m_fetched = recordCount();
}

QString quoteIdentifier(const QString &name)
{
    return SqlNames::quoted(name);
}
