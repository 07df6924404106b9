/*
 * Turns DatabaseMetadata into a Firebird SQL script that rebuilds the schema in an empty database,
 * or into the DDL of a single object. DdlWriter indexes the dependency records by their dependent
 * when it is built, and picks a statement terminator that no PSQL source contains. script() then
 * writes sections in a fixed order so that each object exists before anything that names it.
 * Definitions that refer to views or routines go into a deferred block, and routines that are
 * called before they can be defined are first created as stubs and altered later. The two free
 * functions at the end build a fresh writer on each call.
 */
#include "metadata/DdlScript.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>

#include "database/Struktura.h"
#include "metadata/MetadataText.h"

namespace {

// Object types of rdb$dependencies.
constexpr int kTable = 0;
constexpr int kView = 1;
constexpr int kTrigger = 2;
constexpr int kComputed = 3;
constexpr int kValidation = 4;
constexpr int kProcedure = 5;
constexpr int kExpressionIndex = 6;
constexpr int kField = 9;
constexpr int kFunction = 15;
constexpr int kPackage = 18;
constexpr int kPackageBody = 19;

// A statement ended by the terminator; a source that ends in a line comment gets it on a line of
// its own, or the comment would swallow it.
QString ended(const QString &statement, const QString &terminator)
{
    // Start of the last line. lastIndexOf gives -1 for a one-line statement, so the search then
    // starts at 0.
    const int lineStart = statement.lastIndexOf(QLatin1Char('\n')) + 1;
    // Example: a last line of 'x INTEGER -- note' holds '--', so the result is the statement, a
    // newline, then the terminator. With the empty terminator that column() and parameter() pass,
    // only the newline is added, which keeps the comma that joins items outside the comment.
    if (statement.indexOf(QLatin1String("--"), lineStart) >= 0)
        return statement + QLatin1Char('\n') + terminator;
    return statement + terminator;
}

QString nameList(const QStringList &names)
{
    // Passes each name through sqlName and joins the results with ', '. An empty list gives an
    // empty string.
    QStringList quoted;
    for (const QString &n : names)
        quoted << sqlName(n);
    return quoted.join(QStringLiteral(", "));
}

// Text for inside /* */: a closing mark would end the comment early.
QString commentSafe(QString text)
{
    return text.replace(QLatin1String("*/"), QLatin1String("* /"));
}

// Builds the event clause of CREATE TRIGGER from the stored type number. DDL triggers are checked
// first, then database triggers, and every other type is read as a data trigger.
QString triggerTypeText(std::int64_t type)
{
    // Indexed by bit number of a DDL trigger type: entry n names the event of bit n. Null entries
    // are skipped. They sit at bit 0, which holds the phase, and at bits 13, 14 and 15; bits 13
    // and 14 carry the database and DDL flags. Bits from 48 up fall outside the table and are
    // ignored.
    static const char *const ddlEvents[] = {nullptr,
                                            "CREATE TABLE",
                                            "ALTER TABLE",
                                            "DROP TABLE",
                                            "CREATE PROCEDURE",
                                            "ALTER PROCEDURE",
                                            "DROP PROCEDURE",
                                            "CREATE FUNCTION",
                                            "ALTER FUNCTION",
                                            "DROP FUNCTION",
                                            "CREATE TRIGGER",
                                            "ALTER TRIGGER",
                                            "DROP TRIGGER",
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            "CREATE EXCEPTION",
                                            "ALTER EXCEPTION",
                                            "DROP EXCEPTION",
                                            "CREATE VIEW",
                                            "ALTER VIEW",
                                            "DROP VIEW",
                                            "CREATE DOMAIN",
                                            "ALTER DOMAIN",
                                            "DROP DOMAIN",
                                            "CREATE ROLE",
                                            "ALTER ROLE",
                                            "DROP ROLE",
                                            "CREATE INDEX",
                                            "ALTER INDEX",
                                            "DROP INDEX",
                                            "CREATE SEQUENCE",
                                            "ALTER SEQUENCE",
                                            "DROP SEQUENCE",
                                            "CREATE USER",
                                            "ALTER USER",
                                            "DROP USER",
                                            "CREATE COLLATION",
                                            "DROP COLLATION",
                                            "ALTER CHARACTER SET",
                                            "CREATE PACKAGE",
                                            "ALTER PACKAGE",
                                            "DROP PACKAGE",
                                            "CREATE PACKAGE BODY",
                                            "DROP PACKAGE BODY",
                                            "CREATE MAPPING",
                                            "ALTER MAPPING",
                                            "DROP MAPPING"};
    constexpr std::int64_t kDatabaseTrigger = 0x2000;
    constexpr std::int64_t kDdlTrigger = 0x4000;
    // A DDL type whose bits, apart from the phase bit, equal this mask is written as ANY DDL
    // STATEMENT instead of as a list of events.
    constexpr std::int64_t kAnyDdl = 0x7FFFFFFFFFFFDFFELL;
    // A DDL trigger has the DDL flag and lacks the database flag. A type carrying both flags is
    // handled by the database branch below.
    if ((type & kDdlTrigger) && !(type & kDatabaseTrigger)) {
        const QString when = QLatin1String(type & 1 ? "AFTER " : "BEFORE ");
        if ((type & ~std::int64_t(1)) == kAnyDdl)
            return when + QLatin1String("ANY DDL STATEMENT");
        QStringList events;
        // Example: 0x4003 has bit 0 set (AFTER) and bit 1, giving 'AFTER CREATE TABLE'. 0x400C has
        // bit 0 clear and bits 2 and 3 set, giving 'BEFORE ALTER TABLE OR DROP TABLE'.
        for (int bit = 1; bit < int(std::size(ddlEvents)); ++bit) {
            if (ddlEvents[bit] && (type >> bit & 1))
                events << QString::fromLatin1(ddlEvents[bit]);
        }
        return when + events.join(QStringLiteral(" OR "));
    }
    if (type & kDatabaseTrigger) {
        static const char *const events[] = {"CONNECT", "DISCONNECT", "TRANSACTION START",
                                             "TRANSACTION COMMIT", "TRANSACTION ROLLBACK"};
        // Database events follow the flag as 0 to 4, so 0x2003 gives 'ON TRANSACTION COMMIT'. Any
        // value outside that range falls back to 'ON CONNECT'.
        const std::int64_t n = type - kDatabaseTrigger;
        return QStringLiteral("ON ") +
               (n >= 0 && n < 5 ? QString::fromLatin1(events[n]) : QStringLiteral("CONNECT"));
    }
    // Data triggers: the phase in the lowest bit of type + 1, then up to three actions of two bits.
    const std::int64_t v = type + 1;
    QStringList actions;
    // Example: type 17 makes v 18 (binary 10010). Bit 0 is clear, so BEFORE. Slot 1 reads bits 1-2
    // as 1 (INSERT), slot 2 reads bits 3-4 as 2 (UPDATE), and slot 3 reads 0 and adds nothing,
    // giving 'BEFORE INSERT OR UPDATE'. Type 2 makes v 3, giving 'AFTER INSERT'.
    for (int slot = 1; slot <= 3; ++slot) {
        switch ((v >> (slot * 2 - 1)) & 3) {
        case 1:
            actions << QStringLiteral("INSERT");
            break;
        case 2:
            actions << QStringLiteral("UPDATE");
            break;
        case 3:
            actions << QStringLiteral("DELETE");
            break;
        default:
            break;
        }
    }
    return QLatin1String(v & 1 ? "AFTER " : "BEFORE ") + actions.join(QStringLiteral(" OR "));
}

// Holds one metadata snapshot by reference, together with the dependency index and terminator that
// the constructor derives from it. The snapshot must outlive the writer. Only script() and
// object() are non-const entry points; every other method builds text for one kind of object.
class DdlWriter
{
public:
    explicit DdlWriter(const DatabaseMetadata &meta);

    QString script();
    QString object(MetadataObjectKind kind, const QString &name);

private:
    // One dependency record of a dependent: the object it names, that object's type and, when set,
    // the column it names.
    struct Dependency
    {
        QString name;
        int type;
        QString field;
    };

    // Records whose dependent has this type and name; empty when there are none.
    QVector<Dependency> dependenciesOf(int type, const QString &name) const;
    // True when the dependent names a view, procedure, function, package or package body. script()
    // creates all of these after tables, checks and indexes.
    bool dependsOnRoutine(int type, const QString &name) const;
    bool isCheckDeferred(const ConstraintDef &c) const;
    bool isComputedDeferred(const RelationDef &r, int column) const;
    bool isDomainCheckDeferred(const DomainDef &d) const;

    QString collation(const CollationDef &c) const;
    QString domain(const DomainDef &d, bool withCheck) const;
    QString generator(const GeneratorDef &g) const;
    QString exception(const ExceptionDef &e) const;
    QString column(const RelationDef &r, int index, bool placeholder) const;
    QString table(const RelationDef &r) const;
    QString keyClause(const ConstraintDef &c) const;
    QString foreignKey(const ConstraintDef &c) const;
    QString check(const ConstraintDef &c) const;
    QString index(const IndexDef &i) const;
    QString view(const RelationDef &r) const;
    QString computedColumn(const RelationDef &r, const ColumnDef &c) const;
    QString parameterType(const ParameterDef &p) const;
    QString parameter(const ParameterDef &p) const;
    QString parameterList(const QVector<ParameterDef> &params) const;
    QString procedure(const ProcedureDef &p, const char *verb, bool stub) const;
    QString function(const FunctionDef &f, const char *verb, bool stub) const;
    QString externalFunction(const FunctionDef &f) const;
    QString packageHeader(const PackageDef &p) const;
    QString packageComments(const PackageDef &p) const;
    QString packageBody(const PackageDef &p) const;
    QString trigger(const TriggerDef &t) const;
    QString grants(const std::function<bool(const GrantDef &)> &wanted) const;
    QString comment(const char *what, const QString &name, const QString &text) const;
    QString relationComments(const RelationDef &r) const;
    QString procedureComments(const ProcedureDef &p) const;
    QString functionComments(const FunctionDef &f) const;

    QVector<const RelationDef *> viewsInOrder() const;
    // A stored procedure or function, as the dependencies name it ("5:P", "15:F").
    struct Routine
    {
        const ProcedureDef *procedure = nullptr;
        const FunctionDef *function = nullptr;
        QString key() const;
    };
    // Adds to stubs the key of every routine that needs a header before its full definition.
    QVector<Routine> routinesInOrder(QSet<QString> &stubs) const;
    bool isIndexDeferred(const IndexDef &i) const;
    QString chooseTerminator() const;
    QString psql(const QString &statements) const;

    const DatabaseMetadata &m_meta;
    QHash<QString, QVector<Dependency>> m_dependencies; // "type:name" of the dependent
    // Terminator for PSQL blocks. It is chosen once by chooseTerminator and is used by psql() and
    // by every routine, package and trigger statement.
    QString m_term;
};

// Groups every dependency record under 'dependentType:dependent', so trigger CHECK_1 (type 2)
// collects its records under '2:CHECK_1'. The terminator is picked after the index is built, from
// the same metadata.
DdlWriter::DdlWriter(const DatabaseMetadata &meta) : m_meta(meta)
{
    for (const DependencyDef &d : meta.dependencies)
        m_dependencies[QString::number(d.dependentType) + QLatin1Char(':') + d.dependent].append(
            {d.dependedOn, d.dependedOnType, d.field});
    m_term = chooseTerminator();
}

QVector<DdlWriter::Dependency> DdlWriter::dependenciesOf(int type, const QString &name) const
{
    // value() returns an empty vector for an unknown key, so callers need no presence check.
    return m_dependencies.value(QString::number(type) + QLatin1Char(':') + name);
}

bool DdlWriter::dependsOnRoutine(int type, const QString &name) const
{
    for (const Dependency &d : dependenciesOf(type, name)) {
        if (d.type == kView || d.type == kProcedure || d.type == kFunction || d.type == kPackage ||
            d.type == kPackageBody)
            return true;
    }
    return false;
}

bool DdlWriter::isCheckDeferred(const ConstraintDef &c) const
{
    // The dependencies of a check constraint are recorded under the trigger that enforces it, so
    // the lookup uses its check trigger's name with the trigger type.
    return dependsOnRoutine(kTrigger, c.checkTrigger);
}

// A computed column stays in its table only when it names nothing but the columns before it.
bool DdlWriter::isComputedDeferred(const RelationDef &r, int column) const
{
    // Example: in columns A, B and C, C is computed by A + B. before holds A and B, and both
    // dependencies name this table and a column in before, so C stays inline. If C named a later
    // column D, or a column of another table, it would get a placeholder and a later ALTER.
    QSet<QString> before;
    for (int i = 0; i < column; ++i)
        before.insert(r.columns[i].name);
    // The expression's dependencies are stored under the column's field source, not under its
    // name. A dependency on this table with no column named does not defer.
    for (const Dependency &d : dependenciesOf(kComputed, r.columns[column].fieldSource)) {
        if (d.type != kTable || d.name != r.name || (!d.field.isEmpty() && !before.contains(d.field)))
            return true;
    }
    return false;
}

bool DdlWriter::isIndexDeferred(const IndexDef &i) const
{
    // Only an expression index can name a routine, so a plain column index is never deferred.
    return !i.expressionSource.isEmpty() && dependsOnRoutine(kExpressionIndex, i.name);
}

bool DdlWriter::isDomainCheckDeferred(const DomainDef &d) const
{
    // Unlike checks, any recorded dependency of the domain, whether a validation or a field
    // record, moves its check after views and routines. A domain without check text is never
    // deferred.
    return !d.checkSource.isEmpty() &&
           (!dependenciesOf(kValidation, d.name).isEmpty() || !dependenciesOf(kField, d.name).isEmpty());
}

// A terminator that no PSQL text contains.
QString DdlWriter::chooseTerminator() const
{
    // Collects every PSQL source, both parts of each package included, because the one terminator
    // has to end all of them.
    QStringList texts;
    for (const ProcedureDef &p : m_meta.procedures)
        texts << p.source;
    for (const TriggerDef &t : m_meta.triggers)
        texts << t.source;
    for (const FunctionDef &f : m_meta.functions)
        texts << f.source;
    for (const PackageDef &p : m_meta.packages)
        texts << p.headerSource << p.bodySource;
    // The first candidate that no text contains wins. For example, if any procedure contains '^',
    // '!!' is tried next. When every candidate occurs somewhere, the longer fixed string below is
    // returned without a check.
    for (const char *candidate : {"^", "!!", "^^", "~~", "#$#", "@@@"}) {
        const QString term = QString::fromLatin1(candidate);
        if (std::none_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t.contains(term); }))
            return term;
    }
    return QStringLiteral("^~^~^");
}

QString DdlWriter::psql(const QString &statements) const
{
    // Makes the client end statements with m_term and then restores ';'. Each statement passed in
    // must already end with m_term.
    return QStringLiteral("SET TERM %1 ;\n\n").arg(m_term) + statements +
           QStringLiteral("SET TERM ; %1\n").arg(m_term);
}

QString DdlWriter::collation(const CollationDef &c) const
{
    // A collation of the user's must exist already; the engine's own are found by name.
    const bool userBase = std::any_of(m_meta.collations.cbegin(), m_meta.collations.cend(),
                                      [&](const CollationDef &o) { return o.name == c.base; });
    QString s = QStringLiteral("CREATE COLLATION %1 FOR %2 FROM ").arg(sqlName(c.name), sqlName(c.charSet));
    // A user collation as base is named directly. Any other base name is passed as an EXTERNAL
    // string.
    s += userBase ? sqlName(c.base) : QStringLiteral("EXTERNAL (%1)").arg(sqlString(c.base));
    // Attribute bits: 1 selects PAD SPACE (otherwise NO PAD), 2 adds CASE INSENSITIVE and 4 adds
    // ACCENT INSENSITIVE. For example, 6 gives NO PAD CASE INSENSITIVE ACCENT INSENSITIVE.
    s += QLatin1String(c.attributes & 1 ? " PAD SPACE" : " NO PAD");
    if (c.attributes & 2)
        s += QStringLiteral(" CASE INSENSITIVE");
    if (c.attributes & 4)
        s += QStringLiteral(" ACCENT INSENSITIVE");
    if (!c.specificAttributes.isEmpty())
        s += QLatin1Char(' ') + sqlString(c.specificAttributes);
    return s + QStringLiteral(";\n");
}

QString DdlWriter::domain(const DomainDef &d, bool withCheck) const
{
    QString s = QStringLiteral("CREATE DOMAIN ") + sqlName(d.name) + QStringLiteral(" AS ") +
                sqlTypeText(d.type, false);
    // Default and check sources are appended after a space with no keyword added, so the stored
    // text has to carry its own keyword.
    if (!d.defaultSource.isEmpty())
        s += QLatin1Char(' ') + d.defaultSource;
    if (d.notNull)
        s += QStringLiteral(" NOT NULL");
    // When withCheck is false the check is left out, and script() adds it through ALTER DOMAIN in
    // the deferred block.
    if (withCheck && !d.checkSource.isEmpty())
        s += QLatin1Char(' ') + d.checkSource;
    if (!d.type.collation.isEmpty())
        s += QStringLiteral(" COLLATE ") + sqlName(d.type.collation);
    // ended() moves the ';' to a new line when a stored source ends in a line comment.
    return ended(s, QStringLiteral(";")) + QLatin1Char('\n');
}

QString DdlWriter::generator(const GeneratorDef &g) const
{
    QString s = QStringLiteral("CREATE SEQUENCE ") + sqlName(g.name);
    // The defaults, a start of 0 and an increment of 1, are left out of the statement.
    if (g.initialValue != 0)
        s += QStringLiteral(" START WITH ") + QString::number(g.initialValue);
    if (g.increment != 1)
        s += QStringLiteral(" INCREMENT BY ") + QString::number(g.increment);
    // The value is the data's, not the metadata's: kept where the user can take it back.
    return s + QStringLiteral(";\n/* Aktuální hodnota: %1 (obnoví ji: SET GENERATOR %2 TO %1) */\n")
                   .arg(g.currentValue)
                   .arg(commentSafe(sqlName(g.name)));
}

QString DdlWriter::exception(const ExceptionDef &e) const
{
    return QStringLiteral("CREATE EXCEPTION %1 %2;\n").arg(sqlName(e.name), sqlString(e.message));
}

QString DdlWriter::column(const RelationDef &r, int index, bool placeholder) const
{
    const ColumnDef &c = r.columns[index];
    QString s = sqlName(c.name) + QLatin1Char(' ');
    // A computed column gets no domain, identity, default or NOT NULL part. A placeholder keeps
    // the declared type but uses (NULL) as the expression, which computedColumn() replaces later.
    if (c.isComputed()) {
        const QString source = placeholder ? QStringLiteral("(NULL)") : c.computedSource;
        // With the empty terminator, ended() only adds a newline when the expression ends in a
        // line comment, so the comma that table() adds is not commented out.
        return ended(s + sqlTypeText(c.type, false) + QStringLiteral(" COMPUTED BY ") + source, QString());
    }
    // A column based on a domain names the domain instead of a type.
    s += c.domain.isEmpty() ? sqlTypeText(c.type, false) : sqlName(c.domain);
    if (c.identity) {
        s += QLatin1String(c.identityAlways ? " GENERATED ALWAYS AS IDENTITY"
                                            : " GENERATED BY DEFAULT AS IDENTITY");
        // A start of 0 is left out.
        if (c.identityStart != 0)
            s += QStringLiteral(" (START WITH %1)").arg(c.identityStart);
    }
    if (!c.defaultSource.isEmpty())
        s += QLatin1Char(' ') + c.defaultSource;
    if (c.notNull) {
        // A NOT NULL constraint that has a name keeps it in the new database.
        if (!c.notNullConstraint.isEmpty())
            s += QStringLiteral(" CONSTRAINT ") + sqlName(c.notNullConstraint);
        s += QStringLiteral(" NOT NULL");
    }
    // A domain column writes only a collation of its own, because the domain supplies the rest. A
    // typed column writes its type's collation.
    const QString collation = c.domain.isEmpty() ? c.type.collation : c.ownCollation;
    if (!collation.isEmpty())
        s += QStringLiteral(" COLLATE ") + sqlName(collation);
    return ended(s, QString());
}

QString DdlWriter::keyClause(const ConstraintDef &c) const
{
    QString s;
    // A constraint named by the engine gets no CONSTRAINT clause, so the new database names it
    // again.
    if (!c.hasEngineName())
        s += QStringLiteral("CONSTRAINT ") + sqlName(c.name) + QLatin1Char(' ');
    switch (c.kind) {
    case ConstraintDef::Kind::PrimaryKey:
        s += QStringLiteral("PRIMARY KEY (") + nameList(c.columns) + QLatin1Char(')');
        break;
    case ConstraintDef::Kind::Unique:
        s += QStringLiteral("UNIQUE (") + nameList(c.columns) + QLatin1Char(')');
        break;
    case ConstraintDef::Kind::ForeignKey:
        s += QStringLiteral("FOREIGN KEY (") + nameList(c.columns) + QStringLiteral(") REFERENCES ") +
             sqlName(c.referencedRelation) + QStringLiteral(" (") + nameList(c.referencedColumns) +
             QLatin1Char(')');
        // An empty rule or RESTRICT adds nothing. Any other rule text is written as stored.
        if (!c.deleteRule.isEmpty() && c.deleteRule != QLatin1String("RESTRICT"))
            s += QStringLiteral(" ON DELETE ") + c.deleteRule;
        if (!c.updateRule.isEmpty() && c.updateRule != QLatin1String("RESTRICT"))
            s += QStringLiteral(" ON UPDATE ") + c.updateRule;
        break;
    case ConstraintDef::Kind::Check:
        // Checks return here: checkSource is pasted whole and no index clause follows.
        return s + c.checkSource;
    }
    // The engine names the index after the constraint (or RDB$...) unless told otherwise.
    const bool ownIndex = !c.indexName.isEmpty() && !c.indexName.startsWith(QLatin1String("RDB$"));
    // Example: a primary key PK_T on an ascending index PK_T gets nothing added. On index IX_T it
    // gets USING INDEX IX_T, and on a descending index it always gets USING DESC INDEX. An index
    // named RDB$... never gets the clause.
    if (ownIndex && (c.indexName != c.name || c.indexDescending))
        s += QLatin1String(c.indexDescending ? " USING DESC INDEX " : " USING INDEX ") + sqlName(c.indexName);
    return s;
}

QString DdlWriter::table(const RelationDef &r) const
{
    // Both temporary kinds become GLOBAL TEMPORARY. Their ON COMMIT clause follows the column
    // list.
    QString s = QLatin1String(r.kind == RelationDef::Kind::TemporaryPreserve ||
                                      r.kind == RelationDef::Kind::TemporaryDelete
                                  ? "CREATE GLOBAL TEMPORARY TABLE "
                                  : "CREATE TABLE ") +
                sqlName(r.name);
    if (r.kind == RelationDef::Kind::ExternalTable)
        s += QStringLiteral(" EXTERNAL FILE ") + sqlString(r.externalFile);
    QStringList items;
    // A computed column that names a later column or another object gets the placeholder here.
    for (int i = 0; i < r.columns.size(); ++i)
        items << column(r, i, r.columns[i].isComputed() && isComputedDeferred(r, i));
    // The primary key comes first, then unique keys, both inside the table. Foreign keys and
    // checks are added later through ALTER TABLE, once every table exists.
    for (const ConstraintDef &c : m_meta.constraints) {
        if (c.relation == r.name && c.kind == ConstraintDef::Kind::PrimaryKey)
            items << keyClause(c);
    }
    for (const ConstraintDef &c : m_meta.constraints) {
        if (c.relation == r.name && c.kind == ConstraintDef::Kind::Unique)
            items << keyClause(c);
    }
    s += QStringLiteral(" (\n    ") + items.join(QStringLiteral(",\n    ")) + QStringLiteral("\n)");
    if (r.kind == RelationDef::Kind::TemporaryPreserve)
        s += QStringLiteral(" ON COMMIT PRESERVE ROWS");
    else if (r.kind == RelationDef::Kind::TemporaryDelete)
        s += QStringLiteral(" ON COMMIT DELETE ROWS");
    return s + QStringLiteral(";\n");
}

QString DdlWriter::foreignKey(const ConstraintDef &c) const
{
    return QStringLiteral("ALTER TABLE %1 ADD %2;\n").arg(sqlName(c.relation), keyClause(c));
}

QString DdlWriter::check(const ConstraintDef &c) const
{
    // ended() is used because a check source may end in a line comment.
    return ended(QStringLiteral("ALTER TABLE %1 ADD %2").arg(sqlName(c.relation), keyClause(c)),
                 QStringLiteral(";")) +
           QLatin1Char('\n');
}

QString DdlWriter::index(const IndexDef &i) const
{
    QString s = QStringLiteral("CREATE ");
    if (i.unique)
        s += QStringLiteral("UNIQUE ");
    if (i.descending)
        s += QStringLiteral("DESCENDING ");
    s += QStringLiteral("INDEX ") + sqlName(i.name) + QStringLiteral(" ON ") + sqlName(i.relation);
    if (!i.expressionSource.isEmpty()) {
        // Example: 'UPPER(NAME)' becomes '(UPPER(NAME))', while '(A + B)' is kept as it is. The
        // test looks only at the first character after trimming.
        const QString e = i.expressionSource.trimmed();
        s += QStringLiteral(" COMPUTED BY ") +
             (e.startsWith(QLatin1Char('(')) ? e : QLatin1Char('(') + e + QLatin1Char(')'));
        s = ended(s, QStringLiteral(";"));
    } else {
        s += QStringLiteral(" (") + nameList(i.columns) + QStringLiteral(");");
    }
    s += QLatin1Char('\n');
    // An inactive index is created and then switched off by a second statement.
    if (i.inactive)
        s += QStringLiteral("ALTER INDEX %1 INACTIVE;\n").arg(sqlName(i.name));
    return s;
}

QString DdlWriter::view(const RelationDef &r) const
{
    // The column list comes from the view's columns. viewSource is the stored select text that
    // follows AS.
    QStringList columns;
    for (const ColumnDef &c : r.columns)
        columns << c.name;
    return ended(QStringLiteral("CREATE VIEW %1 (%2) AS\n").arg(sqlName(r.name), nameList(columns)) +
                     r.viewSource,
                 QStringLiteral(";")) +
           QLatin1Char('\n');
}

QString DdlWriter::computedColumn(const RelationDef &r, const ColumnDef &c) const
{
    // Replaces the (NULL) placeholder written by table(), once the objects the expression names
    // exist.
    return ended(QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE %3 COMPUTED BY %4")
                     .arg(sqlName(r.name), sqlName(c.name), sqlTypeText(c.type, false), c.computedSource),
                 QStringLiteral(";")) +
           QLatin1Char('\n');
}

QString DdlWriter::parameterType(const ParameterDef &p) const
{
    QString s;
    // Precedence: TYPE OF COLUMN relation.column first, then a domain (with TYPE OF when typeOf is
    // set), then the plain type.
    if (!p.typeOfRelation.isEmpty())
        s += QStringLiteral("TYPE OF COLUMN ") + sqlName(p.typeOfRelation) + QLatin1Char('.') +
             sqlName(p.typeOfColumn);
    else if (!p.domain.isEmpty())
        s += (p.typeOf ? QStringLiteral("TYPE OF ") : QString()) + sqlName(p.domain);
    else
        s += sqlTypeText(p.type, false);
    if (p.notNull)
        s += QStringLiteral(" NOT NULL");
    // Only a plain type writes its collation. A domain or a TYPE OF COLUMN reference brings its
    // own.
    if (p.domain.isEmpty() && p.typeOfRelation.isEmpty() && !p.type.collation.isEmpty())
        s += QStringLiteral(" COLLATE ") + sqlName(p.type.collation);
    return s;
}

QString DdlWriter::parameter(const ParameterDef &p) const
{
    QString s = sqlName(p.name) + QLatin1Char(' ') + parameterType(p);
    if (!p.defaultSource.isEmpty())
        s += QLatin1Char(' ') + p.defaultSource;
    // The empty terminator only puts a trailing line comment on its own line, so the joining comma
    // is not swallowed.
    return ended(s, QString());
}

QString DdlWriter::parameterList(const QVector<ParameterDef> &params) const
{
    QStringList items;
    for (const ParameterDef &d : params)
        items << parameter(d);
    // procedure() and function() call this only for a non-empty list, so no empty parentheses are
    // written.
    return QStringLiteral(" (\n    ") + items.join(QStringLiteral(",\n    ")) + QLatin1Char(')');
}

QString DdlWriter::procedure(const ProcedureDef &p, const char *verb, bool stub) const
{
    // verb is 'CREATE' or 'ALTER'. script() creates a stub with CREATE and replaces it later with
    // ALTER and the full body.
    QString s = QString::fromLatin1(verb) + QStringLiteral(" PROCEDURE ") + sqlName(p.name);
    if (!p.inputs.isEmpty())
        s += parameterList(p.inputs);
    if (!p.outputs.isEmpty())
        s += QStringLiteral("\nRETURNS") + parameterList(p.outputs);
    s += QLatin1Char('\n');
    if (stub) {
        // Only the header matters yet; a selectable one must stay selectable for the views.
        s += QLatin1String(p.selectable ? "AS\nBEGIN\n  SUSPEND;\nEND" : "AS\nBEGIN\n  EXIT;\nEND");
    } else if (!p.engine.isEmpty()) {
        // An external routine names its entry point and engine, and any stored source is passed as
        // a string literal.
        s += QStringLiteral("EXTERNAL NAME %1 ENGINE %2").arg(sqlString(p.entryPoint), sqlName(p.engine));
        if (!p.source.isEmpty())
            s += QStringLiteral(" AS ") + sqlString(p.source);
    } else {
        // PSQL source is pasted after AS as it is stored.
        s += QStringLiteral("AS\n") + p.source;
    }
    // The statement ends with m_term, so the result must be placed inside psql().
    return ended(s, m_term) + QStringLiteral("\n\n");
}

QString DdlWriter::function(const FunctionDef &f, const char *verb, bool stub) const
{
    QString s = QString::fromLatin1(verb) + QStringLiteral(" FUNCTION ") + sqlName(f.name);
    if (!f.arguments.isEmpty())
        s += parameterList(f.arguments);
    s += QStringLiteral("\nRETURNS ") + parameterType(f.result) + QLatin1Char('\n');
    if (f.deterministic)
        s += QStringLiteral("DETERMINISTIC\n");
    if (stub) {
        // The stub keeps the real signature and DETERMINISTIC flag, and its body returns NULL.
        s += QStringLiteral("AS\nBEGIN\n  RETURN NULL;\nEND");
    } else if (!f.engine.isEmpty()) {
        s += QStringLiteral("EXTERNAL NAME %1 ENGINE %2").arg(sqlString(f.entryPoint), sqlName(f.engine));
        if (!f.source.isEmpty())
            s += QStringLiteral(" AS ") + sqlString(f.source);
    } else {
        s += QStringLiteral("AS\n") + f.source;
    }
    return ended(s, m_term) + QStringLiteral("\n\n");
}

QString DdlWriter::externalFunction(const FunctionDef &f) const
{
    // The sign of the mechanism marks FREE_IT for the result. Its absolute value picks the passing
    // clause: 0 BY VALUE, 2 BY DESCRIPTOR, 4 BY SCALAR_ARRAY, 5 NULL. Any other value adds
    // nothing.
    const auto passing = [](int mechanism) {
        switch (mechanism < 0 ? -mechanism : mechanism) {
        case 0:
            return QStringLiteral(" BY VALUE");
        case 2:
            return QStringLiteral(" BY DESCRIPTOR");
        case 4:
            return QStringLiteral(" BY SCALAR_ARRAY");
        case 5:
            return QStringLiteral(" NULL");
        default:
            return QString();
        }
    };
    QString s = QStringLiteral("DECLARE EXTERNAL FUNCTION ") + sqlName(f.name);
    QStringList arguments;
    for (const ParameterDef &a : f.arguments)
        arguments << sqlTypeText(a.type) + passing(a.mechanism);
    if (!arguments.isEmpty())
        s += QStringLiteral("\n    ") + arguments.join(QStringLiteral(", "));
    // A nonzero returnArgument returns through that argument by position, e.g. RETURNS PARAMETER
    // 2, and then the result's own type and mechanism are not written.
    if (f.returnArgument != 0) {
        s += QStringLiteral("\n    RETURNS PARAMETER ") + QString::number(f.returnArgument);
    } else {
        s += QStringLiteral("\n    RETURNS ") + sqlTypeText(f.result.type) + passing(f.result.mechanism);
        if (f.result.mechanism < 0)
            s += QStringLiteral(" FREE_IT");
    }
    return s + QStringLiteral("\n    ENTRY_POINT %1 MODULE_NAME %2;\n")
                   .arg(sqlString(f.entryPoint), sqlString(f.moduleName));
}

QString DdlWriter::packageHeader(const PackageDef &p) const
{
    // The header source follows AS and ends with m_term, so the result must be placed inside
    // psql().
    return ended(QStringLiteral("CREATE PACKAGE %1\nAS\n").arg(sqlName(p.name)) + p.headerSource, m_term) +
           QStringLiteral("\n\n");
}

QString DdlWriter::packageBody(const PackageDef &p) const
{
    // script() calls this only for packages whose body text is not empty.
    return ended(QStringLiteral("CREATE PACKAGE BODY %1\nAS\n").arg(sqlName(p.name)) + p.bodySource, m_term) +
           QStringLiteral("\n\n");
}

QString DdlWriter::trigger(const TriggerDef &t) const
{
    QString s = QStringLiteral("CREATE TRIGGER ") + sqlName(t.name);
    // A trigger without a relation is a database or DDL trigger and gets no FOR clause.
    if (!t.relation.isEmpty())
        s += QStringLiteral(" FOR ") + sqlName(t.relation);
    s += QLatin1Char('\n') + QLatin1String(t.active ? "ACTIVE " : "INACTIVE ") + triggerTypeText(t.type) +
         QStringLiteral(" POSITION ") + QString::number(t.position) + QLatin1Char('\n');
    if (!t.engine.isEmpty()) {
        s += QStringLiteral("EXTERNAL NAME %1 ENGINE %2").arg(sqlString(t.entryPoint), sqlName(t.engine));
        if (!t.source.isEmpty())
            s += QStringLiteral(" AS ") + sqlString(t.source);
    } else {
        // Stored trigger source may or may not begin with AS. The regex checks for it, ignoring
        // case and leading whitespace, so the keyword is not written twice.
        static const QRegularExpression startsWithAs(QStringLiteral("^\\s*AS\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
        s += (startsWithAs.match(t.source).hasMatch() ? QString() : QStringLiteral("AS\n")) + t.source;
    }
    return ended(s, m_term) + QStringLiteral("\n\n");
}

// Writes GRANT statements for the grant records that wanted accepts, merging privileges by
// grantee, object and option. script() passes every grant, and object() passes only those on one
// object.
QString DdlWriter::grants(const std::function<bool(const GrantDef &)> &wanted) const
{
    // One statement for the privileges one grantee holds on one object with the same option.
    struct Group
    {
        GrantDef first;
        QStringList privileges;
        QStringList updateColumns;
        QStringList referenceColumns;
    };
    QVector<Group> groups;
    QHash<QString, int> index;
    QString out;
    for (const GrantDef &g : m_meta.grants) {
        if (!wanted(g))
            continue;
        // Privilege 'M' is role membership: object is the role. It is written at once, with ADMIN
        // OPTION when grantOption is nonzero, and is never grouped.
        if (g.privilege == QLatin1Char('M')) {
            out += QStringLiteral("GRANT %1 TO %2%3;\n")
                       .arg(sqlName(g.object), sqlName(g.user),
                            g.grantOption != 0 ? QStringLiteral(" WITH ADMIN OPTION") : QString());
            continue;
        }
        // Group key: records that differ only in privilege or column share it.
        const QString key = QStringLiteral("%1:%2:%3:%4:%5")
                                .arg(g.objectType)
                                .arg(g.object)
                                .arg(g.userType)
                                .arg(g.user)
                                .arg(g.grantOption);
        auto it = index.find(key);
        // index maps a key to its position in groups, so statements follow the order in which each
        // group first appears in the grant records.
        if (it == index.end()) {
            it = index.insert(key, groups.size());
            groups.append({g, {}, {}, {}});
        }
        Group &group = groups[*it];
        const QChar p = g.privilege;
        // Column-level UPDATE and REFERENCES go to their column lists. Every other privilege,
        // table-wide U and R included, is kept as its letter.
        if (!g.column.isEmpty() && p == QLatin1Char('U'))
            group.updateColumns << g.column;
        else if (!g.column.isEmpty() && p == QLatin1Char('R'))
            group.referenceColumns << g.column;
        else
            group.privileges << QString(p);
    }
    for (const Group &group : groups) {
        QStringList privileges;
        // Adds the word for a table-wide privilege and, separately, the word with its column list.
        // The output order is fixed as S, I, U, D, R, X, G, whatever the record order. Example:
        // letter S plus update columns A and B give 'SELECT, UPDATE (A, B)'.
        const auto add = [&](const char *letter, const char *word, const QStringList &columns) {
            if (group.privileges.contains(QLatin1String(letter)))
                privileges << QString::fromLatin1(word);
            if (!columns.isEmpty())
                privileges << QString::fromLatin1(word) + QStringLiteral(" (") + nameList(columns) +
                                  QLatin1Char(')');
        };
        add("S", "SELECT", {});
        add("I", "INSERT", {});
        add("U", "UPDATE", group.updateColumns);
        add("D", "DELETE", {});
        add("R", "REFERENCES", group.referenceColumns);
        add("X", "EXECUTE", {});
        add("G", "USAGE", {});
        // A group whose letters are all outside this list has nothing to grant and is skipped.
        if (privileges.isEmpty())
            continue;
        const GrantDef &g = group.first;
        QString on;
        // Object types with no prefix here, such as type 0, which object() uses for tables and
        // views, are written as the bare name.
        switch (g.objectType) {
        case 5:
            on = QStringLiteral("PROCEDURE ");
            break;
        case 7:
            on = QStringLiteral("EXCEPTION ");
            break;
        case 9:
            on = QStringLiteral("DOMAIN ");
            break;
        case 14:
            on = QStringLiteral("SEQUENCE ");
            break;
        case 15:
            on = QStringLiteral("FUNCTION ");
            break;
        case 18:
            on = QStringLiteral("PACKAGE ");
            break;
        default:
            break;
        }
        QString to;
        // A grantee type not listed skips the group, because continue inside this switch continues
        // the outer loop.
        switch (g.userType) {
        case 8:
            // PUBLIC is written as the keyword, without USER and without sqlName.
            to = g.user == QLatin1String("PUBLIC") ? QStringLiteral("PUBLIC")
                                                   : QStringLiteral("USER ") + sqlName(g.user);
            break;
        case 13:
            to = QStringLiteral("ROLE ") + sqlName(g.user);
            break;
        case 5:
            to = QStringLiteral("PROCEDURE ") + sqlName(g.user);
            break;
        case 2:
            to = QStringLiteral("TRIGGER ") + sqlName(g.user);
            break;
        case 1:
            to = QStringLiteral("VIEW ") + sqlName(g.user);
            break;
        case 15:
            to = QStringLiteral("FUNCTION ") + sqlName(g.user);
            break;
        case 18:
            to = QStringLiteral("PACKAGE ") + sqlName(g.user);
            break;
        default:
            continue;
        }
        out += QStringLiteral("GRANT %1 ON %2%3 TO %4%5;\n")
                   .arg(privileges.join(QStringLiteral(", ")), on, sqlName(g.object), to,
                        g.grantOption != 0 ? QStringLiteral(" WITH GRANT OPTION") : QString());
    }
    return out;
}

QString DdlWriter::comment(const char *what, const QString &name, const QString &text) const
{
    // Empty text writes nothing, so an object without a description adds no line. An empty name
    // gives what alone as the target, as in COMMENT ON DATABASE.
    if (text.isEmpty())
        return {};
    const QString target =
        name.isEmpty() ? QString::fromLatin1(what) : QString::fromLatin1(what) + QLatin1Char(' ') + name;
    return QStringLiteral("COMMENT ON %1 IS %2;\n").arg(target, sqlString(text));
}

QString DdlWriter::relationComments(const RelationDef &r) const
{
    // Column targets take the form relation.column.
    QString s = comment(r.isView() ? "VIEW" : "TABLE", sqlName(r.name), r.description);
    for (const ColumnDef &c : r.columns)
        s += comment("COLUMN", sqlName(r.name) + QLatin1Char('.') + sqlName(c.name), c.description);
    return s;
}

QString DdlWriter::procedureComments(const ProcedureDef &p) const
{
    QString s = comment("PROCEDURE", sqlName(p.name), p.description);
    // Inputs come before outputs, and both use the PROCEDURE PARAMETER target.
    for (const QVector<ParameterDef> *list : {&p.inputs, &p.outputs}) {
        for (const ParameterDef &d : *list)
            s += comment("PROCEDURE PARAMETER", sqlName(p.name) + QLatin1Char('.') + sqlName(d.name),
                         d.description);
    }
    return s;
}

QString DdlWriter::packageComments(const PackageDef &p) const
{
    QString s = comment("PACKAGE", sqlName(p.name), p.description);
    for (const PackageRoutineComment &c : p.routineComments) {
        // Each routine comment targets package.routine, with .parameter added when a parameter is
        // set.
        const QString routine = sqlName(p.name) + QLatin1Char('.') + sqlName(c.routine);
        if (c.parameter.isEmpty())
            s += comment(c.function ? "FUNCTION" : "PROCEDURE", routine, c.description);
        else
            s += comment(c.function ? "FUNCTION PARAMETER" : "PROCEDURE PARAMETER",
                         routine + QLatin1Char('.') + sqlName(c.parameter), c.description);
    }
    return s;
}

QString DdlWriter::functionComments(const FunctionDef &f) const
{
    // A legacy external function gets only its own comment, and its arguments get none.
    QString s = comment(f.legacy ? "EXTERNAL FUNCTION" : "FUNCTION", sqlName(f.name), f.description);
    if (!f.legacy) {
        for (const ParameterDef &d : f.arguments)
            s += comment("FUNCTION PARAMETER", sqlName(f.name) + QLatin1Char('.') + sqlName(d.name),
                         d.description);
    }
    return s;
}

// Views after the views they select from; otherwise in the order they were created.
QVector<const RelationDef *> DdlWriter::viewsInOrder() const
{
    QVector<const RelationDef *> views;
    for (const RelationDef &r : m_meta.relations) {
        if (r.isView())
            views << &r;
    }
    // Sorting by relationId decides the order among views that have no dependency between them.
    std::sort(views.begin(), views.end(),
              [](const RelationDef *a, const RelationDef *b) { return a->relationId < b->relationId; });
    QVector<const RelationDef *> order;
    QSet<QString> done;
    QSet<QString> visiting;
    // Depth-first walk that appends a view after every view it selects from. A view already in
    // visiting is skipped, so a cycle ends the recursion instead of looping.
    std::function<void(const RelationDef *)> visit = [&](const RelationDef *v) {
        if (done.contains(v->name) || visiting.contains(v->name))
            return;
        visiting.insert(v->name);
        QVector<const RelationDef *> uses;
        // Only dependencies naming another view count, each once, and they are visited in
        // relationId order. Example: V1 (id 10) selects from V2 (id 20). V1 is visited first and
        // visits V2, so the order is V2, then V1.
        for (const Dependency &d : dependenciesOf(kView, v->name)) {
            const RelationDef *u = m_meta.relation(d.name);
            if (u && u->isView() && u != v && !uses.contains(u))
                uses << u;
        }
        std::sort(uses.begin(), uses.end(),
                  [](const RelationDef *a, const RelationDef *b) { return a->relationId < b->relationId; });
        for (const RelationDef *u : uses)
            visit(u);
        visiting.remove(v->name);
        done.insert(v->name);
        order << v;
    };
    for (const RelationDef *v : views)
        visit(v);
    return order;
}

QString DdlWriter::Routine::key() const
{
    // Uses the same 'type:name' form as the dependency keys, e.g. '5:P' for procedure P.
    return procedure ? QString::number(kProcedure) + QLatin1Char(':') + procedure->name
                     : QString::number(kFunction) + QLatin1Char(':') + function->name;
}

// Procedures and functions after those they call. One that is called before it can be defined (in
// a cycle of calls, or from a view, which comes before them) gets a header first and its body later.
QVector<DdlWriter::Routine> DdlWriter::routinesInOrder(QSet<QString> &stubs) const
{
    QMap<QString, Routine> routines; // by name, then kind
    for (const ProcedureDef &p : m_meta.procedures)
        routines.insert(p.name + QStringLiteral(":5"), Routine{&p, nullptr});
    for (const FunctionDef &f : m_meta.functions) {
        // Legacy external functions are declared in their own earlier section and take no part in
        // this ordering.
        if (!f.legacy)
            routines.insert(f.name + QStringLiteral(":15"), Routine{nullptr, &f});
    }
    QHash<QString, Routine> byKey;
    for (const Routine &r : routines)
        byKey.insert(r.key(), r);
    // Sorted, duplicate-free keys of the procedures and functions that the dependent names. Legacy
    // functions and other objects are dropped, so every key returned is in byKey.
    const auto calls = [&](int type, const QString &name) {
        QStringList keys;
        for (const Dependency &d : dependenciesOf(type, name)) {
            const QString key = QString::number(d.type) + QLatin1Char(':') + d.name;
            if ((d.type == kProcedure || d.type == kFunction) && byKey.contains(key) && !keys.contains(key))
                keys << key;
        }
        keys.sort();
        return keys;
    };
    // A view names a routine in itself or in one of its expression columns.
    for (const RelationDef &r : m_meta.relations) {
        if (!r.isView())
            continue;
        QStringList keys = calls(kView, r.name);
        for (const ColumnDef &c : r.columns)
            keys += calls(kComputed, c.fieldSource);
        // Views are created before any routine body, so every routine a view or its expression
        // columns call gets a stub.
        for (const QString &key : keys)
            stubs.insert(key);
    }
    QVector<Routine> order;
    QSet<QString> done;
    QSet<QString> visiting;
    // Post-order walk: a routine is appended after every routine it calls. A call back into a
    // routine still on the stack closes a cycle, and that routine becomes a stub.
    std::function<void(const Routine &)> visit = [&](const Routine &r) {
        const QString key = r.key();
        visiting.insert(key);
        for (const QString &c : calls(r.procedure ? kProcedure : kFunction,
                                      r.procedure ? r.procedure->name : r.function->name)) {
            // A call to itself needs no header.
            if (c == key)
                continue;
            // Example: A calls B and B calls A. Visiting A enters B, B finds A in visiting and
            // marks A as a stub, so the order is B, A, and A's header is created before B.
            if (visiting.contains(c))
                stubs.insert(c);
            else if (!done.contains(c))
                visit(byKey.value(c));
        }
        visiting.remove(key);
        done.insert(key);
        order << r;
    };
    // Roots are taken in map order, and routines already reached through a call are not visited
    // again.
    for (const Routine &r : routines) {
        if (!done.contains(r.key()))
            visit(r);
    }
    return order;
}

QString DdlWriter::script()
{
    QString out;
    // Skips an empty body. Otherwise it trims trailing blank lines down to one newline and puts a
    // titled comment in front.
    const auto section = [&out](const char *title, const QString &body) {
        QString text = body;
        while (text.endsWith(QLatin1String("\n\n")))
            text.chop(1);
        if (!text.isEmpty())
            out += QStringLiteral("\n/* ") + QString::fromUtf8(title) + QStringLiteral(" */\n\n") + text;
    };

    out += QStringLiteral("SET SQL DIALECT %1;\n\n").arg(m_meta.dialect);
    // The file name and character set appear inside a comment, so both pass through commentSafe.
    const QString file = commentSafe(NazevSouboru(m_meta.databaseName));
    out += QStringLiteral("/* Metadata databáze %1.\n"
                          "   Skript databázi nevytváří: spusťte ho v nové prázdné databázi, např.\n"
                          "     CREATE DATABASE 'nova.fdb' PAGE_SIZE %2 DEFAULT CHARACTER SET %3;\n"
                          "     isql-fb -ch UTF8 -i skript.sql nova.fdb */\n")
               .arg(file)
               .arg(m_meta.pageSize > 0 ? m_meta.pageSize : 8192)
               .arg(commentSafe(sqlName(m_meta.defaultCharSet)));

    QString body;
    // Two passes: collations on engine bases first, then those based on a user collation, so a
    // base written in the first pass exists before the second.
    for (const bool userBased : {false, true}) {
        for (const CollationDef &c : m_meta.collations) {
            const bool based = std::any_of(m_meta.collations.cbegin(), m_meta.collations.cend(),
                                           [&](const CollationDef &o) { return o.name == c.base; });
            if (based == userBased)
                body += collation(c);
        }
    }
    section("Řazení (collation)", body);

    body.clear();
    QString deferred; // what names views or routines comes after them
    for (const DomainDef &d : m_meta.domains) {
        // A domain whose check has dependencies is created without it. The matching ALTER DOMAIN
        // ADD goes to the deferred block.
        const bool later = isDomainCheckDeferred(d);
        body += domain(d, !later);
        if (later)
            deferred += ended(QStringLiteral("ALTER DOMAIN %1 ADD %2").arg(sqlName(d.name), d.checkSource),
                              QStringLiteral(";")) +
                        QLatin1Char('\n');
    }
    section("Domény", body);

    body.clear();
    for (const GeneratorDef &g : m_meta.generators)
        body += generator(g);
    section("Generátory", body);

    body.clear();
    for (const ExceptionDef &e : m_meta.exceptions)
        body += exception(e);
    section("Výjimky", body);

    body.clear();
    for (const FunctionDef &f : m_meta.functions) {
        if (f.legacy)
            body += externalFunction(f);
    }
    section("Externí funkce", body);

    body.clear();
    for (const RelationDef &r : m_meta.relations) {
        // Views are skipped here and come after the routine headers.
        if (r.isView())
            continue;
        body += table(r) + QLatin1Char('\n');
        // Each placeholder that table() wrote gets its real ALTER in the deferred block.
        for (int i = 0; i < r.columns.size(); ++i) {
            if (r.columns[i].isComputed() && isComputedDeferred(r, i))
                deferred += computedColumn(r, r.columns[i]);
        }
    }
    section("Tabulky", body);

    body.clear();
    // Foreign keys come after all tables, so a key may reference a table that appears later in
    // relations.
    for (const ConstraintDef &c : m_meta.constraints) {
        if (c.kind == ConstraintDef::Kind::ForeignKey)
            body += foreignKey(c);
    }
    section("Cizí klíče", body);

    body.clear();
    for (const ConstraintDef &c : m_meta.constraints) {
        if (c.kind == ConstraintDef::Kind::Check)
            (isCheckDeferred(c) ? deferred : body) += check(c);
    }
    section("Kontroly", body);

    body.clear();
    // Expression indexes that name a routine are deferred, and all others are created here.
    for (const IndexDef &i : m_meta.indexes)
        (isIndexDeferred(i) ? deferred : body) += index(i);
    section("Indexy", body);

    QSet<QString> stubs;
    // Routine order and stubs are worked out once and used for both the headers and the full
    // definitions.
    const QVector<Routine> routines = routinesInOrder(stubs);
    body.clear();
    // Package headers go with the stubs, before views, so that views and routines created later
    // can refer to them.
    for (const PackageDef &p : m_meta.packages)
        body += packageHeader(p);
    for (const Routine &r : routines) {
        if (stubs.contains(r.key()))
            body +=
                r.procedure ? procedure(*r.procedure, "CREATE", true) : function(*r.function, "CREATE", true);
    }
    // psql() is applied only when there is something to wrap, so no empty SET TERM pair is
    // written.
    if (!body.isEmpty())
        section("Hlavičky balíků a rutin, které se volají dřív, než jsou definovány", psql(body));

    body.clear();
    for (const RelationDef *v : viewsInOrder())
        body += view(*v) + QLatin1Char('\n');
    section("Pohledy", body);

    body.clear();
    for (const Routine &r : routines) {
        // A routine that got a stub already exists, so it is altered. All others are created here
        // in call order.
        const char *verb = stubs.contains(r.key()) ? "ALTER" : "CREATE";
        body += r.procedure ? procedure(*r.procedure, verb, false) : function(*r.function, verb, false);
    }
    if (!body.isEmpty())
        section("Procedury a funkce", psql(body));

    body.clear();
    for (const PackageDef &p : m_meta.packages) {
        if (!p.bodySource.isEmpty())
            body += packageBody(p);
    }
    if (!body.isEmpty())
        section("Těla balíků", psql(body));

    // Deferred definitions follow every view, routine and package body they can name, and come
    // before triggers.
    section("Definice, které používají pohledy nebo rutiny", deferred);

    body.clear();
    // Triggers come after every object their bodies may name.
    for (const TriggerDef &t : m_meta.triggers)
        body += trigger(t);
    if (!body.isEmpty())
        section("Triggery", psql(body));

    body.clear();
    for (const RoleDef &r : m_meta.roles)
        body += QStringLiteral("CREATE ROLE %1;\n").arg(sqlName(r.name));
    // Roles are created before the grants, which may grant them.
    body += grants([](const GrantDef &) { return true; });
    section("Role a práva", body);

    // Descriptions come last, once every object they target exists.
    body = comment("DATABASE", QString(), m_meta.description);
    for (const SystemObjectComment &c : m_meta.charSetComments)
        body += comment("CHARACTER SET", sqlName(c.name), c.description);
    for (const SystemObjectComment &c : m_meta.systemCollationComments)
        body += comment("COLLATION", sqlName(c.name), c.description);
    for (const CollationDef &c : m_meta.collations)
        body += comment("COLLATION", sqlName(c.name), c.description);
    for (const DomainDef &d : m_meta.domains)
        body += comment("DOMAIN", sqlName(d.name), d.description);
    for (const GeneratorDef &g : m_meta.generators)
        body += comment("SEQUENCE", sqlName(g.name), g.description);
    for (const ExceptionDef &e : m_meta.exceptions)
        body += comment("EXCEPTION", sqlName(e.name), e.description);
    for (const RelationDef &r : m_meta.relations)
        body += relationComments(r);
    // Comments on constraint indexes target the index name.
    for (const ConstraintDef &c : m_meta.constraints)
        body += comment("INDEX", sqlName(c.indexName), c.indexDescription);
    for (const IndexDef &i : m_meta.indexes)
        body += comment("INDEX", sqlName(i.name), i.description);
    for (const ProcedureDef &p : m_meta.procedures)
        body += procedureComments(p);
    for (const FunctionDef &f : m_meta.functions)
        body += functionComments(f);
    for (const PackageDef &p : m_meta.packages)
        body += packageComments(p);
    for (const TriggerDef &t : m_meta.triggers)
        body += comment("TRIGGER", sqlName(t.name), t.description);
    for (const RoleDef &r : m_meta.roles)
        body += comment("ROLE", sqlName(r.name), r.description);
    section("Popisy", body);

    // One COMMIT ends the whole script.
    out += QStringLiteral("\nCOMMIT WORK;\n");
    return out;
}

// Returns the DDL of one object with its comments and grants, or an empty string when the name is
// unknown or belongs to another kind. Unlike script(), it defers and stubs nothing: dependent
// statements follow right after the object.
QString DdlWriter::object(MetadataObjectKind kind, const QString &name)
{
    // Keeps only grants on this object with this object type: 0 for tables and views, 5 for
    // procedures.
    const auto grantsOn = [&](int objectType) {
        return grants([&](const GrantDef &g) { return g.objectType == objectType && g.object == name; });
    };
    switch (kind) {
    case MetadataObjectKind::Table: {
        const RelationDef *r = m_meta.relation(name);
        // A view name asked for as a table gives nothing, and a table name asked for as a view
        // below gives nothing too.
        if (!r || r->isView())
            return {};
        QString s = table(*r);
        // Computed columns that table() wrote with a placeholder are altered right after their
        // table.
        for (int i = 0; i < r->columns.size(); ++i) {
            if (r->columns[i].isComputed() && isComputedDeferred(*r, i))
                s += computedColumn(*r, r->columns[i]);
        }
        for (const ConstraintDef &c : m_meta.constraints) {
            if (c.relation == name && c.kind == ConstraintDef::Kind::ForeignKey)
                s += foreignKey(c);
        }
        for (const ConstraintDef &c : m_meta.constraints) {
            if (c.relation == name && c.kind == ConstraintDef::Kind::Check)
                s += check(c);
        }
        for (const IndexDef &i : m_meta.indexes) {
            if (i.relation == name)
                s += index(i);
        }
        s += relationComments(*r);
        for (const ConstraintDef &c : m_meta.constraints) {
            if (c.relation == name)
                s += comment("INDEX", sqlName(c.indexName), c.indexDescription);
        }
        for (const IndexDef &i : m_meta.indexes) {
            if (i.relation == name)
                s += comment("INDEX", sqlName(i.name), i.description);
        }
        return s + grantsOn(0);
    }
    case MetadataObjectKind::View: {
        const RelationDef *r = m_meta.relation(name);
        if (!r || !r->isView())
            return {};
        return view(*r) + relationComments(*r) + grantsOn(0);
    }
    case MetadataObjectKind::Procedure: {
        const ProcedureDef *p = m_meta.procedure(name);
        if (!p)
            return {};
        // The procedure is created in full, not as a stub, and wrapped in psql() because it ends
        // with m_term.
        return psql(procedure(*p, "CREATE", false)) + procedureComments(*p) + grantsOn(5);
    }
    case MetadataObjectKind::Trigger: {
        const TriggerDef *t = m_meta.trigger(name);
        if (!t)
            return {};
        // Triggers get no grants here.
        return psql(trigger(*t)) + comment("TRIGGER", sqlName(t->name), t->description);
    }
    case MetadataObjectKind::Domain: {
        const DomainDef *d = m_meta.domain(name);
        if (!d)
            return {};
        return domain(*d, true) + comment("DOMAIN", sqlName(d->name), d->description);
    }
    case MetadataObjectKind::Generator: {
        const GeneratorDef *g = m_meta.generator(name);
        if (!g)
            return {};
        return generator(*g) + comment("SEQUENCE", sqlName(g->name), g->description);
    }
    case MetadataObjectKind::Exception: {
        const ExceptionDef *e = m_meta.exception(name);
        if (!e)
            return {};
        return exception(*e) + comment("EXCEPTION", sqlName(e->name), e->description);
    }
    }
    // Reached only for a kind the switch does not handle.
    return {};
}

} // namespace

// Each call builds a fresh writer, so the dependency index and the terminator come from meta
// alone.
QString databaseDdl(const DatabaseMetadata &meta)
{
    return DdlWriter(meta).script();
}

QString objectDdl(const DatabaseMetadata &meta, MetadataObjectKind kind, const QString &name)
{
    // A fresh writer per call, as in databaseDdl. The result is empty when the object is not
    // found.
    return DdlWriter(meta).object(kind, name);
}
