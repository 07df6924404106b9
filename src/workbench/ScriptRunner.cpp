#include "workbench/ScriptRunner.h"

#include <QElapsedTimer>

#include "database/Connection.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "workbench/ScriptError.h"

ScriptRunner::ScriptRunner(Connection &connection, Query *result)
    : m_connection(connection), m_ownResult(result ? nullptr : std::make_unique<Query>(connection)),
      m_result(result ? result : m_ownResult.get())
{
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::run(const QList<ScriptStatement> &statements)
{
    Query scratch(m_connection);
    int number = 0;
    for (const ScriptStatement &s : statements) {
        ++number;
        if (m_cancelled) {
            rollbackQuietly();
            throw ScriptError(number, s.line, QString(), true);
        }
        try {
            Report report;
            report.number = number;
            report.statement = &s;
            if (m_started)
                m_started(report);
            QElapsedTimer timer;
            timer.start();
            const bool last = execute(s, scratch, report);
            report.elapsedMs = timer.elapsed();
            if (m_finished)
                m_finished(report);
            if (last)
                return;
        } catch (...) {
            const QString detail = currentErrorMessage();
            rollbackQuietly();
            throw ScriptError(number, s.line, detail, m_cancelled);
        }
    }
    if (m_cancelled && !statements.isEmpty()) {
        rollbackQuietly();
        throw ScriptError(number, statements.last().line, QString(), true);
    }
    try {
        m_connection.transaction().commit();
    } catch (...) {
        const QString detail = currentErrorMessage();
        rollbackQuietly();
        throw ScriptError(0, 0, detail, false);
    }
}

bool ScriptRunner::execute(const ScriptStatement &s, Query &scratch, Report &report)
{
    using Kind = ScriptStatement::Kind;
    switch (s.kind) {
    case Kind::Sql:
    case Kind::Ddl:
        // The engine's statement type decides where it runs; records go to the result, which
        // keeps the last ones while the statements without records run beside it.
        scratch.setSql(s.text);
        scratch.prepare();
        if (scratch.returnsRows()) {
            scratch.setSql(QString());
            m_result->setSql(s.text);
            m_result->open();
            report.rows = m_result->recordCount();
            report.records = m_result;
        } else {
            scratch.execSql();
            scratch.setSql(QString());
        }
        if (s.kind == Kind::Ddl && m_autoDdl)
            m_connection.transaction().commit();
        return false;
    case Kind::Commit:
        m_connection.transaction().commit();
        return false;
    case Kind::Rollback:
        m_connection.transaction().rollback();
        return false;
    case Kind::AutoDdl:
        m_autoDdl = s.argument.isEmpty() ? !m_autoDdl : s.argument == QLatin1String("ON");
        return false;
    case Kind::SetTerm:
    case Kind::Ignored:
        return false;
    case Kind::Exit:
        m_connection.transaction().commit();
        return true;
    case Kind::Quit:
        m_connection.transaction().rollback();
        return true;
    case Kind::Refused:
        throw Error(s.note);
    }
    return false;
}

void ScriptRunner::rollbackQuietly()
{
    // Records read before the failure may come from work that is now undone.
    m_result->close();
    try {
        m_connection.transaction().rollback();
    } catch (...) {
        // The transaction is gone either way; the error that stopped the script is the one to report.
    }
}
