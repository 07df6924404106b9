#pragma once

#include "database/ConnectionUser.h"
#include "database/Dataset.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class Connection;
class FbStatement;

// A statement on a connection. Open fetches every record into the dataset at once (text blobs
// as text, other blobs as bytes), so the result stays readable after a commit. Records appended
// to a result of one table become inserts sent by applyUpdates.
class Query : public Dataset, private ConnectionUser
{
    Q_OBJECT

public:
    enum class StatementType { Select, SelectForUpdate, ExecProcedure, DmlReturning, Other };

    explicit Query(Connection &connection, QObject *parent = nullptr);
    ~Query() override;

    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    // Named parameters such as :tname (see sqlParameters), bound as text the engine converts to
    // each parameter's type; nullopt binds NULL. Names compare in any letter case.
    void setParam(const QString &name, const std::optional<QString> &value);
    // The statement's parameters, each name once, and after prepare() the type the engine
    // expects for each (empty where it cannot tell).
    QStringList parameterNames() const;
    QStringList parameterTypes() const;

    void prepare();
    StatementType statementType() const { return m_type; }
    // The type the engine expects for each parameter of sql, one per name as parameterNames()
    // gives them (empty where it cannot tell). Prepared in the connection's transaction when one is
    // open, else in a short read-only one of its own, so nothing is started or left open. Throws
    // DatabaseError when the statement cannot be prepared.
    static QStringList describeParameters(Connection &connection, const QString &sql);
    // The engine's plan of the prepared statement; empty when it has none (DDL and the like).
    // detailed: the explained plan, as isql shows it with SET EXPLAIN ON.
    QString plan(bool detailed = false) const;
    // An insert, update, delete or executed procedure: a statement whose count of records means
    // records changed.
    bool changesData() const;
    // Records inserted, updated, deleted or fetched by the statement's last run, -1 when unknown.
    qint64 affectedRecords() const;
    // Whether the prepared statement gives records: a select, a procedure with outputs, or a
    // statement with RETURNING.
    bool returnsRows() const;

    void open();
    // Opens with the statement's columns and none of its records, fetching nothing: a table to
    // append records to without reading those it holds.
    void openWithoutRows();
    void execSql();
    void close();

    // Fetches the records in chunks of at most rowsPerChunk and hands each chunk over as a table of
    // its own, keeping nothing: for writing a result as it comes. The query stays closed. The sink
    // may be called from whichever thread calls stream(). Given a pool, the chunks take the memory of
    // those given back to it.
    using ChunkSink = std::function<void(ColumnTable &&chunk)>;
    void stream(int rowsPerChunk, const ChunkSink &sink, ChunkPool *pool = nullptr);

    // A result fetched elsewhere (on a worker thread) and handed over in chunks: opens with these
    // columns and no records, then grows by each chunk. Nothing is prepared here.
    void openFetched(const QVector<FieldDef> &defs);
    void appendFetched(ColumnTable &&rows);

    // Sends the appended records as one insert each, with the values as parameters.
    void applyUpdates();
    int pendingInserts() const { return recordCount() - m_fetched; }
    // Row of the record whose insert failed in the last applyUpdates, or -1.
    int failedRow() const { return m_failedRow; }
    // Drops the appended records that were not sent.
    void cancelUpdates();
    // Records appended and written elsewhere (the grid) count as fetched from now on.
    void keepAppended() { m_fetched = recordCount(); }
    // Takes records out of the result (those deleted in the database); the controls are told once.
    void removeRecords(QVector<int> rows);

private:
    void connectionClosing() override;
    // Closes, prepares and binds a statement that must give records.
    void prepareRows();
    void fetchRows(ColumnTable &table, int chunkRows, const ChunkSink *sink, ChunkPool *pool);
    void bindParams();

    Connection &m_connection;
    QString m_sql;
    QByteArray m_translatedSql;
    QStringList m_paramNames;          // one per marker, in order
    QVector<unsigned> m_paramSqlTypes; // the engine's type of each marker, before coercion
    QStringList m_paramTypeNames;
    QVector<QPair<QString, std::optional<QString>>> m_params;
    StatementType m_type = StatementType::Other;
    std::unique_ptr<FbStatement> m_statement;
    int m_fetched = 0;
    int m_failedRow = -1;
};

// Quotes a name from the catalogue for use in SQL: "NAME", inner quotation marks doubled.
QString quoteIdentifier(const QString &name);
