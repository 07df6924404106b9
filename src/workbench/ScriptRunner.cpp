#include "workbench/ScriptRunner.h"

#include <QElapsedTimer>

#include "database/Connection.h"
#include "database/Transaction.h"
#include "workbench/ScriptError.h"
#include "workbench/StatementWorker.h"

void ScriptRunner::run(const QList<ScriptStatement> &statements, WorkerChannel &channel)
{
    int number = 0;
    for (const ScriptStatement &s : statements) {
        ++number;
        if (channel.stopRequested()) {
            channel.endCancelling();
            m_connection.transaction().rollbackQuietly();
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
            const bool last = execute(s, channel, report);
            report.elapsedMs = timer.elapsed();
            if (m_finished)
                m_finished(report);
            if (last)
                return;
        } catch (...) {
            const QString detail = currentErrorMessage();
            channel.endCancelling();
            m_connection.transaction().rollbackQuietly();
            throw ScriptError(number, s.line, detail, channel.stopRequested());
        }
    }
    if (channel.stopRequested() && !statements.isEmpty()) {
        channel.endCancelling();
        m_connection.transaction().rollbackQuietly();
        throw ScriptError(number, statements.last().line, QString(), true);
    }
    try {
        m_connection.transaction().commit();
    } catch (...) {
        const QString detail = currentErrorMessage();
        channel.endCancelling();
        m_connection.transaction().rollbackQuietly();
        throw ScriptError(0, 0, detail, false);
    }
}

bool ScriptRunner::execute(const ScriptStatement &s, WorkerChannel &channel, Report &report)
{
    using Kind = ScriptStatement::Kind;
    switch (s.kind) {
    case Kind::Sql:
    case Kind::Ddl:
        report.result =
            executeStatement(m_connection, s.text, channel, m_measure, s.kind == Kind::Ddl && m_autoDdl);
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
