#include "workbench/ScriptRunner.h"

#include <QElapsedTimer>

#include "database/Connection.h"
#include "database/Transaction.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptSource.h"
#include "workbench/StatementWorker.h"

void ScriptRunner::run(const QList<ScriptStatement> &statements, WorkerChannel &channel)
{
    int next = 0;
    runAll(
        [&]() -> std::optional<ScriptStatement> {
            if (next >= statements.size())
                return std::nullopt;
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
            channel.endCancelling();
            m_connection.transaction().rollbackQuietly();
            throw ScriptError(number + 1, lastLine, detail, false, lastFile);
        }
        if (!s)
            break;
        ++number;
        lastLine = s->line;
        lastFile = s->file;
        if (channel.stopRequested()) {
            channel.endCancelling();
            m_connection.transaction().rollbackQuietly();
            throw ScriptError(number, s->line, QString(), true, s->file, s->start);
        }
        try {
            Report report;
            report.number = number;
            report.statement = &*s;
            if (m_started)
                m_started(report);
            QElapsedTimer timer;
            timer.start();
            const bool last = execute(*s, channel, report);
            report.elapsedMs = timer.elapsed();
            if (m_finished)
                m_finished(report);
            if (last)
                return;
        } catch (...) {
            const QString detail = currentErrorMessage();
            channel.endCancelling();
            m_connection.transaction().rollbackQuietly();
            throw ScriptError(number, s->line, detail, channel.stopRequested(), s->file, s->start);
        }
    }
    if (channel.stopRequested() && number > 0) {
        channel.endCancelling();
        m_connection.transaction().rollbackQuietly();
        throw ScriptError(number, lastLine, QString(), true, lastFile);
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
    case Kind::SetNames:
    case Kind::Input:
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
