/*
 * Runs a script's statements one by one on the connection's transaction. Both run() overloads feed
 * runAll() a supplier that yields the next statement or nothing. runAll() saves the transaction's
 * settings, applies the runner's own, and passes each statement through the started listener,
 * execute() and the finished listener. A read error, a failed or refused statement, a throwing
 * listener or a stop request goes through abandon() and leaves as ScriptError. m_inherited records
 * whether the open transaction predates the script; setTransaction() and the commits in execute()
 * read and clear it.
 */
#include "workbench/ScriptRunner.h"

#include <QElapsedTimer>

#include "database/Connection.h"
#include "database/Transaction.h"
#include "sql/SqlParameters.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptSource.h"
#include "workbench/StatementWorker.h"

namespace {

// The transaction's settings as they were, put back when the script ends however it ends.
class SettingsKept
{
public:
    // Captures the settings and start statement on construction, and the destructor puts them
    // back. The restore therefore happens on every way out of runAll(), including a ScriptError
    // thrown past it.
    explicit SettingsKept(Transaction &transaction)
        : m_transaction(transaction), m_settings(transaction.settings()),
          m_startStatement(transaction.startStatement())
    {
    }
    ~SettingsKept()
    {
        m_transaction.setSettings(m_settings);
        m_transaction.setStartStatement(m_startStatement);
    }
    // Copying is deleted because a copy would restore the same transaction a second time.
    SettingsKept(const SettingsKept &) = delete;
    SettingsKept &operator=(const SettingsKept &) = delete;

private:
    Transaction &m_transaction;
    TransactionSettings m_settings;
    QString m_startStatement;
};

// The values of the parameters a statement has; nothing for one without any.
ParameterValues parametersOf(const QString &sql, const ParameterValues &all)
{
    ParameterValues used;
    // Names match without regard to case, and the kept values follow the order of all. For
    // example, with "where id = :ID" and values id and name, only id is kept. Two values sharing
    // one name are both kept.
    const QStringList names = distinctParameterNames(sqlParameters(sql));
    for (const ParameterValue &p : all) {
        if (names.contains(p.name, Qt::CaseInsensitive))
            used.append(p);
    }
    return used;
}

} // namespace

void ScriptRunner::abandon(WorkerChannel &channel)
{
    // The rollback happens only when the transaction belongs to the script. In manual mode the
    // caller's transaction stays as the script left it.
    channel.endCancelling();
    if (!m_keepTransaction)
        m_connection.transaction().rollbackQuietly();
}

void ScriptRunner::run(const QList<ScriptStatement> &statements, WorkerChannel &channel)
{
    int next = 0;
    runAll(
        [&]() -> std::optional<ScriptStatement> {
            if (next >= statements.size())
                return std::nullopt;
            // next counts the statements handed out, so the supplier returns nothing once the list
            // is used up.
            return statements.at(next++);
        },
        channel);
}

void ScriptRunner::run(ScriptSource &source, WorkerChannel &channel)
{
    runAll([&] { return source.next(); }, channel);
}

void ScriptRunner::runAll(const std::function<std::optional<ScriptStatement>()> &next, WorkerChannel &channel)
{
    Transaction &transaction = m_connection.transaction();
    // kept must be built before the settings change, so the destructor restores the caller's
    // values after abandon() or the final commit.
    const SettingsKept kept(transaction);
    transaction.setSettings(m_settings);
    // A start statement kept from an earlier SET TRANSACTION must not start this script's
    // transactions.
    transaction.setStartStatement(QString());
    m_inherited = m_keepTransaction && transaction.isActive();
    int number = 0;
    int lastLine = 0;
    QString lastFile;
    for (;;) {
        std::optional<ScriptStatement> s;
        try {
            s = next();
        } catch (...) {
            // The script cannot be read on: what it did since the last commit goes.
            const QString detail = currentErrorMessage();
            abandon(channel);
            // number + 1 because the failure belongs to the statement that would have come next.
            // The line and file are those of the last statement read.
            throw ScriptError(number + 1, lastLine, detail, false, lastFile);
        }
        if (!s)
            break;
        ++number;
        lastLine = s->line;
        lastFile = s->file;
        // The stop request is checked before each statement. The error carries no detail, and its
        // stop flag is set.
        if (channel.stopRequested()) {
            abandon(channel);
            throw ScriptError(number, s->line, QString(), true, s->file, s->start);
        }
        try {
            Report report;
            report.number = number;
            // The pointer is valid only for this iteration, while s lives.
            report.statement = &*s;
            if (m_started)
                m_started(report);
            QElapsedTimer timer;
            timer.start();
            const bool last = execute(*s, channel, report);
            report.elapsedMs = timer.elapsed();
            if (m_finished)
                m_finished(report);
            // EXIT and QUIT have already committed or rolled back, so runAll returns here. It
            // skips the stop check and its own commit.
            if (last)
                return;
        } catch (...) {
            const QString detail = currentErrorMessage();
            abandon(channel);
            // The stop flag is read after the failure, so an engine call cancelled by a stop
            // reports the stop.
            throw ScriptError(number, s->line, detail, channel.stopRequested(), s->file, s->start);
        }
    }
    // A stop that arrives after the last statement still undoes the work. An empty script (number
    // 0) goes on to commit.
    if (channel.stopRequested() && number > 0) {
        abandon(channel);
        throw ScriptError(number, lastLine, QString(), true, lastFile);
    }
    if (m_keepTransaction)
        return;
    try {
        transaction.commit();
    } catch (...) {
        const QString detail = currentErrorMessage();
        abandon(channel);
        // A failed final commit belongs to no statement, so number and line are 0.
        throw ScriptError(0, 0, detail, false);
    }
}

void ScriptRunner::setTransaction(const ScriptStatement &s, Report &report)
{
    Transaction &transaction = m_connection.transaction();
    // A transaction the script did not start cannot be replaced, so SET TRANSACTION is refused.
    // Any other open transaction is rolled back first, and the report notes this.
    if (transaction.isActive()) {
        if (m_inherited)
            throw Error(QStringLiteral("Příkaz SET TRANSACTION nelze provést, dokud je otevřená transakce "
                                       "zahájená před skriptem. Nejdřív ji potvrďte, nebo vraťte."));
        // isql's "Rolling back work."
        transaction.rollback();
        report.note = QStringLiteral("Probíhající transakce byla vrácena zpět, jako to dělá isql.");
    }
    transaction.startWith(s.text);
    // Kept as the start statement, the text starts the transactions after the next COMMIT or
    // ROLLBACK as well.
    if (m_keepTranParams)
        transaction.setStartStatement(s.text);
}

bool ScriptRunner::execute(const ScriptStatement &s, WorkerChannel &channel, Report &report)
{
    using Kind = ScriptStatement::Kind;
    Transaction &transaction = m_connection.transaction();
    switch (s.kind) {
    case Kind::Sql:
    case Kind::Ddl: {
        StatementOptions options;
        options.measure = m_measure;
        // Only DDL commits, and only while AUTODDL is on.
        options.commit = s.kind == Kind::Ddl && m_autoDdl;
        options.countChanges = m_countChanges;
        options.parameters = parametersOf(s.text, m_parameters);
        options.names = &m_names;
        report.result = executeStatement(m_connection, s.text, channel, options);
        // m_names, shared by the statements, is emptied after each DDL statement that returns
        // without throwing.
        if (s.kind == Kind::Ddl)
            m_names.clear();
        // The commit also ended any transaction opened before the script.
        if (options.commit)
            m_inherited = false;
        return false;
    }
    case Kind::Commit:
        transaction.commit();
        m_inherited = false;
        return false;
    case Kind::Rollback:
        transaction.rollback();
        m_inherited = false;
        return false;
    case Kind::AutoDdl:
        // No argument toggles the flag. Otherwise only "ON" gives true, so "OFF" or any other word
        // gives false.
        m_autoDdl = s.argument.isEmpty() ? !m_autoDdl : s.argument == QLatin1String("ON");
        return false;
    case Kind::KeepTranParams:
        // As isql: only a SET TRANSACTION run while it is on is kept; turning it off forgets it.
        m_keepTranParams = s.argument.isEmpty() ? !m_keepTranParams : s.argument == QLatin1String("ON");
        if (!m_keepTranParams)
            transaction.setStartStatement(QString());
        return false;
    case Kind::SetTransaction:
        setTransaction(s, report);
        return false;
    case Kind::SetTerm:
    case Kind::Ignored:
    case Kind::SetNames:
    case Kind::Input:
        return false;
    case Kind::Exit:
        transaction.commit();
        // true makes runAll() return without a commit of its own.
        return true;
    case Kind::Quit:
        transaction.rollback();
        return true;
    case Kind::Refused:
        // Thrown with the statement's note. runAll() turns it into a ScriptError for this
        // statement.
        throw Error(s.note);
    }
    return false;
}
