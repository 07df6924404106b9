/*
 * Runs the user's SQL on a worker thread: a single statement (F9), a script, a commit or rollback,
 * and rows written from the grid. Each start method checks isRunning and guardPasses, builds a
 * shared Run, stores it in m_run and hands a job to m_worker. The worker's finished signal picks
 * the finishing method by m_run's kind. That method takes the Run, writes the log lines, emits
 * finished (or recordsWritten) and, after DDL, metadataChanged. History appends go to
 * m_historyThread. Changing statements are counted per transaction serial under a mutex, because
 * countChange runs on the worker thread.
 */
#include "workbench/StatementSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/Error.h"
#include "database/Query.h"
#include "database/TextTrim.h"
#include "database/Transaction.h"
#include "workbench/Komentare.h"
#include "workbench/LockConflict.h"
#include "workbench/RunStatement.h"
#include "workbench/ScriptRunner.h"
#include "workbench/ScriptSplitter.h"
#include "workbench/StatementHistory.h"
#include "sql/SqlParameters.h"

namespace {

// The two endings of a script's stop or error line: kUndone when each run commits on its own,
// kKept in the manual mode, where earlier work stays open.
const QString kUndone = QStringLiteral("změny od posledního potvrzení byly vráceny zpět");
const QString kKept = QStringLiteral("změny předchozích příkazů zůstávají v otevřené transakci");

// The lines of one statement that ran: its start, its text, its time, its note, its plan and
// counters. F9 and every statement of a script are logged alike.
QStringList statementLines(const QDateTime &stamp, const QString &text, qint64 elapsedMs, const QString &note,
                           const StatementReport &report)
{
    // The first line joins timeStamp with the start marker, the second is the text exactly as
    // sent, and the third is the whole time in milliseconds; reportLines then appends the plan and
    // counters.
    QStringList lines{StatementSession::timeStamp(stamp) +
                          QStringLiteral(" ***  Zahájeno zpracování SQL dotazu  ***"),
                      text, QStringLiteral("-- ***  Celkový čas: %1 ms  ***").arg(elapsedMs)};
    if (!note.isEmpty())
        lines << QStringLiteral("-- ") + note;
    return lines + reportLines(report);
}

// What a stop cost: the records kept of a result, or the time the engine took to undo the work
// (in the manual mode only the statement's own).
QString stopCost(bool fetching, qint64 rows, qint64 undoMs, bool manual)
{
    // A fetch is reported by the records kept whatever the mode, for example fetching with 200
    // rows gives the record count. Only a change reports undo time, and its wording depends on
    // manual.
    if (fetching)
        return QStringLiteral("načteno %1 záznamů").arg(rows);
    if (manual)
        return QStringLiteral("změny příkazu vráceny zpět za %1 ms, transakce zůstává otevřená").arg(undoMs);
    return QStringLiteral("změny vráceny zpět za %1 ms").arg(undoMs);
}

bool isSetTransaction(const QList<ScriptStatement> &statements)
{
    // True only when the text splits into exactly one statement of kind SetTransaction; "SET
    // TRANSACTION; SELECT 1" splits into two and runs as an ordinary statement.
    return statements.size() == 1 && statements.first().kind == ScriptStatement::Kind::SetTransaction;
}

// "řádek 3", or "soubor a.sql, řádek 3" for a statement of a file INPUT read.
QString placeOf(const ScriptError &e)
{
    // An empty file() means the statement came from the typed text itself, so only the line is
    // named.
    return e.file().isEmpty() ? QStringLiteral("řádek %1").arg(e.line())
                              : QStringLiteral("soubor %1, řádek %2").arg(e.file()).arg(e.line());
}

// Passes everything on and counts the results begun and whether one is being fetched.
class CountingChannel : public WorkerChannel
{
public:
    // Holds references to the caller's counters, so it must not outlive them. They are written on
    // the worker thread and read by the finishing method only after the run has ended.
    CountingChannel(WorkerChannel &channel, int &begun, bool &fetching, QVector<FieldDef> *fields = nullptr)
        : m_channel(channel), m_begun(begun), m_fetching(fetching), m_fields(fields)
    {
    }

    // Counts and marks before forwarding, so the counters already hold the new result when the
    // channel sees it; fields are copied only when a pointer was given (F9 passes one, scripts do
    // not).
    void resultStarted(const QVector<FieldDef> &fields) override
    {
        ++m_begun;
        m_fetching = true;
        if (m_fields)
            *m_fields = fields;
        m_channel.resultStarted(fields);
    }
    // Rows, log lines, stop queries and endCancelling pass through unchanged.
    void rows(ColumnTable &&rows) override { m_channel.rows(std::move(rows)); }
    void log(const QStringList &lines) override { m_channel.log(lines); }
    bool stopRequested() const override { return m_channel.stopRequested(); }
    void endCancelling() override { m_channel.endCancelling(); }

private:
    WorkerChannel &m_channel;
    int &m_begun;
    bool &m_fetching;
    QVector<FieldDef> *m_fields;
};

// What a statement that was not read through (or a script) cannot be changed for.
const QString kNotWhole = QStringLiteral("Výsledek nebyl načten celý; v mřížce lze měnit jen celý výsledek "
                                         "jednoho dotazu spuštěného klávesou F9.");

} // namespace

// One run: written by the job on the worker thread, read here once it has ended.
struct StatementSession::Run
{
    // Chooses which finishing method the worker's finished signal calls.
    enum class Kind { Statement, Script, Commit, Rollback, Records };
    Kind kind = Kind::Statement;
    bool script = false;
    bool manual = false;
    bool setTransaction = false; // F9: SET TRANSACTION
    // Taken from transactionState when the end is started, because the count belongs to the
    // transaction that is ending.
    int changes = 0;             // the transaction's changing statements, for the end's log line
    QString sql;                 // F9: the statement as sent
    bool ddl = false;
    QDateTime started;
    // F9
    StatementReport report;
    bool fetching = false; // the statement returned a result
    QVector<FieldDef> fields;
    EditTarget editTarget;
    // Subtracted from the outcome's time in statementFinished, so the logged time is the
    // statement's alone.
    qint64 describeMs = 0; // reading what can be changed, not counted in the statement's time
    // Records written from the grid
    QVector<RecordChange> records;
    // Returned by RecordEditing::writeAll and handed on unchanged in recordsWritten.
    QVector<QVector<Value>> stored;
    // Scripts
    int resultsBegun = 0;
    int resultsEnded = 0;
    int statementsRun = 0;
    // Set only when the script body throws a ScriptError; an Error from reading the script leaves
    // it empty.
    std::optional<ScriptError> error;
};

StatementSession::StatementSession(Connection &connection, Query &result, QObject *parent)
    : QObject(parent), m_connection(connection), m_result(result), m_worker(connection)
{
    // Registers Result so it can travel through queued signal connections.
    qRegisterMetaType<StatementSession::Result>();
    connect(&m_worker, &StatementWorker::resultStarted, this, [this](const QVector<FieldDef> &fields) {
        // The grid's result is opened with the fields first, then filled as rows arrive, before
        // the statement has finished.
        m_result.openFetched(fields);
        emit resultStarted();
    });
    connect(&m_worker, &StatementWorker::rowsArrived, this,
            [this](const std::shared_ptr<ColumnTable> &rows) { m_result.appendFetched(std::move(*rows)); });
    connect(&m_worker, &StatementWorker::logLines, this, &StatementSession::logLines);
    connect(&m_worker, &StatementWorker::finished, this, [this](const StatementWorker::Outcome &outcome) {
        // Dispatches on the Run set by the start method; each finishing method clears m_run.
        const Run::Kind kind = m_run ? m_run->kind : Run::Kind::Statement;
        if (kind == Run::Kind::Script)
            scriptFinished(outcome);
        else if (kind == Run::Kind::Commit || kind == Run::Kind::Rollback)
            transactionEnded(outcome);
        else if (kind == Run::Kind::Records)
            recordsFinished(outcome);
        else
            statementFinished(outcome);
        // Sent after every kind of run, since any of them may open or end a transaction.
        emit transactionChanged();
    });
}

StatementSession::~StatementSession()
{
    // The worker's job uses m_connection and this, so it is stopped and waited for before the
    // members go away.
    if (m_worker.isRunning()) {
        m_worker.stop();
        m_worker.waitForFinished();
    }
    // Pending history jobs hold a raw pointer to m_history, so they are finished before it is
    // destroyed.
    m_historyThread.drain();
}

QString StatementSession::timeStamp(const QDateTime &time)
{
    // Hours without a leading zero and milliseconds; the leading "-- " keeps the stamp a comment
    // in the log.
    return QStringLiteral("-- ") + time.toString(QStringLiteral("yyyy-MM-dd H:mm:ss.zzz"));
}

void StatementSession::setHistoryPath(const QString &path)
{
    // Drained first because queued jobs point at the old StatementHistory, which make_unique's
    // assignment destroys.
    m_historyThread.drain();
    m_history = std::make_unique<StatementHistory>(path);
    // Reset so a failure of the new file is reported once again.
    m_historyFailed = false;
}

void StatementSession::remember(const QString &text)
{
    // Nothing is remembered until setHistoryPath has been called.
    if (!m_history)
        return;
    // The raw pointer stays valid because setHistoryPath and the destructor drain the thread
    // before replacing or freeing m_history.
    StatementHistory *history = m_history.get();
    // The database and time are taken now, on this thread, not when the job finally runs.
    const QString database = m_connection.databaseName();
    const QDateTime now = QDateTime::currentDateTime();
    // append's false return (a text that is not kept) is ignored; only thrown errors are reported.
    m_historyThread.post([this, history, database, text, now] {
        try {
            history->append(database, text, now);
        } catch (...) {
            // currentErrorMessage gives the text of whatever exception is in flight.
            const QString message = currentErrorMessage();
            // Running goes on; the user hears of it once, in the log.
            QMetaObject::invokeMethod(
                this,
                [this, message] {
                    // The flag is touched on the session's thread through the queued call;
                    // std::exchange lets only the first failure reach the log.
                    if (!std::exchange(m_historyFailed, true))
                        emit logLines({QStringLiteral("-- ") + message});
                },
                Qt::QueuedConnection);
        }
    });
}

void StatementSession::setTransactionMode(TransactionMode mode)
{
    // Ignored while a run is in progress, and no signal is sent when the mode does not change.
    if (isRunning() || mode == m_mode)
        return;
    m_mode = mode;
    emit transactionChanged();
}

void StatementSession::setTransactionSettings(const std::optional<TransactionSettings> &settings)
{
    if (isRunning())
        return;
    m_settings = settings;
    // Without settings of its own the connection falls back to TransactionSettings::statements().
    m_connection.transaction().setSettings(settings.value_or(TransactionSettings::statements()));
}

StatementSession::TransactionState StatementSession::transactionState() const
{
    const Transaction &t = m_connection.transaction();
    TransactionState state;
    const quint64 serial = t.serial();
    state.since = t.startedAt();
    // A transaction counts as open only when it is open and has a valid start time.
    state.open = t.isOpen() && state.since.isValid();
    std::lock_guard<std::mutex> lock(m_changesLock);
    // Changes are reported only when they were counted for this transaction's serial, so a
    // transaction opened after the last count shows zero.
    if (state.open && serial == m_changesSerial)
        state.changes = m_changes;
    return state;
}

void StatementSession::countChange()
{
    const Transaction &t = m_connection.transaction();
    // Called from the worker thread; a change made with no open transaction is not counted.
    if (!t.isOpen())
        return;
    const quint64 serial = t.serial();
    std::lock_guard<std::mutex> lock(m_changesLock);
    // A new serial means a new transaction: the count restarts and this change becomes the first.
    if (serial != m_changesSerial) {
        m_changesSerial = serial;
        m_changes = 0;
    }
    ++m_changes;
}

// Names match in any letter case: a known name takes the new value in place, a new one is
// appended, so each name appears once in the order first seen.
void StatementSession::rememberParameters(const ParameterValues &parameters)
{
    for (const ParameterValue &p : parameters) {
        auto it = std::find_if(m_parameters.begin(), m_parameters.end(), [&](const ParameterValue &known) {
            return known.name.compare(p.name, Qt::CaseInsensitive) == 0;
        });
        if (it != m_parameters.end())
            it->value = p.value;
        else
            m_parameters.append(p);
    }
}

// Collects each parameter once across statements, with its type and any remembered value. For
// "select :a, :b" then "update t set x = :A", the fields are a and b; the second statement's A
// merges into a and fills a's type only when it was empty.
QList<StatementSession::ParameterField> StatementSession::parameterFields(const QStringList &statements,
                                                                          bool single)
{
    QList<ParameterField> fields;
    for (const QString &sql : statements) {
        // distinctParameterNames leaves one name per parameter within a statement; the loop below
        // merges names across statements.
        const QStringList names = distinctParameterNames(sqlParameters(sql));
        if (names.isEmpty())
            continue;
        QStringList types;
        // A single statement's describe error goes to the caller; in a script the types stay empty
        // and the rest is still listed.
        try {
            types = Query::describeParameters(m_connection, sql);
        } catch (const Error &) {
            if (single)
                throw;
        }
        for (int i = 0; i < names.size(); ++i) {
            // types.value(i) yields an empty string when describe returned fewer types than names,
            // or none.
            const QString type = types.value(i);
            auto known = std::find_if(fields.begin(), fields.end(), [&](const ParameterField &f) {
                return f.name.compare(names[i], Qt::CaseInsensitive) == 0;
            });
            if (known != fields.end()) {
                if (known->type.isEmpty())
                    known->type = type;
                continue;
            }
            ParameterField field;
            field.name = names[i];
            field.type = type;
            // rememberParameters keeps names unique, so at most one remembered value matches.
            for (const ParameterValue &p : m_parameters) {
                if (p.name.compare(field.name, Qt::CaseInsensitive) == 0) {
                    field.remembered = true;
                    field.value = p.value;
                }
            }
            fields.append(field);
        }
    }
    return fields;
}

QList<StatementSession::ParameterField> StatementSession::statementParameters(const QString &typed)
{
    QString sql = typed;
    // The same text runStatement sends, so the parameters asked for match what is executed.
    OdstranitKomentare(sql);
    return parameterFields({sql}, true);
}

QList<StatementSession::ParameterField>
StatementSession::scriptParameters(const QList<ScriptStatement> &statements)
{
    QStringList texts;
    for (const ScriptStatement &s : statements) {
        // Only statements sent to the server are described; other script commands take no
        // parameters.
        if (s.kind == ScriptStatement::Kind::Sql || s.kind == ScriptStatement::Kind::Ddl)
            texts << s.text;
    }
    // single is false, so one statement that cannot be described does not stop the whole list.
    return parameterFields(texts, false);
}

void StatementSession::waitForHistory()
{
    m_historyThread.drain();
    // After the drain, queued calls posted to this (a history failure message) are delivered now,
    // so the log line appears before this returns.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

StatementSession::Start StatementSession::runStatement(const QString &typed,
                                                       const ParameterValues &parameters)
{
    // Checked in this order: busy, then blank after trimControlChars, then guardPasses, which also
    // answers Busy.
    if (isRunning())
        return Start::Busy;
    if (trimControlChars(typed).isEmpty())
        return Start::Empty;
    if (!guardPasses())
        return Start::Busy;
    auto run = std::make_shared<Run>();
    // The split is used only to detect DDL and SET TRANSACTION; the whole text is still sent as
    // one statement.
    const QList<ScriptStatement> split = ScriptSplitter::split(typed);
    run->ddl = ScriptSplitter::containsDdl(split);
    run->setTransaction = isSetTransaction(split);
    run->manual = m_mode == TransactionMode::Manual;
    // Remembered before running, with the text as typed, so a statement that fails is kept too.
    remember(typed);
    rememberParameters(parameters);
    QString sql = typed;
    OdstranitKomentare(sql);
    run->sql = sql;

    // The old result and edit target are cleared before the job starts, so the grid never pairs a
    // previous result with the new text.
    m_result.close();
    m_result.setSql(sql);
    setEditTarget({});
    m_run = run;
    // The settings are applied again on every run, since scripts and the grid may have used
    // others.
    m_connection.transaction().setSettings(m_settings.value_or(TransactionSettings::statements()));
    Connection *connection = &m_connection;
    StatementOptions options;
    options.measure = m_measure;
    // In the automatic mode executeStatement commits each statement; in the manual mode it counts
    // changes instead.
    options.commit = !run->manual;
    options.countChanges = run->manual;
    options.parameters = parameters;
    options.names = m_names.get();
    // The shared names is captured along with the raw pointer in options, which keeps the object
    // alive for the job.
    m_worker.start([this, connection, run, options, names = m_names](WorkerChannel &channel) {
        int begun = 0;
        CountingChannel counting(channel, begun, run->fetching, &run->fields);
        Transaction &transaction = connection->transaction();
        try {
            // SET TRANSACTION runs only in the manual mode with no active transaction, and starts
            // the transaction with the statement text itself; run->report stays empty.
            if (run->setTransaction) {
                if (!run->manual)
                    throw Error(QStringLiteral(
                        "Příkaz SET TRANSACTION platí jen při ručním potvrzování (v nabídce Nástroje vypněte "
                        "Automatické potvrzování). Jinak se transakce zahajuje podle Nastavení transakce."));
                if (transaction.isActive())
                    throw Error(
                        QStringLiteral("Transakce už je otevřená. Nejdřív ji potvrďte, nebo vraťte."));
                transaction.startWith(run->sql);
                return;
            }
            run->report = executeStatement(*connection, run->sql, counting, options);
            // DDL can change the objects behind the cached names, so the cache is emptied.
            if (run->ddl)
                names->clear();
            if (run->manual && run->report.changedData)
                countChange();
            // Reading what can be edited is tried only for a result with fields; its failure
            // becomes the reason editing is off, not a failure of the run.
            if (run->report.returnedRows && !run->fields.isEmpty()) {
                QElapsedTimer describing;
                describing.start();
                try {
                    run->editTarget = RecordEditing::describe(*connection, run->sql, run->fields);
                } catch (...) {
                    run->editTarget.reason = currentErrorMessage();
                }
                run->describeMs = describing.elapsed();
            }
        } catch (...) {
            // On any failure cancelling ends first, then the automatic mode rolls back; rethrowing
            // puts the error into the Outcome.
            channel.endCancelling();
            // In the manual mode the engine has undone the statement alone; the rest is the user's.
            if (!run->manual)
                transaction.rollbackQuietly();
            throw;
        }
    });
    emit started();
    return Start::Started;
}

void StatementSession::statementFinished(const StatementWorker::Outcome &outcome)
{
    // Taking m_run clears it for the next run.
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    Result result;
    result.ok = outcome.ok;
    result.stopped = !outcome.ok && outcome.stopped;
    result.error = outcome.error;
    result.elapsedMs = outcome.elapsedMs;

    // Overwrites the time set above: for example 120 ms in all with 30 ms describing logs 90 ms;
    // the clamp keeps it from going negative.
    result.elapsedMs = qMax<qint64>(0, outcome.elapsedMs - run->describeMs);
    // The empty first line leaves a blank line in the log before each statement's block.
    QStringList lines{QString()};
    if (result.ok) {
        lines << statementLines(QDateTime::currentDateTime(), run->sql, result.elapsedMs, QString(),
                                run->report);
    } else if (result.stopped) {
        // A stopped result keeps what was fetched; a stopped change was rolled back.
        lines << timeStamp(QDateTime::currentDateTime()) +
                     QStringLiteral(" ***  Zahájeno zpracování SQL dotazu  ***")
              << run->sql
              << QStringLiteral("-- ***  Zastaveno uživatelem po %1 ms, %2  ***")
                     .arg(outcome.stopAfterMs)
                     .arg(
                         stopCost(run->fetching, m_result.recordCount(), outcome.stopTakenMs(), run->manual));
    } else {
        // A failed statement leaves no result in the grid; in the manual mode with the transaction
        // still open the error explains that earlier changes remain.
        m_result.setSql(QString());
        m_result.close();
        if (run->manual && m_connection.transaction().isOpen())
            result.error +=
                QStringLiteral("\n\nPříkaz se neprovedl. Transakce zůstává otevřená: změny "
                               "předchozích příkazů trvají, dokud je nepotvrdíte, nebo nevrátíte.");
    }
    if (run->setTransaction && result.ok)
        lines << QStringLiteral("-- ***  Transakce zahájena  ***");
    // The edit target changes only when a result began; only a result that finished can be edited,
    // otherwise it is cleared.
    if (run->fetching) {
        EditTarget target = run->editTarget;
        if (!result.ok && target.reason.isEmpty() && !target.editable())
            target.reason = kNotWhole;
        if (result.ok)
            setEditTarget(target);
        else
            setEditTarget({});
    }
    // Moves to the last record, where the fetched rows end.
    if (m_result.recordCount() > 0)
        m_result.last();
    emit logLines(lines);
    emit finished(result);
    if (result.ok && run->ddl) {
        // DDL in a still-open manual transaction is marked, so transactionEnded announces the
        // metadata again once it is committed or undone.
        if (run->manual && m_connection.transaction().isOpen())
            m_ddlPending = true;
        emit metadataChanged();
    }
}

StatementSession::Start StatementSession::runScript(const QList<ScriptStatement> &statements,
                                                    const QString &text, const ParameterValues &parameters)
{
    // The statement count for the start line and the Empty check is the number of split
    // statements.
    return startScript(
        statements.size(), text, parameters,
        [statements](ScriptRunner &runner, WorkerChannel &channel) { runner.run(statements, channel); });
}

StatementSession::Start StatementSession::runScript(const QString &script,
                                                    const ScriptSplitter::Origin &origin,
                                                    const ScriptSource::Options &reading,
                                                    const QString &historyText,
                                                    const ParameterValues &parameters)
{
    // The count comes from splitting the text with origin, before any INPUT file is read.
    return startScript(ScriptSplitter::split(script, origin).size(), historyText, parameters,
                       [script, origin, reading](ScriptRunner &runner, WorkerChannel &channel) {
                           // The files INPUT names are read through once before anything runs.
                           ScriptSource source(script, origin, reading);
                           try {
                               // A read error becomes a plain Error, not a ScriptError, so
                               // run->error stays empty and scriptFinished logs that the script
                               // could not be read.
                               source.check();
                           } catch (const ScriptTextError &e) {
                               throw Error(e.message() + QStringLiteral("\r\nNic se nespustilo."));
                           }
                           // Notes from reading the sources are logged before the first statement
                           // runs.
                           QStringList notes;
                           for (const QString &note : source.notes())
                               notes << QStringLiteral("-- ") + note;
                           if (!notes.isEmpty())
                               channel.log(notes);
                           runner.run(source, channel);
                       });
}

StatementSession::Start
StatementSession::startScript(int count, const QString &text, const ParameterValues &parameters,
                              std::function<void(ScriptRunner &, WorkerChannel &)> body)
{
    // The same check order as runStatement; a script with no statements is Empty.
    if (isRunning())
        return Start::Busy;
    if (count == 0)
        return Start::Empty;
    if (!guardPasses())
        return Start::Busy;
    auto run = std::make_shared<Run>();
    run->kind = Run::Kind::Script;
    run->script = true;
    run->manual = m_mode == TransactionMode::Manual;
    remember(text);
    rememberParameters(parameters);
    // The start line is logged on this thread before the job begins.
    emit logLines(
        {QString(), timeStamp(QDateTime::currentDateTime()) +
                        QStringLiteral(" ***  Zahájeno zpracování skriptu, příkazů: %1  ***").arg(count)});

    // Unlike runStatement, the previous result is not closed here.
    m_result.setSql(QString());
    setEditTarget({});
    m_run = run;
    Connection *connection = &m_connection;
    const bool measure = m_measure;
    // A script falls back to TransactionSettings::isql(), a single statement to statements().
    const TransactionSettings settings = m_settings.value_or(TransactionSettings::isql());
    m_worker.start([this, connection, run, measure, settings, parameters,
                    body = std::move(body)](WorkerChannel &channel) {
        bool fetching = false;
        CountingChannel counting(channel, run->resultsBegun, fetching);
        ScriptRunner runner(*connection);
        runner.setMeasure(measure);
        runner.setTransactionSettings(settings);
        runner.setKeepTransaction(run->manual);
        runner.setCountChanges(run->manual);
        runner.setParameters(parameters);
        QDateTime started;
        // Both listeners run on the worker thread; started is a local of the job, captured by
        // reference, and holds each statement's start for its log block.
        runner.setStartedListener(
            [&](const ScriptRunner::Report &) { started = QDateTime::currentDateTime(); });
        // Each finished statement adds to the counters scriptFinished reads and logs its own block
        // at once, so the log follows the script as it runs.
        runner.setFinishedListener([&](const ScriptRunner::Report &r) {
            ++run->statementsRun;
            if (r.result.returnedRows)
                ++run->resultsEnded;
            if (r.statement->kind == ScriptStatement::Kind::Ddl)
                run->ddl = true;
            if (run->manual && r.result.changedData)
                countChange();
            channel.log(QStringList{QString()} + statementLines(started, r.statement->text, r.elapsedMs,
                                                                r.note.isEmpty() ? r.statement->note : r.note,
                                                                r.result));
        });
        // The ScriptError is kept in the Run, then rethrown so the outcome is a failure.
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
    // A ScriptError that reports it was cancelled counts as a stop even when the worker did not
    // mark one.
    result.stopped = !outcome.ok && (outcome.stopped || (run->error && run->error->cancelled()));
    result.error = outcome.error;
    result.elapsedMs = outcome.elapsedMs;
    result.scriptError = run->error;

    // For example 3 results begun and 2 ended means the last was interrupted.
    const bool cutShort = run->resultsBegun > run->resultsEnded;
    QStringList lines;
    if (outcome.ok) {
        lines << QStringLiteral("-- ***  Skript dokončen, příkazů: %1, celkový čas: %2 ms  ***")
                     .arg(run->statementsRun)
                     .arg(outcome.elapsedMs);
    } else if (result.stopped && run->error) {
        // stopAfterMs below zero is replaced by the whole time.
        lines << QStringLiteral("-- ***  Zastaveno uživatelem u příkazu %1 (%2) po %3 ms, %4 za %5 ms  ***")
                     .arg(run->error->statement())
                     .arg(placeOf(*run->error))
                     .arg(outcome.stopAfterMs < 0 ? outcome.elapsedMs : outcome.stopAfterMs)
                     .arg(run->manual ? kKept : kUndone)
                     .arg(outcome.stopTakenMs());
    } else if (run->error && run->error->statement() > 0) {
        // An error with statement number zero comes from the final commit, the next branch.
        lines << QStringLiteral("-- ***  Skript ukončen chybou v příkazu %1 (%2), %3  ***")
                     .arg(run->error->statement())
                     .arg(placeOf(*run->error))
                     .arg(run->manual ? kKept : kUndone);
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
    // DDL in a manual transaction that is still open is announced again when the transaction ends.
    if (run->manual && run->ddl && m_connection.transaction().isOpen())
        m_ddlPending = true;
    if (m_result.recordCount() > 0)
        m_result.last();
    if (!lines.isEmpty())
        emit logLines(lines);
    emit finished(result);
    // DDL committed before an error stays, so the objects are read again either way.
    if (run->ddl)
        emit metadataChanged();
}

StatementSession::Start StatementSession::commitTransaction()
{
    return endTransaction(true);
}

StatementSession::Start StatementSession::rollbackTransaction()
{
    return endTransaction(false);
}

StatementSession::Start StatementSession::endTransaction(bool commit)
{
    if (isRunning())
        return Start::Busy;
    // Empty when there is no open transaction to end.
    if (!m_connection.transaction().isOpen())
        return Start::Empty;
    if (!guardPasses())
        return Start::Busy;
    auto run = std::make_shared<Run>();
    run->kind = commit ? Run::Kind::Commit : Run::Kind::Rollback;
    run->changes = transactionState().changes;
    m_run = run;
    Connection *connection = &m_connection;
    // Captures no this: the job touches only the connection's transaction.
    m_worker.start([connection, commit](WorkerChannel &channel) {
        // Ending a transaction is not stopped halfway.
        channel.endCancelling();
        if (commit)
            connection->transaction().commit();
        else
            connection->transaction().rollback();
    });
    emit started();
    return Start::Started;
}

void StatementSession::transactionEnded(const StatementWorker::Outcome &outcome)
{
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    const bool commit = run->kind == Run::Kind::Commit;
    Result result;
    result.transactionEnd = true;
    result.ok = outcome.ok;
    result.error = outcome.error;
    result.elapsedMs = outcome.elapsedMs;
    // A failed commit that leaves the transaction open adds a hint that it can still be rolled
    // back.
    if (!outcome.ok && commit && m_connection.transaction().isOpen())
        result.error += QStringLiteral("\n\nTransakce zůstává otevřená; můžete ji vrátit zpět.");
    if (outcome.ok) {
        const QString what =
            commit ? QStringLiteral("Transakce potvrzena") : QStringLiteral("Transakce vrácena zpět");
        emit logLines({QString(), timeStamp(QDateTime::currentDateTime()) +
                                      QStringLiteral(" ***  %1, příkazů se změnou dat: %2, čas: %3 ms  ***")
                                          .arg(what)
                                          .arg(run->changes)
                                          .arg(outcome.elapsedMs)});
    }
    emit finished(result);
    // Metadata changed in the transaction is now there, or gone again, for the readers beside it.
    if (!m_connection.transaction().isOpen() && std::exchange(m_ddlPending, false))
        emit metadataChanged();
}

void StatementSession::setEditTarget(const EditTarget &target)
{
    m_editTarget = target;
    // A target that cannot be edited always carries a reason, kNotWhole when none was given; the
    // signal is sent even when nothing changed.
    if (m_editTarget.reason.isEmpty() && !m_editTarget.editable())
        m_editTarget.reason = kNotWhole;
    emit editTargetChanged();
}

StatementSession::Start StatementSession::writeRecords(const QVector<RecordChange> &changes)
{
    // Unlike the other starts, guardPasses is not checked and started is not emitted.
    if (isRunning())
        return Start::Busy;
    if (changes.isEmpty())
        return Start::Empty;
    auto run = std::make_shared<Run>();
    run->kind = Run::Kind::Records;
    run->manual = m_mode == TransactionMode::Manual;
    run->records = changes;
    m_run = run;
    m_connection.transaction().setSettings(m_settings.value_or(TransactionSettings::statements()));
    Connection *connection = &m_connection;
    // The target, fields and settings are copied on this thread before the job starts, so the job
    // never reads m_result or m_editTarget.
    const EditTarget target = m_editTarget;
    const QVector<FieldDef> defs = m_result.fieldDefs();
    const RegionalSettings settings = m_result.settings();
    m_worker.start([this, connection, run, target, defs, settings](WorkerChannel &channel) {
        Transaction &transaction = connection->transaction();
        try {
            // In the manual mode earlier work stays; a savepoint takes back this unit alone.
            run->stored = RecordEditing::writeAll(*connection, target, defs, run->records, settings,
                                                  run->manual && run->records.size() > 1);
            // Cancelling ends once the rows are written, so the commit that follows is not
            // interrupted.
            channel.endCancelling();
            if (run->manual)
                countChange();
            else
                transaction.commit();
        } catch (const DatabaseError &e) {
            channel.endCancelling();
            if (!run->manual)
                transaction.rollbackQuietly();
            // A lock conflict is thrown again with an explanation before the engine's message,
            // keeping its codes and marked as explained.
            if (const std::optional<QString> text = lockConflictText(e, transaction.activeSettings())) {
                DatabaseError named(*text + QStringLiteral("\n") + e.message(), e.code(), e.sqlState(),
                                    e.codes());
                named.setExplained(true);
                throw named;
            }
            throw;
        } catch (...) {
            channel.endCancelling();
            if (!run->manual)
                transaction.rollbackQuietly();
            throw;
        }
    });
    return Start::Started;
}

void StatementSession::recordsFinished(const StatementWorker::Outcome &outcome)
{
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    if (outcome.ok) {
        // Every change that is neither Update nor Insert counts as deleted.
        int updated = 0, inserted = 0, deleted = 0;
        for (const RecordChange &c : run->records)
            ++(c.kind == RecordChange::Kind::Update   ? updated
               : c.kind == RecordChange::Kind::Insert ? inserted
                                                      : deleted);
        emit logLines(
            {QString(),
             timeStamp(QDateTime::currentDateTime()) +
                 QStringLiteral(" ***  Změny z mřížky v tabulce %1: upraveno %2, vloženo %3, "
                                "smazáno %4, %5, čas: %6 ms  ***")
                     .arg(m_editTarget.relation)
                     .arg(updated)
                     .arg(inserted)
                     .arg(deleted)
                     .arg(run->manual ? QStringLiteral("v otevřené transakci") : QStringLiteral("potvrzeno"))
                     .arg(outcome.elapsedMs)});
    }
    QString error = outcome.error;
    // A stopped write replaces the engine's error with a plain note that nothing changed.
    if (!outcome.ok && outcome.stopped)
        error = QStringLiteral("Zápis byl zastaven; nic se nezměnilo.");
    if (!outcome.ok && run->manual && m_connection.transaction().isOpen())
        error += QStringLiteral("\n\nTransakce zůstává otevřená; tato změna se do ní nezapsala.");
    // Always emitted, on success or failure, and no finished signal is sent for grid writes.
    emit recordsWritten(outcome.ok, error, run->stored);
}

void StatementSession::stop()
{
    // Ignored when nothing runs or a stop is already under way, so stopping is sent once per run.
    if (!isRunning() || isStopping())
        return;
    m_worker.stop();
    emit stopping();
}

void StatementSession::waitForFinished()
{
    // Blocks the calling thread until the worker's job has returned.
    m_worker.waitForFinished();
}
