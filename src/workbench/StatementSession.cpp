#include "workbench/StatementSession.h"

#include <QCoreApplication>

#include "database/Connection.h"
#include "database/Error.h"
#include "database/Query.h"
#include "database/TextTrim.h"
#include "database/Transaction.h"
#include "workbench/Komentare.h"
#include "workbench/RunStatement.h"
#include "workbench/ScriptRunner.h"
#include "workbench/ScriptSplitter.h"
#include "workbench/StatementHistory.h"

namespace {

const QString kUndone = QStringLiteral("změny od posledního potvrzení byly vráceny zpět");

// The lines of one statement that ran: its start, its text, its time, its note, its plan and
// counters. F9 and every statement of a script are logged alike.
QStringList statementLines(const QDateTime &stamp, const QString &text, qint64 elapsedMs, const QString &note,
                           const StatementReport &report)
{
    QStringList lines{StatementSession::timeStamp(stamp) +
                          QStringLiteral(" ***  Zahájeno zpracování SQL dotazu  ***"),
                      text, QStringLiteral("-- ***  Celkový čas: %1 ms  ***").arg(elapsedMs)};
    if (!note.isEmpty())
        lines << QStringLiteral("-- ") + note;
    return lines + reportLines(report);
}

// What a stop cost: the records kept of a result, or the time the engine took to undo the work.
QString stopCost(bool fetching, qint64 rows, qint64 undoMs)
{
    return fetching ? QStringLiteral("načteno %1 záznamů").arg(rows)
                    : QStringLiteral("změny vráceny zpět za %1 ms").arg(undoMs);
}

// "řádek 3", or "soubor a.sql, řádek 3" for a statement of a file INPUT read.
QString placeOf(const ScriptError &e)
{
    return e.file().isEmpty() ? QStringLiteral("řádek %1").arg(e.line())
                              : QStringLiteral("soubor %1, řádek %2").arg(e.file()).arg(e.line());
}

// Passes everything on and counts the results begun and whether one is being fetched.
class CountingChannel : public WorkerChannel
{
public:
    CountingChannel(WorkerChannel &channel, int &begun, bool &fetching)
        : m_channel(channel), m_begun(begun), m_fetching(fetching)
    {
    }

    void resultStarted(const QVector<FieldDef> &fields) override
    {
        ++m_begun;
        m_fetching = true;
        m_channel.resultStarted(fields);
    }
    void rows(ColumnTable &&rows) override { m_channel.rows(std::move(rows)); }
    void log(const QStringList &lines) override { m_channel.log(lines); }
    bool stopRequested() const override { return m_channel.stopRequested(); }
    void endCancelling() override { m_channel.endCancelling(); }

private:
    WorkerChannel &m_channel;
    int &m_begun;
    bool &m_fetching;
};

} // namespace

// One run: written by the job on the worker thread, read here once it has ended.
struct StatementSession::Run
{
    bool script = false;
    QString sql; // F9: the statement as sent
    bool ddl = false;
    QDateTime started;
    // F9
    StatementReport report;
    bool fetching = false; // the statement returned a result
    // Scripts
    int resultsBegun = 0;
    int resultsEnded = 0;
    int statementsRun = 0;
    std::optional<ScriptError> error;
};

StatementSession::StatementSession(Connection &connection, Query &result, QObject *parent)
    : QObject(parent), m_connection(connection), m_result(result), m_worker(connection)
{
    qRegisterMetaType<StatementSession::Result>();
    connect(&m_worker, &StatementWorker::resultStarted, this, [this](const QVector<FieldDef> &fields) {
        m_result.openFetched(fields);
        emit resultStarted();
    });
    connect(&m_worker, &StatementWorker::rowsArrived, this,
            [this](const std::shared_ptr<ColumnTable> &rows) { m_result.appendFetched(std::move(*rows)); });
    connect(&m_worker, &StatementWorker::logLines, this, &StatementSession::logLines);
    connect(&m_worker, &StatementWorker::finished, this, [this](const StatementWorker::Outcome &outcome) {
        if (m_run && m_run->script)
            scriptFinished(outcome);
        else
            statementFinished(outcome);
    });
}

StatementSession::~StatementSession()
{
    if (m_worker.isRunning()) {
        m_worker.stop();
        m_worker.waitForFinished();
    }
    m_historyThread.drain();
}

QString StatementSession::timeStamp(const QDateTime &time)
{
    return QStringLiteral("-- ") + time.toString(QStringLiteral("yyyy-MM-dd H:mm:ss.zzz"));
}

void StatementSession::setHistoryPath(const QString &path)
{
    m_historyThread.drain();
    m_history = std::make_unique<StatementHistory>(path);
    m_historyFailed = false;
}

void StatementSession::remember(const QString &text)
{
    if (!m_history)
        return;
    StatementHistory *history = m_history.get();
    const QString database = m_connection.databaseName();
    const QDateTime now = QDateTime::currentDateTime();
    m_historyThread.post([this, history, database, text, now] {
        try {
            history->append(database, text, now);
        } catch (...) {
            const QString message = currentErrorMessage();
            // Running goes on; the user hears of it once, in the log.
            QMetaObject::invokeMethod(
                this,
                [this, message] {
                    if (!std::exchange(m_historyFailed, true))
                        emit logLines({QStringLiteral("-- ") + message});
                },
                Qt::QueuedConnection);
        }
    });
}

void StatementSession::waitForHistory()
{
    m_historyThread.drain();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

StatementSession::Start StatementSession::runStatement(const QString &typed)
{
    if (isRunning())
        return Start::Busy;
    if (trimControlChars(typed).isEmpty())
        return Start::Empty;
    auto run = std::make_shared<Run>();
    run->ddl = ScriptSplitter::containsDdl(ScriptSplitter::split(typed));
    remember(typed);
    QString sql = typed;
    OdstranitKomentare(sql);
    run->sql = sql;

    m_result.close();
    m_result.setSql(sql);
    m_run = run;
    Connection *connection = &m_connection;
    const bool measure = m_measure;
    const bool commit = m_mode == TransactionMode::AutoCommit;
    m_worker.start([connection, run, measure, commit](WorkerChannel &channel) {
        int begun = 0;
        CountingChannel counting(channel, begun, run->fetching);
        try {
            run->report = executeStatement(*connection, run->sql, counting, measure, commit);
        } catch (...) {
            channel.endCancelling();
            connection->transaction().rollbackQuietly();
            throw;
        }
    });
    emit started();
    return Start::Started;
}

void StatementSession::statementFinished(const StatementWorker::Outcome &outcome)
{
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    Result result;
    result.ok = outcome.ok;
    result.stopped = !outcome.ok && outcome.stopped;
    result.error = outcome.error;
    result.elapsedMs = outcome.elapsedMs;

    QStringList lines{QString()};
    if (result.ok) {
        lines << statementLines(QDateTime::currentDateTime(), run->sql, outcome.elapsedMs, QString(),
                                run->report);
    } else if (result.stopped) {
        // A stopped result keeps what was fetched; a stopped change was rolled back.
        lines << timeStamp(QDateTime::currentDateTime()) +
                     QStringLiteral(" ***  Zahájeno zpracování SQL dotazu  ***")
              << run->sql
              << QStringLiteral("-- ***  Zastaveno uživatelem po %1 ms, %2  ***")
                     .arg(outcome.stopAfterMs)
                     .arg(stopCost(run->fetching, m_result.recordCount(), outcome.stopTakenMs()));
    } else {
        m_result.setSql(QString());
        m_result.close();
    }
    if (m_result.recordCount() > 0)
        m_result.last();
    emit logLines(lines);
    emit finished(result);
    if (result.ok && run->ddl)
        emit metadataChanged();
}

StatementSession::Start StatementSession::runScript(const QList<ScriptStatement> &statements,
                                                    const QString &text)
{
    return startScript(statements.size(), text, [statements](ScriptRunner &runner, WorkerChannel &channel) {
        runner.run(statements, channel);
    });
}

StatementSession::Start StatementSession::runScript(const QString &script,
                                                    const ScriptSplitter::Origin &origin,
                                                    const ScriptSource::Options &reading,
                                                    const QString &historyText)
{
    return startScript(ScriptSplitter::split(script, origin).size(), historyText,
                       [script, origin, reading](ScriptRunner &runner, WorkerChannel &channel) {
                           // The files INPUT names are read through once before anything runs.
                           ScriptSource source(script, origin, reading);
                           try {
                               source.check();
                           } catch (const ScriptTextError &e) {
                               throw Error(e.message() + QStringLiteral("\r\nNic se nespustilo."));
                           }
                           QStringList notes;
                           for (const QString &note : source.notes())
                               notes << QStringLiteral("-- ") + note;
                           if (!notes.isEmpty())
                               channel.log(notes);
                           runner.run(source, channel);
                       });
}

StatementSession::Start
StatementSession::startScript(int count, const QString &text,
                              std::function<void(ScriptRunner &, WorkerChannel &)> body)
{
    if (isRunning())
        return Start::Busy;
    if (count == 0)
        return Start::Empty;
    auto run = std::make_shared<Run>();
    run->script = true;
    remember(text);
    emit logLines(
        {QString(), timeStamp(QDateTime::currentDateTime()) +
                        QStringLiteral(" ***  Zahájeno zpracování skriptu, příkazů: %1  ***").arg(count)});

    m_result.setSql(QString());
    m_run = run;
    Connection *connection = &m_connection;
    const bool measure = m_measure;
    m_worker.start([connection, run, measure, body = std::move(body)](WorkerChannel &channel) {
        bool fetching = false;
        CountingChannel counting(channel, run->resultsBegun, fetching);
        ScriptRunner runner(*connection);
        runner.setMeasure(measure);
        QDateTime started;
        runner.setStartedListener(
            [&](const ScriptRunner::Report &) { started = QDateTime::currentDateTime(); });
        runner.setFinishedListener([&](const ScriptRunner::Report &r) {
            ++run->statementsRun;
            if (r.result.returnedRows)
                ++run->resultsEnded;
            if (r.statement->kind == ScriptStatement::Kind::Ddl)
                run->ddl = true;
            channel.log(QStringList{QString()} +
                        statementLines(started, r.statement->text, r.elapsedMs, r.statement->note, r.result));
        });
        try {
            body(runner, counting);
        } catch (const ScriptError &e) {
            run->error = e;
            throw;
        }
    });
    emit started();
    return Start::Started;
}

void StatementSession::scriptFinished(const StatementWorker::Outcome &outcome)
{
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    Result result;
    result.script = true;
    result.ok = outcome.ok;
    result.stopped = !outcome.ok && (outcome.stopped || (run->error && run->error->cancelled()));
    result.error = outcome.error;
    result.elapsedMs = outcome.elapsedMs;
    result.scriptError = run->error;

    const bool cutShort = run->resultsBegun > run->resultsEnded;
    QStringList lines;
    if (outcome.ok) {
        lines << QStringLiteral("-- ***  Skript dokončen, příkazů: %1, celkový čas: %2 ms  ***")
                     .arg(run->statementsRun)
                     .arg(outcome.elapsedMs);
    } else if (result.stopped && run->error) {
        lines << QStringLiteral("-- ***  Zastaveno uživatelem u příkazu %1 (%2) po %3 ms, %4 za %5 ms  ***")
                     .arg(run->error->statement())
                     .arg(placeOf(*run->error))
                     .arg(outcome.stopAfterMs < 0 ? outcome.elapsedMs : outcome.stopAfterMs)
                     .arg(kUndone)
                     .arg(outcome.stopTakenMs());
    } else if (run->error && run->error->statement() > 0) {
        lines << QStringLiteral("-- ***  Skript ukončen chybou v příkazu %1 (%2), %3  ***")
                     .arg(run->error->statement())
                     .arg(placeOf(*run->error))
                     .arg(kUndone);
    } else if (run->error) {
        lines
            << QStringLiteral("-- ***  Skript ukončen chybou při potvrzení transakce, %1  ***").arg(kUndone);
    } else {
        // The script (or a file it includes) could not be read through: none of it ran.
        lines << QStringLiteral("-- ***  Skript nelze přečíst, nic se nespustilo  ***");
    }
    // A result cut short by an error or a stop is not shown half: the work it belongs to was
    // rolled back with the rest of the script.
    if (!outcome.ok && cutShort)
        m_result.close();
    if (m_result.recordCount() > 0)
        m_result.last();
    if (!lines.isEmpty())
        emit logLines(lines);
    emit finished(result);
    // DDL committed before an error stays, so the objects are read again either way.
    if (run->ddl)
        emit metadataChanged();
}

void StatementSession::stop()
{
    if (!isRunning() || isStopping())
        return;
    m_worker.stop();
    emit stopping();
}

void StatementSession::waitForFinished()
{
    m_worker.waitForFinished();
}
