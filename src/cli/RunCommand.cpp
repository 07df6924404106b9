#include "cli/RunCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>

#include "cli/CommandLine.h"
#include "cli/ConnectOptions.h"
#include "cli/Interruption.h"
#include "database/Connection.h"
#include "database/FieldText.h"
#include "database/RegionalSettings.h"
#include "history/Settings.h"
#include "workbench/ScriptError.h"
#include "workbench/ScriptRunner.h"
#include "workbench/ScriptSplitter.h"
#include "workbench/StatementWorker.h"

namespace {

// Windows-1250 from 0x80 up; the five unassigned bytes become the replacement character.
const char16_t kWindows1250[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

QString fromWindows1250(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        text += u < 0x80 ? QChar(u) : QChar(kWindows1250[u - 0x80]);
    }
    return text;
}

// Same account and character set as the window's connection and the other commands.
void openConnection(Connection &connection, const QString &database, const ConnectOptions &options)
{
    options.open(connection, database, Settings(QCoreApplication::applicationDirPath()).account());
}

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

QString readScriptFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Soubor skriptu %1 nelze otevřít: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()),
                        path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Soubor skriptu %1 nelze přečíst: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()),
                        path);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? fromWindows1250(bytes) : text;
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
        script = readScriptFile(args.at(1));
    } catch (const Error &e) {
        return finish(err, QStringLiteral("Chyba: ") + e.message(), kExitError);
    }
    Connection connection;
    try {
        openConnection(connection, args.at(0), options);
    } catch (const Error &e) {
        return finish(err, QStringLiteral("Chyba připojení k databázi.\n") + e.message(), kExitError);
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
    } catch (const ScriptError &e) {
        if (Interruption::requested())
            return finish(err, QStringLiteral("Přerušeno. Změny od posledního potvrzení byly vráceny zpět."),
                          kExitInterrupted);
        return finish(err, e.message() + QStringLiteral("\nZměny od posledního potvrzení byly vráceny zpět."),
                      kExitError);
    }
    return finish(err,
                  QStringLiteral("Skript proběhl bez chyby (příkazů: %1, celkem %2 ms).")
                      .arg(executed)
                      .arg(timer.elapsed()),
                  kExitSuccess);
}
