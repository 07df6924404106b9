/*
 * Reads a database's whole catalogue into one DatabaseMetadata through a series of rdb$ and mon$
 * queries on a given connection. Reader::read calls the read steps in a fixed order, because later
 * steps look up what earlier ones cached: the character sets and collations feed the field types,
 * the fields (rdb$fields rows) feed domains, columns and parameters, the index segments feed
 * constraints and indexes, and every object read feeds the grant filter. Rows wraps each query and
 * turns null into empty or zero. readMetadata runs the Reader and, if no transaction was active
 * when it began, commits or rolls back the transaction itself.
 */
#include "metadata/MetadataReader.h"

#include <QHash>
#include <QMap>
#include <algorithm>

#include "database/Connection.h"
#include "database/Query.h"
#include "database/Transaction.h"

namespace {

// One catalogue query, opened at once; null reads as empty or zero.
class Rows
{
public:
    // The query runs in the constructor, so a failing statement throws before any row is read and
    // the Rows object is never built.
    Rows(Connection &connection, const char *sql) : m_query(connection)
    {
        m_query.setSql(QString::fromLatin1(sql));
        m_query.open();
    }

    // Every accessor below reads from the already opened result by row and column index; the
    // column numbers follow the select list of each query.
    int count() const { return m_query.recordCount(); }
    bool isNull(int row, int col) const { return m_query.isNull(row, col); }
    // A name of the catalogue: CHAR columns come padded with blanks.
    QString name(int row, int col) const
    {
        // Null gives an empty string rather than a name of blanks.
        if (m_query.isNull(row, col))
            return {};
        QString s = m_query.text(row, col);
        int end = s.size();
        // Only trailing blanks are cut, so "ABC   " becomes "ABC" while leading and inner blanks
        // stay.
        while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
            --end;
        s.truncate(end);
        return s;
    }
    // A source text or message, exactly as stored.
    QString text(int row, int col) const
    {
        return m_query.isNull(row, col) ? QString() : m_query.text(row, col);
    }
    std::int64_t number(int row, int col) const
    {
        // Null reads as 0, so callers that need another default, such as an increment of 1 or
        // dialect 3, test isNull first.
        return m_query.isNull(row, col) ? 0 : m_query.value(row, col).i;
    }
    // Narrows the 64-bit value to int; used for ids, flags, lengths and positions.
    int integer(int row, int col) const { return int(number(row, col)); }

private:
    Query m_query;
};

// A character set as the field types need it; a lookup of an unknown id with QHash::value yields
// this default: an empty name and one byte per character.
struct CharSet
{
    QString name;
    QString defaultCollation;
    int bytesPerChar = 1;
};

// Gathers the metadata of one connection in m_meta while keeping lookup tables that only the read
// steps use; one Reader serves one read() call.
class Reader
{
public:
    explicit Reader(Connection &connection) : m_connection(connection) {}
    DatabaseMetadata read();

private:
    void readDatabase();
    void readCharSets();
    void readCollations();
    void readFields();
    void readDomains();
    void readGenerators();
    void readExceptions();
    void readRelations();
    void readIndexSegments();
    void readConstraints();
    void readIndexes();
    void readProcedures();
    void readFunctions();
    void readPackages();
    void readTriggers();
    void readRoles();
    void readGrants();
    void readDependencies();
    void readSystemRelations();

    // A parameter from the columns field_source, mechanism (TYPE OF), relation, field, null flag,
    // default, collation and description starting at col.
    ParameterDef parameter(const Rows &r, int row, int col) const;
    // The type of a field of rdb$fields, with a collation id that overrides the field's own (-1: none).
    SqlType fieldType(const QString &fieldSource, int collationId = -1) const;
    // The collation's name for a charset/collation id pair, or empty when the pair is unknown or
    // is the character set's default, so a default collation is never written out.
    QString collationName(int charSetId, int collationId) const;

    Connection &m_connection;
    DatabaseMetadata m_meta;
    // Character sets by id, filled by readCharSets and needed before readFields for byte widths
    // and names.
    QHash<int, CharSet> m_charSets;
    // The key packs the ids so one hash covers all pairs: character set 4 with collation 3 gives 4
    // << 16 | 3 = 262147. It holds a distinct key only while the collation id stays below 65536.
    QHash<qint64, QString> m_collations; // charset << 16 | collation
    // One row of rdb$fields, either a user domain or the engine's own field behind a column or
    // parameter.
    struct Field
    {
        SqlType type;
        // -1 when the catalogue has no character set id for the field.
        int charSetId = -1;
        int collationId = 0;
        bool notNull = false;
        QString defaultSource;
        QString checkSource;
        QString computedSource;
        QString description;
        // True when rdb$system_flag is non-zero; such fields never become domains.
        bool system = false;
    };
    // Keyed by the trimmed field name, which is what columns and parameters name as their field
    // source.
    QHash<QString, Field> m_fields;
    // Index name to its column names in segment position order, for indexes whose system flag is
    // zero.
    QHash<QString, QStringList> m_segments; // columns of the user indexes
};

// The order matters: each step may read the tables of the steps before it, and readGrants must
// come after every object it checks grants against.
DatabaseMetadata Reader::read()
{
    m_meta.databaseName = m_connection.databaseName();
    readDatabase();
    readCharSets();
    readCollations();
    readFields();
    readDomains();
    readGenerators();
    readExceptions();
    readRelations();
    readIndexSegments();
    readConstraints();
    readIndexes();
    readProcedures();
    readFunctions();
    readPackages();
    readTriggers();
    readRoles();
    readGrants();
    readDependencies();
    readSystemRelations();
    return m_meta;
}

void Reader::readSystemRelations()
{
    // The left join keeps a system relation that has no fields, with a null field name; rows come
    // grouped by relation, which the loop relies on.
    Rows r(
        m_connection,
        "select r.rdb$relation_name, f.rdb$field_name from rdb$relations r left join rdb$relation_fields f "
        "on f.rdb$relation_name = r.rdb$relation_name where coalesce(r.rdb$system_flag, 0) <> 0 "
        "order by r.rdb$relation_name, f.rdb$field_position");
    for (int i = 0; i < r.count(); ++i) {
        const QString name = r.name(i, 0);
        // A new entry is started only when the name changes from the previous row, so the order by
        // relation name is what keeps each relation in one entry.
        if (m_meta.systemRelations.isEmpty() || m_meta.systemRelations.last().name != name)
            m_meta.systemRelations.append({name, {}});
        // The null field of a relation without columns adds no column.
        if (!r.isNull(i, 1))
            m_meta.systemRelations.last().columns << r.name(i, 1);
    }
}

void Reader::readDatabase()
{
    // rdb$database and mon$database each hold one row, so the cross join gives one row with the
    // default character set, description, page size and dialect.
    Rows r(m_connection, "select d.rdb$character_set_name, d.rdb$description, m.mon$page_size, "
                         "m.mon$sql_dialect from rdb$database d cross join mon$database m");
    // No row leaves the defaults of DatabaseMetadata in place.
    if (r.count() == 0)
        return;
    m_meta.defaultCharSet = r.name(0, 0);
    // A database without a default character set is reported as NONE.
    if (m_meta.defaultCharSet.isEmpty())
        m_meta.defaultCharSet = QStringLiteral("NONE");
    m_meta.description = r.text(0, 1);
    m_meta.pageSize = r.integer(0, 2);
    m_meta.dialect = r.isNull(0, 3) ? 3 : r.integer(0, 3);
}

void Reader::readCharSets()
{
    Rows cs(m_connection, "select rdb$character_set_id, rdb$character_set_name, rdb$default_collate_name, "
                          "rdb$bytes_per_character from rdb$character_sets");
    for (int i = 0; i < cs.count(); ++i) {
        CharSet c;
        c.name = cs.name(i, 1);
        c.defaultCollation = cs.name(i, 2);
        // A width below one is raised to one, so dividing a byte length by it in readFields never
        // divides by zero.
        c.bytesPerChar = qMax(1, cs.integer(i, 3));
        m_charSets.insert(cs.integer(i, 0), c);
    }
    // The engine's own character sets and collations come with no description; the user's are kept.
    Rows described(m_connection,
                   "select 0, rdb$character_set_name, rdb$description from rdb$character_sets "
                   "where rdb$description is not null "
                   "union all select 1, rdb$collation_name, rdb$description from rdb$collations "
                   "where rdb$system_flag = 1 and rdb$description is not null order by 1, 2");
    // The constant first column tells the two halves of the union apart: 0 rows are character set
    // comments, 1 rows are comments on the engine's collations.
    for (int i = 0; i < described.count(); ++i)
        (described.integer(i, 0) == 0 ? m_meta.charSetComments : m_meta.systemCollationComments)
            .append({described.name(i, 1), described.text(i, 2)});
    Rows co(m_connection,
            "select rdb$character_set_id, rdb$collation_id, rdb$collation_name from rdb$collations");
    // Every collation, system or user, is entered so collationName can name any pair a field uses.
    for (int i = 0; i < co.count(); ++i)
        m_collations.insert(qint64(co.integer(i, 0)) << 16 | co.integer(i, 1), co.name(i, 2));
}

QString Reader::collationName(int charSetId, int collationId) const
{
    const QString name = m_collations.value(qint64(charSetId) << 16 | collationId);
    const auto cs = m_charSets.constFind(charSetId);
    if (name.isEmpty() || (cs != m_charSets.constEnd() && name == cs->defaultCollation))
        return {};
    return name;
}

void Reader::readCollations()
{
    // Only user collations are created by the script, so system ones are left out here.
    Rows c(m_connection,
           "select rdb$collation_name, rdb$character_set_id, rdb$base_collation_name, "
           "rdb$collation_attributes, rdb$specific_attributes, rdb$description from rdb$collations "
           "where coalesce(rdb$system_flag, 0) = 0 order by rdb$collation_name");
    for (int i = 0; i < c.count(); ++i) {
        CollationDef d;
        d.name = c.name(i, 0);
        // An unknown character set id gives an empty name through the default CharSet.
        d.charSet = m_charSets.value(c.integer(i, 1)).name;
        d.base = c.name(i, 2);
        d.attributes = c.integer(i, 3);
        // The engine records the version of its collation library itself; another one may differ.
        QStringList parts = c.text(i, 4).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        parts.erase(
            std::remove_if(parts.begin(), parts.end(),
                           [](const QString &p) { return p.startsWith(QLatin1String("COLL-VERSION=")); }),
            parts.end());
        d.specificAttributes = parts.join(QLatin1Char(';'));
        d.description = c.text(i, 5);
        m_meta.collations.append(d);
    }
}

void Reader::readFields()
{
    // Reads every field, system ones included, because columns and parameters refer to the
    // engine's own fields as well as to domains.
    Rows f(m_connection,
           "select rdb$field_name, rdb$field_type, rdb$field_sub_type, rdb$field_length, rdb$field_scale, "
           "rdb$field_precision, rdb$character_length, rdb$segment_length, rdb$character_set_id, "
           "rdb$collation_id, rdb$null_flag, rdb$default_source, rdb$validation_source, "
           "rdb$computed_source, rdb$description, rdb$system_flag, rdb$dimensions from rdb$fields");
    for (int i = 0; i < f.count(); ++i) {
        Field field;
        SqlType &t = field.type;
        t.fieldType = f.integer(i, 1);
        t.subType = f.integer(i, 2);
        t.length = f.integer(i, 3);
        t.scale = f.integer(i, 4);
        t.precision = f.integer(i, 5);
        t.segmentLength = f.integer(i, 7);
        // A null id is kept as -1 so fieldType and the column code can tell "no character set"
        // from id 0.
        field.charSetId = f.isNull(i, 8) ? -1 : f.integer(i, 8);
        field.collationId = f.integer(i, 9);
        // The code treats these three field types as character types that carry a character
        // length.
        const bool textual = t.fieldType == 14 || t.fieldType == 37 || t.fieldType == 40;
        if (textual) {
            const int bytes = m_charSets.value(field.charSetId).bytesPerChar;
            // Without a stored character length it is derived from the byte length: 40 bytes in a
            // character set of 4 bytes per character gives 10.
            t.charLength = f.isNull(i, 6) ? t.length / qMax(1, bytes) : f.integer(i, 6);
        }
        // Type 261 with sub type 1 is given a character set and collation too, though no character
        // length.
        if (textual || (t.fieldType == 261 && t.subType == 1)) {
            // A text without a character set of its own is in NONE.
            const int cs = qMax(0, field.charSetId);
            t.charSet = m_charSets.value(cs).name;
            t.collation = collationName(cs, field.collationId);
        }
        // Only a flag of exactly 1 counts as NOT NULL; null reads as 0.
        field.notNull = f.integer(i, 10) == 1;
        field.defaultSource = f.text(i, 11);
        field.checkSource = f.text(i, 12);
        field.computedSource = f.text(i, 13);
        field.description = f.text(i, 14);
        field.system = f.integer(i, 15) != 0;
        m_fields.insert(f.name(i, 0), field);
    }
    // Array bounds come one row per dimension in dimension order, appended to the field they name;
    // a dimension of an unknown field is skipped.
    Rows d(m_connection, "select rdb$field_name, rdb$lower_bound, rdb$upper_bound from rdb$field_dimensions "
                         "order by rdb$field_name, rdb$dimension");
    for (int i = 0; i < d.count(); ++i) {
        auto it = m_fields.find(d.name(i, 0));
        if (it != m_fields.end())
            it->type.dimensions.append({d.integer(i, 1), d.integer(i, 2)});
    }
}

// Starts from the field's own type; an unknown field source yields a default SqlType.
SqlType Reader::fieldType(const QString &fieldSource, int collationId) const
{
    const Field field = m_fields.value(fieldSource);
    SqlType t = field.type;
    // The override applies only to types that got a character set in readFields; collationName
    // turns a character set's default into empty, so it is not repeated.
    if (collationId >= 0 && !t.charSet.isEmpty())
        t.collation = collationName(qMax(0, field.charSetId), collationId);
    return t;
}

// Names starting with RDB$ are the fields the engine makes for columns declared without a domain;
// an empty name is never a domain.
bool isUserDomainName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1String("RDB$"));
}

// Domains are the non-system fields with a user name, sorted by name because the hash has no
// order.
void Reader::readDomains()
{
    QStringList names;
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it) {
        if (!it->system && isUserDomainName(it.key()))
            names << it.key();
    }
    names.sort();
    for (const QString &name : names) {
        const Field &f = m_fields[name];
        DomainDef d;
        d.name = name;
        d.type = f.type;
        d.defaultSource = f.defaultSource;
        d.notNull = f.notNull;
        d.checkSource = f.checkSource;
        d.description = f.description;
        m_meta.domains.append(d);
    }
}

void Reader::readGenerators()
{
    // Only user generators; the identity generators of columns are read in readRelations.
    Rows g(m_connection,
           "select rdb$generator_name, rdb$initial_value, rdb$generator_increment, rdb$description "
           "from rdb$generators where coalesce(rdb$system_flag, 0) = 0 order by rdb$generator_name");
    for (int i = 0; i < g.count(); ++i) {
        GeneratorDef d;
        d.name = g.name(i, 0);
        d.initialValue = g.number(i, 1);
        // A null increment means 1, not the 0 that number would give.
        d.increment = g.isNull(i, 2) ? 1 : g.number(i, 2);
        d.description = g.text(i, 3);
        m_meta.generators.append(d);
    }
    // The current values, many generators to a statement.
    const int kPerQuery = 100;
    for (int from = 0; from < m_meta.generators.size(); from += kPerQuery) {
        const int to = qMin(from + kPerQuery, int(m_meta.generators.size()));
        QStringList values;
        for (int i = from; i < to; ++i)
            values << QStringLiteral("gen_id(%1, 0)").arg(quoteIdentifier(m_meta.generators[i].name));
        Query q(m_connection);
        q.setSql(QStringLiteral("select ") + values.join(QStringLiteral(", ")) +
                 QStringLiteral(" from rdb$database"));
        q.open();
        // The row of rdb$database holds column i - from for generator i; with no row the current
        // values stay unset.
        for (int i = from; i < to && q.recordCount() > 0; ++i)
            m_meta.generators[i].currentValue = q.value(0, i - from).i;
    }
}

void Reader::readExceptions()
{
    Rows e(m_connection, "select rdb$exception_name, rdb$message, rdb$description from rdb$exceptions "
                         "where coalesce(rdb$system_flag, 0) = 0 order by rdb$exception_name");
    for (int i = 0; i < e.count(); ++i)
        m_meta.exceptions.append({e.name(i, 0), e.text(i, 1), e.text(i, 2)});
}

void Reader::readRelations()
{
    // One row per user relation; the relation type decides the kind below.
    Rows r(
        m_connection,
        "select rdb$relation_name, rdb$relation_id, rdb$relation_type, rdb$view_source, rdb$external_file, "
        "rdb$owner_name, rdb$description from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
        "order by rdb$relation_name");
    // Relation name to its position in m_meta.relations, so column rows can be added to the right
    // relation.
    QHash<QString, int> index;
    for (int i = 0; i < r.count(); ++i) {
        RelationDef d;
        d.name = r.name(i, 0);
        d.relationId = r.integer(i, 1);
        d.viewSource = r.text(i, 3);
        d.externalFile = r.text(i, 4);
        d.owner = r.name(i, 5);
        d.description = r.text(i, 6);
        switch (r.integer(i, 2)) {
        case 1:
            d.kind = RelationDef::Kind::View;
            break;
        case 2:
            d.kind = RelationDef::Kind::ExternalTable;
            break;
        case 4:
            d.kind = RelationDef::Kind::TemporaryPreserve;
            break;
        case 5:
            d.kind = RelationDef::Kind::TemporaryDelete;
            break;
        // Any other or null relation type is decided by the row itself: a view source makes a
        // view, else an external file makes an external table, else a plain table.
        default:
            d.kind = r.isNull(i, 3) ? (d.externalFile.isEmpty() ? RelationDef::Kind::Table
                                                                : RelationDef::Kind::ExternalTable)
                                    : RelationDef::Kind::View;
        }
        index.insert(d.name, m_meta.relations.size());
        m_meta.relations.append(d);
    }

    // The identity generators are the engine's; their start value belongs to the column.
    QHash<QString, std::int64_t> identityStart;
    Rows g(m_connection, "select rdb$generator_name, rdb$initial_value from rdb$generators "
                         "where rdb$system_flag = 6");
    for (int i = 0; i < g.count(); ++i)
        identityStart.insert(g.name(i, 0), g.number(i, 1));

    // Columns come in field position order within each relation, with the name as tiebreak.
    Rows c(m_connection,
           "select rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$field_source, rf.rdb$null_flag, "
           "rf.rdb$default_source, rf.rdb$collation_id, rf.rdb$description, rf.rdb$identity_type, "
           "rf.rdb$generator_name from rdb$relation_fields rf join rdb$relations r "
           "on r.rdb$relation_name = rf.rdb$relation_name where coalesce(r.rdb$system_flag, 0) = 0 "
           "order by rf.rdb$relation_name, rf.rdb$field_position, rf.rdb$field_name");
    for (int i = 0; i < c.count(); ++i) {
        const auto rel = index.constFind(c.name(i, 0));
        // A column of a relation not read above is skipped.
        if (rel == index.constEnd())
            continue;
        ColumnDef col;
        col.name = c.name(i, 1);
        col.fieldSource = c.name(i, 2);
        const Field field = m_fields.value(col.fieldSource);
        // A column whose field source is a user domain names it; otherwise it keeps the type of
        // the engine's field.
        if (isUserDomainName(col.fieldSource) && !field.system)
            col.domain = col.fieldSource;
        // The column's own collation id, or -1 when it has none, which keeps the field's
        // collation.
        const int collationId = c.isNull(i, 5) ? -1 : c.integer(i, 5);
        col.type = fieldType(col.fieldSource, collationId);
        // Whatever COLLATE the column was given is kept, even one that names the domain's own or the
        // character set's default: the catalogue keeps it, and so does isql's script.
        if (!col.domain.isEmpty() && collationId >= 0)
            col.ownCollation = m_collations.value(qint64(qMax(0, field.charSetId)) << 16 | collationId);
        col.notNull = c.integer(i, 3) == 1;
        col.defaultSource = c.text(i, 4);
        col.description = c.text(i, 6);
        // A computed column's expression lives in its field, not in the column row.
        col.computedSource = field.computedSource;
        // A domain's NOT NULL and default are kept apart from the column's own, so the script can
        // tell what the column adds.
        if (!col.domain.isEmpty()) {
            col.domainNotNull = field.notNull;
            col.domainDefaultSource = field.defaultSource;
        }
        // A non-null identity type marks an identity column; type 0 is taken as ALWAYS, any other
        // as BY DEFAULT, and a generator not found gives a start of 0.
        if (!c.isNull(i, 7)) {
            col.identity = true;
            col.identityAlways = c.integer(i, 7) == 0;
            col.identityStart = identityStart.value(c.name(i, 8));
        }
        m_meta.relations[*rel].columns.append(col);
    }
}

void Reader::readIndexSegments()
{
    Rows s(m_connection, "select s.rdb$index_name, s.rdb$field_name from rdb$index_segments s "
                         "join rdb$indices i on i.rdb$index_name = s.rdb$index_name "
                         "where coalesce(i.rdb$system_flag, 0) = 0 "
                         "order by s.rdb$index_name, s.rdb$field_position");
    // Ordered by index and position, so each list holds the columns in key order.
    for (int i = 0; i < s.count(); ++i)
        m_segments[s.name(i, 0)] << s.name(i, 1);
}

void Reader::readConstraints()
{
    // The inner join with rdb$indices keeps only keys that have an index; for a foreign key, the
    // left joins reach the unique or primary key it references and that key's index.
    Rows k(m_connection,
           "select rc.rdb$constraint_name, rc.rdb$constraint_type, rc.rdb$relation_name, rc.rdb$index_name, "
           "i.rdb$index_type, ref.rdb$update_rule, ref.rdb$delete_rule, uq.rdb$relation_name, "
           "uq.rdb$index_name, i.rdb$description from rdb$relation_constraints rc "
           "join rdb$indices i on i.rdb$index_name = rc.rdb$index_name "
           "left join rdb$ref_constraints ref on ref.rdb$constraint_name = rc.rdb$constraint_name "
           "left join rdb$relation_constraints uq on uq.rdb$constraint_name = ref.rdb$const_name_uq "
           "where rc.rdb$constraint_type in ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY') "
           "order by rc.rdb$relation_name, rc.rdb$constraint_name");
    for (int i = 0; i < k.count(); ++i) {
        ConstraintDef d;
        d.name = k.name(i, 0);
        const QString type = k.name(i, 1);
        // Anything but PRIMARY KEY or UNIQUE is a foreign key, which the where clause makes the
        // only other type.
        d.kind = type == QLatin1String("PRIMARY KEY") ? ConstraintDef::Kind::PrimaryKey
                 : type == QLatin1String("UNIQUE")    ? ConstraintDef::Kind::Unique
                                                      : ConstraintDef::Kind::ForeignKey;
        d.relation = k.name(i, 2);
        d.indexName = k.name(i, 3);
        // Columns come from the index segments; an index absent from m_segments leaves the list
        // empty.
        d.columns = m_segments.value(d.indexName);
        // An index type of 1 is read as descending.
        d.indexDescending = k.integer(i, 4) == 1;
        d.indexDescription = k.text(i, 9);
        if (d.kind == ConstraintDef::Kind::ForeignKey) {
            // Update and delete rules and the referenced side are read only for foreign keys; the
            // left joins leave them null for the other kinds.
            d.updateRule = k.name(i, 5);
            d.deleteRule = k.name(i, 6);
            d.referencedRelation = k.name(i, 7);
            d.referencedColumns = m_segments.value(k.name(i, 8));
        }
        m_meta.constraints.append(d);
    }

    // The check's source is kept with its insert trigger; named as the engine lists them.
    Rows c(m_connection,
           "select rc.rdb$constraint_name, rc.rdb$relation_name, t.rdb$trigger_name, t.rdb$trigger_source "
           "from rdb$relation_constraints rc "
           "join rdb$check_constraints cc on cc.rdb$constraint_name = rc.rdb$constraint_name "
           "join rdb$triggers t on t.rdb$trigger_name = cc.rdb$trigger_name "
           "where rc.rdb$constraint_type = 'CHECK' and t.rdb$trigger_type = 1 "
           "order by rc.rdb$constraint_name");
    for (int i = 0; i < c.count(); ++i) {
        ConstraintDef d;
        d.name = c.name(i, 0);
        d.kind = ConstraintDef::Kind::Check;
        d.relation = c.name(i, 1);
        d.checkTrigger = c.name(i, 2);
        d.checkSource = c.text(i, 3);
        m_meta.constraints.append(d);
    }

    // NOT NULL of a column is a constraint too; only a name the user gave is worth keeping.
    Rows n(m_connection, "select rc.rdb$constraint_name, rc.rdb$relation_name, cc.rdb$trigger_name "
                         "from rdb$relation_constraints rc "
                         "join rdb$check_constraints cc on cc.rdb$constraint_name = rc.rdb$constraint_name "
                         "where rc.rdb$constraint_type = 'NOT NULL' "
                         "and rc.rdb$constraint_name not starting with 'INTEG_'");
    for (int i = 0; i < n.count(); ++i) {
        // Each NOT NULL row scans every relation and column, matching the relation by name and the
        // column by that name.
        for (RelationDef &r : m_meta.relations) {
            if (r.name != n.name(i, 1))
                continue;
            for (ColumnDef &col : r.columns) {
                if (col.name == n.name(i, 2))
                    col.notNullConstraint = n.name(i, 0);
            }
        }
    }
}

void Reader::readIndexes()
{
    // The not exists clause leaves out indexes that back a key, since constraints already carry
    // those.
    Rows x(
        m_connection,
        "select i.rdb$index_name, i.rdb$relation_name, i.rdb$unique_flag, i.rdb$index_type, "
        "i.rdb$index_inactive, i.rdb$expression_source, i.rdb$description from rdb$indices i "
        "where coalesce(i.rdb$system_flag, 0) = 0 and not exists (select 1 from rdb$relation_constraints rc "
        "where rc.rdb$index_name = i.rdb$index_name) order by i.rdb$relation_name, i.rdb$index_name");
    for (int i = 0; i < x.count(); ++i) {
        IndexDef d;
        d.name = x.name(i, 0);
        d.relation = x.name(i, 1);
        d.unique = x.integer(i, 2) == 1;
        // As for keys, an index type of 1 is read as descending.
        d.descending = x.integer(i, 3) == 1;
        d.inactive = x.integer(i, 4) == 1;
        d.expressionSource = x.text(i, 5);
        d.description = x.text(i, 6);
        // An expression index has no segments and keeps an empty column list.
        d.columns = m_segments.value(d.name);
        m_meta.indexes.append(d);
    }
}

// Offsets from col: +0 field source, +1 mechanism, +2 relation, +3 field, +4 null flag, +5
// default, +6 collation id, +7 description; both callers pass 3.
ParameterDef Reader::parameter(const Rows &r, int row, int col) const
{
    ParameterDef d;
    d.fieldSource = r.name(row, col);
    // A null collation id becomes -1, so the field's own collation stays.
    d.type = fieldType(d.fieldSource, r.isNull(row, col + 6) ? -1 : r.integer(row, col + 6));
    const Field field = m_fields.value(d.fieldSource);
    // A mechanism of 1 marks TYPE OF.
    d.typeOf = r.integer(row, col + 1) == 1;
    d.typeOfRelation = r.name(row, col + 2);
    d.typeOfColumn = r.name(row, col + 3);
    // A parameter of TYPE OF COLUMN names a relation and gets no domain even when its field source
    // looks like one.
    if (d.typeOfRelation.isEmpty() && isUserDomainName(d.fieldSource) && !field.system)
        d.domain = d.fieldSource;
    d.notNull = r.integer(row, col + 4) == 1;
    d.defaultSource = r.text(row, col + 5);
    d.description = r.text(row, col + 7);
    return d;
}

void Reader::readProcedures()
{
    // Only stand-alone procedures; packaged ones belong to the package's source.
    Rows p(m_connection,
           "select rdb$procedure_name, rdb$procedure_source, rdb$procedure_type, rdb$engine_name, "
           "rdb$entrypoint, rdb$owner_name, rdb$description from rdb$procedures "
           "where coalesce(rdb$system_flag, 0) = 0 and rdb$package_name is null order by rdb$procedure_name");
    QHash<QString, int> index;
    for (int i = 0; i < p.count(); ++i) {
        ProcedureDef d;
        d.name = p.name(i, 0);
        d.source = p.text(i, 1);
        // A procedure type of 1 makes it selectable.
        d.selectable = p.integer(i, 2) == 1;
        d.engine = p.name(i, 3);
        d.entryPoint = p.name(i, 4);
        d.owner = p.name(i, 5);
        d.description = p.text(i, 6);
        index.insert(d.name, m_meta.procedures.size());
        m_meta.procedures.append(d);
    }
    // Ordered by procedure, then parameter type and number, so inputs and outputs each keep their
    // declared order.
    Rows a(m_connection,
           "select rdb$procedure_name, rdb$parameter_name, rdb$parameter_type, rdb$field_source, "
           "rdb$parameter_mechanism, rdb$relation_name, rdb$field_name, rdb$null_flag, rdb$default_source, "
           "rdb$collation_id, rdb$description from rdb$procedure_parameters where rdb$package_name is null "
           "order by rdb$procedure_name, rdb$parameter_type, rdb$parameter_number");
    for (int i = 0; i < a.count(); ++i) {
        const auto proc = index.constFind(a.name(i, 0));
        // Parameters of procedures not read above are skipped.
        if (proc == index.constEnd())
            continue;
        ParameterDef d = parameter(a, i, 3);
        d.name = a.name(i, 1);
        // Parameter type 0 goes to the inputs, any other to the outputs.
        ProcedureDef &target = m_meta.procedures[*proc];
        (a.integer(i, 2) == 0 ? target.inputs : target.outputs).append(d);
    }
}

void Reader::readFunctions()
{
    // Only stand-alone functions, both PSQL or external functions and legacy UDFs, told apart by
    // the legacy flag.
    Rows f(m_connection,
           "select rdb$function_name, rdb$function_source, rdb$deterministic_flag, rdb$engine_name, "
           "rdb$entrypoint, rdb$legacy_flag, rdb$module_name, rdb$return_argument, rdb$owner_name, "
           "rdb$description from rdb$functions where coalesce(rdb$system_flag, 0) = 0 "
           "and rdb$package_name is null order by rdb$function_name");
    QHash<QString, int> index;
    for (int i = 0; i < f.count(); ++i) {
        FunctionDef d;
        d.name = f.name(i, 0);
        d.source = f.text(i, 1);
        d.deterministic = f.integer(i, 2) == 1;
        d.engine = f.name(i, 3);
        d.entryPoint = f.name(i, 4); // padded by the catalogue
        d.legacy = f.integer(i, 5) == 1;
        d.moduleName = f.name(i, 6);
        d.returnArgument = f.integer(i, 7);
        d.owner = f.name(i, 8);
        d.description = f.text(i, 9);
        index.insert(d.name, m_meta.functions.size());
        m_meta.functions.append(d);
    }
    // Arguments in position order, with the type columns that only UDF rows fill.
    Rows a(m_connection,
           "select rdb$function_name, rdb$argument_position, rdb$argument_name, rdb$field_source, "
           "rdb$argument_mechanism, rdb$relation_name, rdb$field_name, rdb$null_flag, rdb$default_source, "
           "rdb$collation_id, rdb$description, rdb$mechanism, rdb$field_type, rdb$field_sub_type, "
           "rdb$field_length, rdb$field_scale, rdb$field_precision, rdb$character_length, "
           "rdb$character_set_id from rdb$function_arguments where rdb$package_name is null "
           "order by rdb$function_name, rdb$argument_position");
    for (int i = 0; i < a.count(); ++i) {
        const auto fn = index.constFind(a.name(i, 0));
        if (fn == index.constEnd())
            continue;
        FunctionDef &target = m_meta.functions[*fn];
        ParameterDef d;
        // The legacy flag of the function, read above, decides where the argument's type comes
        // from.
        if (target.legacy) {
            // A UDF keeps its types in the argument rows themselves.
            SqlType &t = d.type;
            t.fieldType = a.integer(i, 12);
            t.subType = a.integer(i, 13);
            t.length = a.integer(i, 14);
            t.scale = a.integer(i, 15);
            t.precision = a.integer(i, 16);
            // With no character length the byte length is used as is, without dividing by a
            // character width.
            t.charLength = a.isNull(i, 17) ? t.length : a.integer(i, 17);
            if (!a.isNull(i, 18))
                t.charSet = m_charSets.value(a.integer(i, 18)).name;
            // The UDF's passing mechanism comes from rdb$mechanism, not from the argument
            // mechanism column.
            d.mechanism = a.integer(i, 11);
            d.description = a.text(i, 10);
        } else {
            d = parameter(a, i, 3);
        }
        d.name = a.name(i, 2);
        // The result is the argument the function names; RETURNS PARAMETER n names a real one.
        if (a.integer(i, 1) == target.returnArgument && (!target.legacy || target.returnArgument == 0))
            target.result = d;
        else
            target.arguments.append(d);
    }
}

void Reader::readPackages()
{
    // Header and body are kept as whole sources; the routines inside are not read one by one.
    Rows p(m_connection, "select rdb$package_name, rdb$package_header_source, rdb$package_body_source, "
                         "rdb$owner_name, rdb$description from rdb$packages "
                         "where coalesce(rdb$system_flag, 0) = 0 order by rdb$package_name");
    QHash<QString, int> index;
    for (int i = 0; i < p.count(); ++i) {
        index.insert(p.name(i, 0), m_meta.packages.size());
        // The empty braces start the list of routine comments filled below.
        m_meta.packages.append({p.name(i, 0), p.text(i, 1), p.text(i, 2), p.name(i, 3), p.text(i, 4), {}});
    }
    // The routines and parameters of packages that have a description of their own.
    Rows c(
        m_connection,
        "select rdb$package_name, 0, rdb$procedure_name, cast(null as char(63)), rdb$description, 0, 0 "
        "from rdb$procedures where rdb$package_name is not null and rdb$description is not null "
        "union all select rdb$package_name, 0, rdb$procedure_name, rdb$parameter_name, rdb$description, "
        "1 + rdb$parameter_type, rdb$parameter_number from rdb$procedure_parameters "
        "where rdb$package_name is not null and rdb$description is not null "
        "union all select rdb$package_name, 1, rdb$function_name, cast(null as char(63)), rdb$description, "
        "0, 0 from rdb$functions where rdb$package_name is not null and rdb$description is not null "
        "union all select rdb$package_name, 1, rdb$function_name, rdb$argument_name, rdb$description, 1, "
        "rdb$argument_position from rdb$function_arguments "
        "where rdb$package_name is not null and rdb$description is not null and rdb$argument_name is not "
        "null "
        "order by 1, 2, 3, 6, 7");
    for (int i = 0; i < c.count(); ++i) {
        const auto package = index.constFind(c.name(i, 0));
        // Comments of a package not read above are skipped.
        if (package != index.constEnd())
            m_meta.packages[*package].routineComments.append(
                {c.integer(i, 1) == 1, c.name(i, 2), c.name(i, 3), c.text(i, 4)});
    }
}

void Reader::readTriggers()
{
    // Triggers without a relation (database triggers) come first, then by relation, type, position
    // and name.
    Rows t(
        m_connection,
        "select rdb$trigger_name, rdb$relation_name, rdb$trigger_type, rdb$trigger_sequence, "
        "rdb$trigger_inactive, rdb$trigger_source, rdb$engine_name, rdb$entrypoint, rdb$description "
        "from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 "
        "order by rdb$relation_name nulls first, rdb$trigger_type, rdb$trigger_sequence, rdb$trigger_name");
    for (int i = 0; i < t.count(); ++i) {
        TriggerDef d;
        d.name = t.name(i, 0);
        d.relation = t.name(i, 1);
        // The type is kept as a 64-bit number, not narrowed to int.
        d.type = t.number(i, 2);
        d.position = t.integer(i, 3);
        // Only an inactive flag of 0 (or null, read as 0) counts as active.
        d.active = t.integer(i, 4) == 0;
        d.source = t.text(i, 5);
        d.engine = t.name(i, 6);
        d.entryPoint = t.name(i, 7);
        d.description = t.text(i, 8);
        m_meta.triggers.append(d);
    }
}

void Reader::readRoles()
{
    Rows r(m_connection, "select rdb$role_name, rdb$owner_name, rdb$description from rdb$roles "
                         "where coalesce(rdb$system_flag, 0) = 0 order by rdb$role_name");
    for (int i = 0; i < r.count(); ++i)
        m_meta.roles.append({r.name(i, 0), r.name(i, 1), r.text(i, 2)});
}

void Reader::readGrants()
{
    // Whoever creates an object holds every right to it; those rows are no grants of the user's.
    QHash<QString, QString> owners; // object type << name -> owner
    Rows o(m_connection, "select 0, rdb$relation_name, rdb$owner_name from rdb$relations "
                         "union all select 5, rdb$procedure_name, rdb$owner_name from rdb$procedures "
                         "where rdb$package_name is null "
                         "union all select 13, rdb$role_name, rdb$owner_name from rdb$roles "
                         "union all select 14, rdb$generator_name, rdb$owner_name from rdb$generators "
                         "union all select 7, rdb$exception_name, rdb$owner_name from rdb$exceptions "
                         "union all select 9, rdb$field_name, rdb$owner_name from rdb$fields "
                         "where rdb$field_name not starting with 'RDB$' "
                         "union all select 15, rdb$function_name, rdb$owner_name from rdb$functions "
                         "where rdb$package_name is null "
                         "union all select 18, rdb$package_name, rdb$owner_name from rdb$packages");
    for (int i = 0; i < o.count(); ++i)
        owners.insert(QString::number(o.integer(i, 0)) + QLatin1Char(':') + o.name(i, 1), o.name(i, 2));

    // The user objects read by the steps before, so grants on anything else, such as system
    // objects, are dropped.
    QHash<QString, bool> known; // the objects the metadata holds, by the same key
    const auto add = [&known](int type, const QString &name) {
        known.insert(QString::number(type) + QLatin1Char(':') + name, true);
    };
    for (const RelationDef &r : m_meta.relations)
        add(0, r.name);
    for (const ProcedureDef &p : m_meta.procedures)
        add(5, p.name);
    for (const RoleDef &r : m_meta.roles)
        add(13, r.name);
    for (const GeneratorDef &g : m_meta.generators)
        add(14, g.name);
    for (const ExceptionDef &e : m_meta.exceptions)
        add(7, e.name);
    for (const DomainDef &d : m_meta.domains)
        add(9, d.name);
    for (const FunctionDef &f : m_meta.functions)
        add(15, f.name);
    for (const PackageDef &p : m_meta.packages)
        add(18, p.name);

    // The order keeps each object's grants together and in a stable order for the script.
    Rows g(
        m_connection,
        "select rdb$user, rdb$user_type, rdb$relation_name, rdb$object_type, rdb$privilege, rdb$field_name, "
        "rdb$grant_option, rdb$grantor from rdb$user_privileges "
        "order by rdb$object_type, rdb$relation_name, rdb$user_type, rdb$user, rdb$grant_option, "
        "rdb$privilege, rdb$field_name");
    for (int i = 0; i < g.count(); ++i) {
        GrantDef d;
        d.user = g.name(i, 0);
        d.userType = g.integer(i, 1);
        d.object = g.name(i, 2);
        d.objectType = g.integer(i, 3);
        // The privilege is its first letter; an empty one is kept as a null character.
        d.privilege = g.name(i, 4).isEmpty() ? QChar() : g.name(i, 4).at(0);
        d.column = g.name(i, 5);
        d.grantOption = g.integer(i, 6);
        d.grantor = g.name(i, 7);
        const QString key = QString::number(d.objectType) + QLatin1Char(':') + d.object;
        if (!known.contains(key))
            continue;
        // A row with user type 8 from the object's owner and a privilege other than M is taken as
        // the owner's own right and is not kept.
        if (d.userType == 8 && d.privilege != QLatin1Char('M') && owners.value(key) == d.user)
            continue;
        m_meta.grants.append(d);
    }
}

// A dependency of a routine or other part of a package is recorded as one on the package (type
// 18), with no field name.
void Reader::readDependencies()
{
    // What a package holds counts as the package, which the script creates as a whole.
    Rows d(m_connection, "select distinct rdb$dependent_name, rdb$dependent_type, rdb$depended_on_name, "
                         "rdb$depended_on_type, rdb$field_name, rdb$package_name from rdb$dependencies");
    // The select is distinct, but after this mapping two rows of one package may still give equal
    // entries.
    for (int i = 0; i < d.count(); ++i) {
        const QString package = d.name(i, 5);
        if (package.isEmpty())
            m_meta.dependencies.append(
                {d.name(i, 0), d.integer(i, 1), d.name(i, 2), d.integer(i, 3), d.name(i, 4)});
        else
            m_meta.dependencies.append({d.name(i, 0), d.integer(i, 1), package, 18, QString()});
    }
}

} // namespace

DatabaseMetadata readMetadata(Connection &connection)
{
    // The decision is taken before any query runs, so a transaction the caller already had open is
    // neither committed nor rolled back here.
    Transaction &transaction = connection.transaction();
    const bool ownTransaction = !transaction.isActive();
    try {
        // A failure in any read step throws out of the Reader, abandoning the partly filled
        // metadata.
        DatabaseMetadata meta = Reader(connection).read();
        if (ownTransaction)
            transaction.commit();
        return meta;
    } catch (...) {
        // The rollback is quiet so its own failure cannot hide the error being rethrown.
        if (ownTransaction)
            transaction.rollbackQuietly();
        throw;
    }
}
