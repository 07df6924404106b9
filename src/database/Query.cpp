#include "database/Query.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/FbStatus.h"
#include "database/FieldText.h"
#include "database/Transaction.h"

#include <QHash>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

struct OutColumn
{
    unsigned sqlType = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    FieldType type = FieldType::ftUnknown;
    int chars = 0;
};

int bytesPerChar(unsigned charSet)
{
    switch (charSet & 0xFF) {
    case 3:
        return 3; // UNICODE_FSS
    case 4:
        return 4; // UTF8
    case 5:
    case 6:
    case 44:
    case 56:
    case 57:
    case 64:
        return 2; // SJIS, EUCJ, KSC, BIG5, GB2312, CP943C
    case 69:
        return 4; // GB18030
    default:
        return 1;
    }
}

FieldType mapType(unsigned sqlType, int subType, int scale)
{
    switch (sqlType) {
    case SQL_TEXT:
        return FieldType::ftFixedChar;
    case SQL_VARYING:
        return FieldType::ftString;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (scale == 0)
            return sqlType == SQL_SHORT  ? FieldType::ftSmallint
                   : sqlType == SQL_LONG ? FieldType::ftInteger
                                         : FieldType::ftLargeint;
        return -scale <= 4 ? FieldType::ftBCD : FieldType::ftFMTBcd;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::ftFloat;
    case SQL_TYPE_DATE:
        return FieldType::ftDate;
    case SQL_TYPE_TIME:
        return FieldType::ftTime;
    case SQL_TIMESTAMP:
        return FieldType::ftDateTime;
    case SQL_BLOB:
        return subType == 1 ? FieldType::ftMemo : FieldType::ftBlob;
    case SQL_BOOLEAN:
        return FieldType::ftBoolean;
    case SQL_NULL:
        return FieldType::ftString;
    default:
        return FieldType::ftUnknown;
    }
}

// Replaces :name markers outside literals, quoted names and comments by "?".
QString translateParams(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n &&
                   (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                             sql.at(j) == QLatin1Char('$')))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

struct Query::Prepared
{
    FbRef<Firebird::IStatement> statement;
    FbRef<Firebird::IMessageMetadata> inMeta;
    FbRef<Firebird::IMessageMetadata> outMeta;
    std::vector<unsigned char> inBuffer;
    std::vector<unsigned char> outBuffer;
    std::vector<OutColumn> columns;
    unsigned type = 0;
    unsigned flags = 0;

    ~Prepared()
    {
        if (!statement)
            return;
        try {
            FbStatus st;
            statement->free(&st);
            if (!st.failed())
                statement.take();
        } catch (...) {
        }
    }
};

Query::Query(Connection &connection, QObject *parent) : Dataset(parent), m_connection(connection)
{
    m_connection.registerQuery(this);
}

Query::~Query()
{
    m_connection.unregisterQuery(this);
}

void Query::setSql(const QString &sql)
{
    if (isActive())
        close();
    m_prepared.reset();
    m_sql = sql;
    m_params.clear();
}

void Query::setParam(const QString &name, const QString &value)
{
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
    if (!m_prepared)
        return false;
    if (m_type == StatementType::Select || m_type == StatementType::SelectForUpdate)
        return true;
    return (m_type == StatementType::ExecProcedure || m_type == StatementType::DmlReturning) &&
           !m_prepared->columns.empty();
}

void Query::prepare()
{
    if (m_prepared)
        return;
    if (!m_connection.isOpen())
        throw DatabaseError(QStringLiteral("Databáze není připojena."));
    m_paramNames.clear();
    const QString sql = m_params.isEmpty() ? m_sql : translateParams(m_sql, m_paramNames);
    m_translatedSql = sql.toUtf8();

    auto p = std::make_unique<Prepared>();
    FbStatus st;
    p->statement.reset(m_connection.attachment()->prepare(&st, m_connection.transaction().handle(), 0,
                                                          m_translatedSql.constData(), 3,
                                                          Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    st.check();
    p->type = p->statement->getType(&st);
    st.check();
    p->flags = p->statement->getFlags(&st);
    st.check();
    p->inMeta.reset(p->statement->getInputMetadata(&st));
    st.check();
    p->outMeta.reset(p->statement->getOutputMetadata(&st));
    st.check();

    const unsigned outCount = p->outMeta->getCount(&st);
    st.check();
    QVector<FieldDef> defs;
    defs.reserve(int(outCount));
    p->columns.resize(outCount);
    for (unsigned i = 0; i < outCount; ++i) {
        OutColumn &c = p->columns[i];
        c.sqlType = p->outMeta->getType(&st, i) & ~1u;
        c.subType = p->outMeta->getSubType(&st, i);
        c.scale = p->outMeta->getScale(&st, i);
        c.length = p->outMeta->getLength(&st, i);
        c.charSet = p->outMeta->getCharSet(&st, i);
        c.offset = p->outMeta->getOffset(&st, i);
        c.nullOffset = p->outMeta->getNullOffset(&st, i);
        st.check();
        c.type = mapType(c.sqlType, c.subType, c.scale);
        FieldDef d;
        d.name = QString::fromUtf8(p->outMeta->getAlias(&st, i));
        d.relation = QString::fromUtf8(p->outMeta->getRelation(&st, i)).trimmed();
        d.origin = QString::fromUtf8(p->outMeta->getField(&st, i)).trimmed();
        const bool nullable = p->outMeta->isNullable(&st, i);
        st.check();
        d.type = c.type;
        d.required = !nullable;
        if (c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) {
            c.chars = int(c.length) / bytesPerChar(c.charSet);
            d.size = c.chars;
        } else if (isDecimalType(c.type)) {
            d.size = -c.scale;
            d.scale = -c.scale;
        }
        // Duplicate names get a suffix, as a dataset needs unique field names.
        QString base = d.name;
        for (int k = 1;; ++k) {
            bool clash = false;
            for (const FieldDef &e : defs)
                clash = clash || e.name.compare(d.name, Qt::CaseInsensitive) == 0;
            if (!clash)
                break;
            d.name = base + QLatin1Char('_') + QString::number(k);
        }
        defs.append(d);
    }
    p->outBuffer.assign(p->outMeta->getMessageLength(&st), 0);
    st.check();

    switch (p->type) {
    case isc_info_sql_stmt_select:
        m_type = StatementType::Select;
        break;
    case isc_info_sql_stmt_select_for_upd:
        m_type = StatementType::SelectForUpdate;
        break;
    case isc_info_sql_stmt_exec_procedure:
        m_type = StatementType::ExecProcedure;
        break;
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
        m_type = outCount > 0 ? StatementType::DmlReturning : StatementType::Other;
        break;
    default:
        m_type = StatementType::Other;
        break;
    }
    m_table.reset(defs);
    m_prepared = std::move(p);
}

void Query::bindParams()
{
    Prepared &p = *m_prepared;
    FbStatus st;
    const unsigned count = p.inMeta->getCount(&st);
    st.check();
    if (count == 0) {
        p.inBuffer.clear();
        return;
    }
    if (int(count) != m_paramNames.size())
        throw DatabaseError(QStringLiteral("Příkaz očekává %1 parametrů.").arg(count));
    // Every parameter goes as text; the engine converts it to the column's type.
    QVector<QByteArray> values;
    for (const QString &name : m_paramNames) {
        QByteArray v;
        bool found = false;
        for (const auto &pr : m_params) {
            if (pr.first.compare(name, Qt::CaseInsensitive) == 0) {
                v = pr.second.toUtf8();
                found = true;
            }
        }
        if (!found)
            throw DatabaseError(QStringLiteral("Parametr \"%1\" nemá hodnotu.").arg(name));
        values << v;
    }
    FbRef<Firebird::IMetadataBuilder> builder(p.inMeta->getBuilder(&st));
    st.check();
    for (unsigned i = 0; i < count; ++i) {
        builder->setType(&st, i, SQL_VARYING + 1);
        builder->setLength(&st, i, unsigned(qMax(1, int(values[int(i)].size()))));
        builder->setCharSet(&st, i, 4);
        st.check();
    }
    p.inMeta.reset(builder->getMetadata(&st));
    st.check();
    p.inBuffer.assign(p.inMeta->getMessageLength(&st), 0);
    st.check();
    for (unsigned i = 0; i < count; ++i) {
        const unsigned off = p.inMeta->getOffset(&st, i);
        const unsigned nullOff = p.inMeta->getNullOffset(&st, i);
        st.check();
        const QByteArray &v = values[int(i)];
        const auto len = std::uint16_t(v.size());
        std::memcpy(&p.inBuffer[off], &len, 2);
        std::memcpy(&p.inBuffer[off + 2], v.constData(), size_t(v.size()));
        std::int16_t notNull = 0;
        std::memcpy(&p.inBuffer[nullOff], &notNull, 2);
    }
}

void Query::open()
{
    if (isActive())
        close();
    prepare();
    if (!returnsRows())
        throw DatabaseError(QStringLiteral("Příkaz nevrací žádná data."));
    bindParams();
    m_table.clearRows();
    try {
        fetchRows(m_table, 0, nullptr);
    } catch (...) {
        m_table.clearRows();
        throw;
    }
    m_fetched = m_table.rowCount();
    m_current = m_table.rowCount() > 0 ? 0 : -1;
    setActive(true);
}

void Query::stream(int rowsPerChunk, const ChunkSink &sink)
{
    if (isActive())
        close();
    prepare();
    if (!returnsRows())
        throw DatabaseError(QStringLiteral("Příkaz nevrací žádná data."));
    bindParams();
    ColumnTable chunk(m_table.defs());
    fetchRows(chunk, qMax(1, rowsPerChunk), &sink);
}

void Query::fetchRows(ColumnTable &table, int chunkRows, const ChunkSink *sink)
{
    Prepared &p = *m_prepared;
    Firebird::ITransaction *tra = m_connection.transaction().handle();
    Firebird::IAttachment *att = m_connection.attachment();
    FbStatus st;
    unsigned char *buf = p.outBuffer.data();
    const size_t ncols = p.columns.size();
    std::string blobData;
    std::vector<char> segment(65535);

    auto readRow = [&]() {
        for (size_t i = 0; i < ncols; ++i) {
            const OutColumn &c = p.columns[i];
            ColumnTable::Column &col = table.column(int(i));
            std::int16_t nullFlag;
            std::memcpy(&nullFlag, buf + c.nullOffset, 2);
            if (nullFlag || c.sqlType == SQL_NULL) {
                col.appendNull();
                continue;
            }
            const unsigned char *v = buf + c.offset;
            switch (c.sqlType) {
            case SQL_TEXT: {
                const char *s = reinterpret_cast<const char *>(v);
                size_t len = c.length;
                if (c.charSet != 1) {
                    // The engine pads to the byte length; keep exactly the declared number of characters.
                    while (len > 0 && s[len - 1] == ' ')
                        --len;
                    int chars = 0;
                    for (size_t k = 0; k < len; ++k)
                        chars += (static_cast<unsigned char>(s[k]) & 0xC0) != 0x80;
                    if (chars < c.chars) {
                        blobData.assign(s, len);
                        blobData.append(size_t(c.chars - chars), ' ');
                        col.appendBytes(blobData.data(), blobData.size());
                        break;
                    }
                }
                col.appendBytes(s, len);
                break;
            }
            case SQL_VARYING: {
                std::uint16_t len;
                std::memcpy(&len, v, 2);
                col.appendBytes(reinterpret_cast<const char *>(v + 2), len);
                break;
            }
            case SQL_SHORT: {
                std::int16_t x;
                std::memcpy(&x, v, 2);
                col.appendInt(x);
                break;
            }
            case SQL_LONG:
            case SQL_TYPE_DATE: {
                std::int32_t x;
                std::memcpy(&x, v, 4);
                col.appendInt(x);
                break;
            }
            case SQL_TYPE_TIME: {
                std::uint32_t x;
                std::memcpy(&x, v, 4);
                col.appendInt(std::int64_t(x));
                break;
            }
            case SQL_INT64: {
                std::int64_t x;
                std::memcpy(&x, v, 8);
                col.appendInt(x);
                break;
            }
            case SQL_TIMESTAMP: {
                std::int32_t d;
                std::uint32_t t;
                std::memcpy(&d, v, 4);
                std::memcpy(&t, v + 4, 4);
                col.appendInt(ValueTime::stamp(d, std::int32_t(t)));
                break;
            }
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, v, 4);
                col.appendDouble(double(x));
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double x;
                std::memcpy(&x, v, 8);
                col.appendDouble(x);
                break;
            }
            case SQL_BOOLEAN:
                col.appendInt(*v ? 1 : 0);
                break;
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, v, sizeof id);
                FbRef<Firebird::IBlob> blob(att->openBlob(&st, tra, &id, 0, nullptr));
                st.check();
                blobData.clear();
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&st, unsigned(segment.size()), segment.data(), &got);
                    if (r == Firebird::IStatus::RESULT_OK || r == Firebird::IStatus::RESULT_SEGMENT) {
                        blobData.append(segment.data(), got);
                        continue;
                    }
                    if (r == Firebird::IStatus::RESULT_NO_DATA)
                        break;
                    st.check();
                    break;
                }
                blob->close(&st);
                if (!st.failed())
                    blob.take();
                st.check();
                col.appendBytes(blobData.data(), blobData.size());
                break;
            }
            default:
                col.appendNull();
                break;
            }
        }
        table.commitRow();
        if (sink && table.rowCount() >= chunkRows) {
            (*sink)(std::move(table));
            table.reset(m_table.defs());
        }
    };

    if (p.flags & Firebird::IStatement::FLAG_HAS_CURSOR) {
        FbRef<Firebird::IResultSet> rs(p.statement->openCursor(
            &st, tra, p.inMeta.get(), p.inBuffer.empty() ? nullptr : p.inBuffer.data(), p.outMeta.get(), 0));
        st.check();
        for (;;) {
            const int r = rs->fetchNext(&st, buf);
            if (r != Firebird::IStatus::RESULT_OK)
                break;
            readRow();
        }
        st.check();
        rs->close(&st);
        if (!st.failed())
            rs.take();
        st.check();
    } else {
        // A procedure or a statement with RETURNING gives one row.
        p.statement->execute(&st, tra, p.inMeta.get(), p.inBuffer.empty() ? nullptr : p.inBuffer.data(),
                             p.outMeta.get(), buf);
        st.check();
        readRow();
    }
    if (sink && table.rowCount() > 0)
        (*sink)(std::move(table));
}

QString Query::plan() const
{
    if (!m_prepared)
        return QString();
    FbStatus st;
    const char *text = m_prepared->statement->getPlan(&st, false);
    if (st.failed() || !text)
        return QString();
    return QString::fromUtf8(text).trimmed();
}

bool Query::changesData() const
{
    if (!m_prepared)
        return false;
    switch (m_prepared->type) {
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
    if (!m_prepared)
        return -1;
    FbStatus st;
    const ISC_UINT64 n = m_prepared->statement->getAffectedRecords(&st);
    return st.failed() ? -1 : qint64(n);
}

void Query::openFetched(const QVector<FieldDef> &defs)
{
    if (isActive())
        close();
    m_table.reset(defs);
    m_fetched = 0;
    m_current = -1;
    setActive(true);
}

void Query::appendFetched(ColumnTable &&rows)
{
    m_fetched += rows.rowCount();
    appendRows(std::move(rows));
}

void Query::execSql()
{
    if (isActive())
        close();
    prepare();
    // Transaction statements act on the connection's own transaction, which keeps track of it.
    switch (m_prepared->type) {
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
    bindParams();
    Prepared &p = *m_prepared;
    FbStatus st;
    p.statement->execute(&st, m_connection.transaction().handle(), p.inMeta.get(),
                         p.inBuffer.empty() ? nullptr : p.inBuffer.data(),
                         p.columns.empty() ? nullptr : p.outMeta.get(),
                         p.columns.empty() ? nullptr : p.outBuffer.data());
    st.check();
}

void Query::close()
{
    const bool wasActive = isActive();
    m_prepared.reset();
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
    ColumnTable kept(m_table.defs());
    for (int row = 0; row < m_fetched; ++row) {
        for (int col = 0; col < m_table.columnCount(); ++col)
            kept.column(col).appendNull();
        kept.commitRow();
        for (int col = 0; col < m_table.columnCount(); ++col)
            FieldText::store(kept, row, col, FieldText::value(m_table, row, col), settings());
    }
    m_table = std::move(kept);
    m_current = m_table.rowCount() - 1;
    notifyData();
}

void Query::applyUpdates()
{
    m_failedRow = -1;
    if (pendingInserts() <= 0)
        return;
    QString relation;
    for (const FieldDef &d : fieldDefs()) {
        if (d.relation.isEmpty() || d.origin.isEmpty() || (!relation.isEmpty() && d.relation != relation))
            throw DatabaseError(QStringLiteral("Záznamy nelze uložit: výsledek nepochází z jedné tabulky."));
        relation = d.relation;
    }
    Firebird::ITransaction *tra = m_connection.transaction().handle();
    Firebird::IAttachment *att = m_connection.attachment();

    // One prepared insert per set of non-null columns, so omitted columns take their defaults.
    struct Insert
    {
        FbRef<Firebird::IStatement> statement;
        FbRef<Firebird::IMessageMetadata> meta;
        std::vector<unsigned char> buffer;
        struct Param
        {
            int column;
            unsigned type;
            int scale;
            unsigned length;
            unsigned offset;
            unsigned nullOffset;
        };
        std::vector<Param> params; // read from the metadata once per statement, not per value
        ~Insert()
        {
            if (!statement)
                return;
            FbStatus st;
            statement->free(&st);
            if (!st.failed())
                statement.take();
        }
    };
    QHash<QByteArray, std::shared_ptr<Insert>> inserts;
    FbStatus st;
    const int ncols = fieldCount();
    for (int row = m_fetched; row < recordCount(); ++row) {
        m_failedRow = row;
        QByteArray key(ncols, '0');
        for (int c = 0; c < ncols; ++c)
            if (!isNull(row, c))
                key[c] = '1';
        std::shared_ptr<Insert> &ins = inserts[key];
        if (!ins) {
            ins = std::make_shared<Insert>();
            QStringList names, marks;
            std::vector<int> columns;
            for (int c = 0; c < ncols; ++c) {
                if (key[c] == '1') {
                    columns.push_back(c);
                    names << quoteIdentifier(field(c).origin);
                    marks << QStringLiteral("?");
                }
            }
            const QString sql =
                names.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(relation))
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoteIdentifier(relation), names.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", ")));
            ins->statement.reset(att->prepare(&st, tra, 0, sql.toUtf8().constData(), 3,
                                              Firebird::IStatement::PREPARE_PREFETCH_METADATA));
            st.check();
            ins->meta.reset(ins->statement->getInputMetadata(&st));
            st.check();
            ins->buffer.assign(ins->meta->getMessageLength(&st), 0);
            st.check();
            for (size_t k = 0; k < columns.size(); ++k) {
                const unsigned i = unsigned(k);
                Insert::Param prm;
                prm.column = columns[k];
                prm.type = ins->meta->getType(&st, i) & ~1u;
                prm.scale = ins->meta->getScale(&st, i);
                prm.length = ins->meta->getLength(&st, i);
                prm.offset = ins->meta->getOffset(&st, i);
                prm.nullOffset = ins->meta->getNullOffset(&st, i);
                st.check();
                ins->params.push_back(prm);
            }
        }
        unsigned char *buf = ins->buffer.data();
        for (const Insert::Param &prm : ins->params) {
            const int c = prm.column;
            const unsigned type = prm.type;
            const int scale = prm.scale;
            const unsigned length = prm.length;
            const std::int16_t notNull = 0;
            std::memcpy(buf + prm.nullOffset, &notNull, 2);
            const Value v = value(row, c);
            unsigned char *dst = buf + prm.offset;
            auto refuse = [&]() -> void {
                throw DatabaseError(QStringLiteral("Hodnotu \"%1\" nelze uložit do pole %2.")
                                        .arg(FieldText::text(v, field(c), settings()), field(c).name));
            };
            auto asBytes = [&]() -> QByteArray {
                if (v.kind == Value::Kind::Text || v.kind == Value::Kind::Bytes)
                    return v.bytes;
                return FieldText::text(v, field(c), settings()).toUtf8();
            };
            auto asScaled = [&](int decimals) -> std::int64_t {
                switch (v.kind) {
                case Value::Kind::Int:
                case Value::Kind::Bool:
                    return FieldText::rescaleDecimal(v.i, 0, decimals);
                case Value::Kind::Decimal:
                    return FieldText::rescaleDecimal(v.i, v.scale, decimals);
                case Value::Kind::Double:
                    return std::llround(v.d * double(FieldText::powerOfTen(decimals)));
                default:
                    refuse();
                }
                return 0;
            };
            auto asDouble = [&]() -> double {
                switch (v.kind) {
                case Value::Kind::Int:
                case Value::Kind::Bool:
                    return double(v.i);
                case Value::Kind::Decimal:
                    return double(v.i) / double(FieldText::powerOfTen(v.scale));
                case Value::Kind::Double:
                    return v.d;
                default:
                    refuse();
                }
                return 0;
            };
            // A scaled integer of the parameter's width; a value that does not fit is refused.
            auto putScaled = [&](auto width) {
                using T = decltype(width);
                const std::int64_t x = asScaled(-scale);
                if constexpr (sizeof(T) < sizeof(std::int64_t)) {
                    if (x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max())
                        refuse();
                }
                const T y = T(x);
                std::memcpy(dst, &y, sizeof y);
            };
            switch (type) {
            case SQL_TEXT:
            case SQL_VARYING: {
                const QByteArray b = asBytes();
                if (unsigned(b.size()) > length)
                    throw DatabaseError(QStringLiteral("Hodnota pole %1 je delší než %2 bajtů.")
                                            .arg(field(c).name)
                                            .arg(length));
                if (type == SQL_TEXT) {
                    std::memset(dst, ' ', length);
                    std::memcpy(dst, b.constData(), size_t(b.size()));
                } else {
                    const auto len = std::uint16_t(b.size());
                    std::memcpy(dst, &len, 2);
                    std::memcpy(dst + 2, b.constData(), size_t(b.size()));
                }
                break;
            }
            case SQL_SHORT:
                putScaled(std::int16_t());
                break;
            case SQL_LONG:
                putScaled(std::int32_t());
                break;
            case SQL_INT64:
                putScaled(std::int64_t());
                break;
            case SQL_FLOAT: {
                const auto x = float(asDouble());
                std::memcpy(dst, &x, 4);
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                const double x = asDouble();
                std::memcpy(dst, &x, 8);
                break;
            }
            case SQL_BOOLEAN: {
                if (v.kind != Value::Kind::Bool && v.kind != Value::Kind::Int)
                    refuse();
                *dst = v.i ? 1 : 0;
                break;
            }
            case SQL_TYPE_DATE: {
                std::int32_t d = 0;
                if (v.kind == Value::Kind::Date)
                    d = std::int32_t(v.i);
                else if (v.kind == Value::Kind::DateTime)
                    d = ValueTime::stampDays(v.i);
                else
                    refuse();
                std::memcpy(dst, &d, 4);
                break;
            }
            case SQL_TYPE_TIME: {
                std::uint32_t t = 0;
                if (v.kind == Value::Kind::Time)
                    t = std::uint32_t(v.i);
                else if (v.kind == Value::Kind::DateTime)
                    t = std::uint32_t(ValueTime::stampTime(v.i));
                else
                    refuse();
                std::memcpy(dst, &t, 4);
                break;
            }
            case SQL_TIMESTAMP: {
                std::int64_t stamp = 0;
                if (v.kind == Value::Kind::DateTime)
                    stamp = v.i;
                else if (v.kind == Value::Kind::Date)
                    stamp = ValueTime::stamp(std::int32_t(v.i), 0);
                else
                    refuse();
                const std::int32_t d = ValueTime::stampDays(stamp);
                const auto t = std::uint32_t(ValueTime::stampTime(stamp));
                std::memcpy(dst, &d, 4);
                std::memcpy(dst + 4, &t, 4);
                break;
            }
            case SQL_BLOB: {
                const QByteArray b = asBytes();
                ISC_QUAD id;
                FbRef<Firebird::IBlob> blob(att->createBlob(&st, tra, &id, 0, nullptr));
                st.check();
                for (int pos = 0; pos < b.size(); pos += 65535) {
                    const int n = qMin(65535, int(b.size()) - pos);
                    blob->putSegment(&st, unsigned(n), b.constData() + pos);
                    st.check();
                }
                blob->close(&st);
                if (!st.failed())
                    blob.take();
                st.check();
                std::memcpy(dst, &id, sizeof id);
                break;
            }
            default:
                refuse();
            }
        }
        ins->statement->execute(&st, tra, ins->meta.get(), buf, nullptr, nullptr);
        st.check();
    }
    m_failedRow = -1;
    m_fetched = recordCount();
}

QString quoteIdentifier(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}
