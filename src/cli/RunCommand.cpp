#include "cli/RunCommand.h"

#include <exception>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "cli/CommandLine.h"
#include "cli/CommandSupport.h"
#include "cli/ConnectOptions.h"
#include "cli/Interruption.h"
#include "cli/ParameterArguments.h"
#include "cli/TerminalPassword.h"
#include "database/Connection.h"
#include "database/FieldText.h"
#include "database/FieldType.h"
#include "database/RegionalSettings.h"
#include "database/ServerLogin.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptRunner.h"
#include "workbench/ScriptSource.h"
#include "workbench/StatementWorker.h"
#include "sql/SqlParameters.h"

namespace {

// Writes each result as it is fetched: a header of field names, then tab-separated records, one
// empty line between two results. Ctrl+C or SIGTERM asks the script to stop.
class TabSeparatedChannel : public WorkerChannel
{
public:
    // log: the statement lines, written out before any records so that both keep their order
    // in one file.
    TabSeparatedChannel(QTextStream &out, QTextStream &log) : m_out(out), m_log(log) {}

    void resultStarted(const QVector<FieldDef> &fields) override
    {
        QString line;
        if (m_results++ > 0)
            line += QLatin1Char('\n');
        for (int col = 0; col < fields.size(); ++col) {
            if (col > 0)
                line += QLatin1Char('\t');
            line += escapeField(fields.at(col).name);
        }
        write(line + QLatin1Char('\n'));
    }

    void rows(ColumnTable &&rows) override
    {
        const RegionalSettings &rs = RegionalSettings::current();
        std::vector<bool> binary;
        for (int col = 0; col < rows.columnCount(); ++col)
            binary.push_back(isBinaryType(rows.def(col).type));
        QString text;
        std::string hex;
        for (int row = 0; row < rows.rowCount(); ++row) {
            for (int col = 0; col < rows.columnCount(); ++col) {
                if (col > 0)
                    text += QLatin1Char('\t');
                if (binary[size_t(col)]) {
                    // Bytes as the exports write them: no byte is lost or taken for text.
                    hex.clear();
                    if (!rows.column(col).isNull(row))
                        FieldText::appendHex(hex, rows.column(col).bytesAt(row));
                    text += QLatin1String(hex.data(), qsizetype(hex.size()));
                } else {
                    text += escapeField(FieldText::text(rows, row, col, rs));
                }
            }
            text += QLatin1Char('\n');
        }
        write(text);
    }

    void log(const QStringList &) override {}
    bool stopRequested() const override { return Interruption::requested(); }

private:
    void write(const QString &text)
    {
        m_log.flush();
        m_out << text;
        m_out.flush();
        if (m_out.status() != QTextStream::Ok)
            throw Error(QStringLiteral("Výpis nelze zapsat na výstup."));
    }

    QTextStream &m_out;
    QTextStream &m_log;
    int m_results = 0;
};

int finish(QTextStream &err, const QString &message, int code)
{
    err << message << '\n';
    err.flush();
    return code;
}

} // namespace

QString escapeField(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

int runScriptCommand(const QStringList &args, const QString &format, const ConnectOptions &options,
                     const ScriptTransaction &transaction, const ParameterValues &parameters,
                     QTextStream &out, QTextStream &err)
{
    const QString help = QStringLiteral("\nNápověda: velurion-cli --help");
    if (args.size() != 2)
        return finish(err, QStringLiteral("Příkaz run má tvar: velurion-cli run DATABÁZE SOUBOR") + help,
                      kExitUsage);
    if (!format.isEmpty())
        return finish(err, QStringLiteral("Příkaz run nemá přepínač --format.") + help, kExitUsage);

    // The whole script is read once before anything runs: a NUL, text that is not in its set, a
    // statement too long or a file INPUT names that cannot be read stop it here.
    ScriptSource::Options reading;
    if (options.charSetGiven())
        reading.charSet = options.charSet();
    ScriptSource source(args.at(1), reading);
    const QString nothingRan = QStringLiteral("\nNic se nespustilo.");
    QString declared;
    try {
        declared = source.topCharSet();
    } catch (const Error &e) {
        return finish(err, QStringLiteral("Chyba: ") + e.message() + nothingRan, kExitError);
    }
    // As isql -ch: the connection has the set the script is read in.
    ConnectOptions connecting = options;
    if (!options.charSetGiven() && !declared.isEmpty()) {
        if (!ServerLogin::characterSets().contains(declared))
            return finish(
                err,
                QStringLiteral("Chyba: Znakovou sadu %1 z příkazu SET NAMES nelze použít pro spojení.")
                        .arg(declared) +
                    nothingRan,
                kExitError);
        connecting.setCharSet(declared);
    }

    // Reading the script through and attaching each take a moment; they take it together, on a
    // thread of its own for the reading, and nothing runs before both are done.
    std::exception_ptr unreadable;
    QStringList used;
    // Joined right below: a scoped plain thread, not a JobThread, as nothing else is queued.
    std::thread checking([&] {
        try {
            source.check();
            // Every :name of every statement, INPUT files included, needs a value.
            ScriptSource scan(args.at(1), reading);
            while (const std::optional<ScriptStatement> st = scan.next()) {
                if (st->kind != ScriptStatement::Kind::Sql && st->kind != ScriptStatement::Kind::Ddl)
                    continue;
                for (const QString &name : distinctParameterNames(sqlParameters(st->text))) {
                    if (!used.contains(name, Qt::CaseInsensitive))
                        used << name;
                }
            }
        } catch (...) {
            unreadable = std::current_exception();
        }
    });
    Connection connection;
    std::exception_ptr unattached;
    try {
        connectWithSettings(connection, args.at(0), connecting);
    } catch (...) {
        unattached = std::current_exception();
    }
    checking.join();
    if (!unreadable) {
        const QString parameterProblem = ParameterArguments::check(used, parameters);
        if (!parameterProblem.isEmpty())
            return finish(err, parameterProblem + help, kExitUsage);
    }
    if (unreadable) {
        try {
            std::rethrow_exception(unreadable);
        } catch (...) {
            return finish(err, QStringLiteral("Chyba: ") + currentErrorMessage() + nothingRan, kExitError);
        }
    }
    if (unattached) {
        try {
            std::rethrow_exception(unattached);
        } catch (...) {
            return reportFailure(err);
        }
    }
    const Interruption::CancelScope cancelOnInterrupt(connection);
    for (const QString &note : source.notes())
        err << QStringLiteral("Poznámka: ") << note << '\n';

    // A line a statement: on a terminal each at once, else collected in the stream's buffer, since
    // a write a line is a tenth of the time of a script of short statements.
    const bool eachLine = stderrIsTerminal();
    ScriptRunner runner(connection);
    runner.setTransactionSettings(transaction.effective());
    runner.setParameters(parameters);
    int executed = 0;
    runner.setFinishedListener([&](const ScriptRunner::Report &r) {
        ++executed;
        const ScriptStatement &s = *r.statement;
        // Put together without arg(): a script of INSERTs writes a hundred thousand of them.
        QString line =
            QStringLiteral("Příkaz ") + QString::number(r.number) +
            (s.file.isEmpty() ? QStringLiteral(" (řádek ")
                              : QStringLiteral(" (soubor ") + s.file + QStringLiteral(", řádek ")) +
            QString::number(s.line) + QStringLiteral("): ");
        if (!s.note.isEmpty())
            line += s.note;
        else if (!r.note.isEmpty())
            line += QStringLiteral("%1 ms, %2").arg(r.elapsedMs).arg(r.note);
        else
            line += QString::number(r.elapsedMs) + QStringLiteral(" ms");
        if (r.result.rows >= 0)
            line += (r.result.returnedRows ? QStringLiteral(", načteno záznamů: ")
                                           : QStringLiteral(", změněno záznamů: ")) +
                    QString::number(r.result.rows);
        err << line << '\n';
        if (eachLine)
            err.flush();
    });
    QElapsedTimer timer;
    timer.start();
    try {
        TabSeparatedChannel channel(out, err);
        runner.run(source, channel);
    } catch (const ScriptError &) {
        return reportFailure(err, QStringLiteral("Změny od posledního potvrzení byly vráceny zpět."));
    }
    return finish(err,
                  QStringLiteral("Skript proběhl bez chyby (příkazů: %1, celkem %2 ms).")
                      .arg(executed)
                      .arg(timer.elapsed()),
                  kExitSuccess);
}
