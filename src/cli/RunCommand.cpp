#include "cli/RunCommand.h"

#include <QElapsedTimer>

#include "cli/CommandLine.h"
#include "cli/CommandSupport.h"
#include "cli/ConnectOptions.h"
#include "cli/Interruption.h"
#include "database/Connection.h"
#include "database/FieldText.h"
#include "database/LegacyText.h"
#include "database/RegionalSettings.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptFile.h"
#include "workbench/ScriptRunner.h"
#include "workbench/ScriptSplitter.h"
#include "workbench/StatementWorker.h"

namespace {

// Writes each result as it is fetched: a header of field names, then tab-separated records, one
// empty line between two results. Ctrl+C or SIGTERM asks the script to stop.
class TabSeparatedChannel : public WorkerChannel
{
public:
    explicit TabSeparatedChannel(QTextStream &out) : m_out(out) {}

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
        QString text;
        for (int row = 0; row < rows.rowCount(); ++row) {
            for (int col = 0; col < rows.columnCount(); ++col) {
                if (col > 0)
                    text += QLatin1Char('\t');
                text += escapeField(FieldText::text(rows, row, col, rs));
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
        m_out << text;
        m_out.flush();
        if (m_out.status() != QTextStream::Ok)
            throw Error(QStringLiteral("Výpis nelze zapsat na výstup."));
    }

    QTextStream &m_out;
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
                     QTextStream &out, QTextStream &err)
{
    const QString help = QStringLiteral("\nNápověda: velurion-cli --help");
    if (args.size() != 2)
        return finish(err, QStringLiteral("Příkaz run má tvar: velurion-cli run DATABÁZE SOUBOR") + help,
                      kExitUsage);
    if (!format.isEmpty())
        return finish(err, QStringLiteral("Příkaz run nemá přepínač --format.") + help, kExitUsage);

    QString script;
    try {
        script = ScriptFile::read(args.at(1));
    } catch (...) {
        return reportFailure(err);
    }
    Connection connection;
    try {
        connectWithSettings(connection, args.at(0), options);
    } catch (...) {
        return reportFailure(err);
    }
    const Interruption::CancelScope cancelOnInterrupt(connection);

    ScriptRunner runner(connection);
    int executed = 0;
    runner.setFinishedListener([&](const ScriptRunner::Report &r) {
        ++executed;
        const ScriptStatement &s = *r.statement;
        QString line = QStringLiteral("Příkaz %1 (řádek %2): ").arg(r.number).arg(s.line);
        if (s.kind == ScriptStatement::Kind::Ignored)
            line += s.note;
        else
            line += QStringLiteral("%1 ms").arg(r.elapsedMs);
        if (r.result.rows >= 0)
            line += (r.result.returnedRows ? QStringLiteral(", načteno záznamů: %1")
                                           : QStringLiteral(", změněno záznamů: %1"))
                        .arg(r.result.rows);
        err << line << '\n';
        err.flush();
    });
    const QList<ScriptStatement> statements = ScriptSplitter::split(script);
    QElapsedTimer timer;
    timer.start();
    try {
        TabSeparatedChannel channel(out);
        runner.run(statements, channel);
    } catch (const ScriptError &) {
        return reportFailure(err, QStringLiteral("Změny od posledního potvrzení byly vráceny zpět."));
    }
    return finish(err,
                  QStringLiteral("Skript proběhl bez chyby (příkazů: %1, celkem %2 ms).")
                      .arg(executed)
                      .arg(timer.elapsed()),
                  kExitSuccess);
}
