/*
 * Reads the header part of the engine's database statistics text into typed fields, then presents
 * them in Czech. parse matches English field names line by line and throws when no page size was
 * found. fields turns the values into labelled display rows, spelling out defaults, switches and
 * the shutdown state. text joins those rows, plus the warning, into plain text. warning stays
 * empty until the gap between the next transaction and the oldest active one reaches
 * kLargeActiveGap.
 */
#include "admin/DatabaseHeader.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include "database/Error.h"
#include "database/FieldText.h"
#include "database/RegionalSettings.h"
#include "database/Value.h"

namespace {
QString number(qint64 value)
{
    // Groups of digits as in Czech ("1 234 567"), the same whatever the system's locale.
    return QLocale(QLocale::Czech, QLocale::CzechRepublic).toString(value);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("ano") : QStringLiteral("ne");
}
} // namespace

QString DatabaseHeader::shutdownText(Shutdown mode)
{
    // Every enumerator returns above; the trailing empty text covers a value outside the enum.
    switch (mode) {
    case Shutdown::None:
        return QStringLiteral("v provozu");
    case Shutdown::Multi:
        return QStringLiteral("odstavena pro údržbu (víceuživatelský režim)");
    case Shutdown::Single:
        return QStringLiteral("odstavena pro údržbu (jednouživatelský režim)");
    case Shutdown::Full:
        return QStringLiteral("úplně odstavena");
    }
    return {};
}

QString DatabaseHeader::warning() const
{
    // An empty text means "no warning", and text() relies on that to leave the line out.
    if (activeGap() < kLargeActiveGap)
        return {};
    return QStringLiteral(
               "Mezi nejstarší aktivní transakcí (%1) a příští transakcí (%2) je rozdíl %3 transakcí. "
               "Některá transakce je otevřená už velmi dlouho: dokud neskončí, databáze si musí "
               "ponechávat staré verze záznamů, roste a zpomaluje se. Najděte ji v monitoru, "
               "potvrďte ji nebo ukončete její připojení.")
        .arg(number(oldestActive), number(nextTransaction), number(activeGap()));
}

namespace {
// The engine writes the date in English ("Dec 14, 2026 1:12:37"); the user reads it as the grid
// shows a timestamp. A text of another shape stays as it came.
QString localDate(const QString &engine)
{
    // simplified collapses runs of whitespace such as "Dec  4, 2026", and the C locale reads
    // English month names whatever the system's locale is. The single d accepts one or two digits.
    const QDateTime date =
        QLocale::c().toDateTime(engine.simplified(), QStringLiteral("MMM d, yyyy H:mm:ss"));
    if (!date.isValid())
        return engine;
    const QDate d = date.date();
    const QTime t = date.time();
    // The time of day is given in milliseconds and scaled to the timestamp's fractions of a
    // second, so sub-millisecond precision is never produced.
    const std::int64_t stamp = ValueTime::stamp(ValueTime::fromCivil(d.year(), d.month(), d.day()),
                                                std::int32_t(t.msecsSinceStartOfDay()) *
                                                    std::int32_t(ValueTime::kFractionsPerSecond / 1000));
    std::string text;
    // Uses the current regional settings, so the date looks the way the grid shows timestamps.
    FieldText::appendDateTime(text, stamp, RegionalSettings::current());
    return QString::fromStdString(text);
}
} // namespace

QList<QPair<QString, QString>> DatabaseHeader::fields() const
{
    // A missing interval shows the default marked as such, 0 means automatic sweep is off, and any
    // other value is shown as a grouped number.
    const QString sweep =
        sweepInterval
            ? (*sweepInterval == 0 ? QStringLiteral("0 (automatický úklid vypnut)") : number(*sweepInterval))
            : number(kDefaultSweepInterval) + QStringLiteral(" (výchozí)");
    return {
        {QStringLiteral("Velikost stránky"), QString::number(pageSize) + QStringLiteral(" B")},
        {QStringLiteral("Verze ODS"), odsVersion},
        {QStringLiteral("Dialekt SQL"), QString::number(dialect)},
        {QStringLiteral("Datum vytvoření"), localDate(creationDate)},
        {QStringLiteral("Nejstarší zajímavá transakce (OIT)"), number(oldestTransaction)},
        {QStringLiteral("Nejstarší aktivní transakce (OAT)"), number(oldestActive)},
        {QStringLiteral("Nejstarší snímek (OST)"), number(oldestSnapshot)},
        {QStringLiteral("Příští transakce"), number(nextTransaction)},
        {QStringLiteral("Rozdíl příští − nejstarší aktivní"), number(activeGap())},
        {QStringLiteral("Rozdíl nejstarší snímek − nejstarší zajímavá"), number(sweepGap())},
        {QStringLiteral("Interval úklidu (sweep)"), sweep},
        {QStringLiteral("Vynucený zápis (forced writes)"), yesNo(forcedWrites)},
        {QStringLiteral("Jen pro čtení"), yesNo(readOnly)},
        {QStringLiteral("Stav"), shutdownText(shutdown)},
        {QStringLiteral("Vyrovnávací paměť (stránek)"),
         pageBuffers == 0 ? QStringLiteral("0 (výchozí)") : number(pageBuffers)},
        {QStringLiteral("Generace"), number(generation)},
        {QStringLiteral("Příští číslo připojení"), number(nextAttachmentId)},
        {QStringLiteral("Počet stínů"), number(shadowCount)},
        {QStringLiteral("Příznaky"), QString::number(flags)},
        {QStringLiteral("Vlastnosti"), attributes.join(QStringLiteral(", "))},
        {QStringLiteral("Implementace"), implementation},
    };
}

QString DatabaseHeader::text() const
{
    QString text;
    for (const auto &field : fields())
        text += field.first + QStringLiteral(": ") + field.second + QLatin1Char('\n');
    const QString w = warning();
    // The warning is added only when there is one.
    if (!w.isEmpty())
        text += QStringLiteral("Upozornění: ") + w + QLatin1Char('\n');
    return text;
}

DatabaseHeader DatabaseHeader::parse(const QStringList &lines)
{
    // "\tName\t\tvalue", or "\tName:\t\tvalue" in the variable part.
    static const QRegularExpression field(QStringLiteral("^\\s+([A-Za-z][A-Za-z ]*?):?\\t+(.*?)\\s*$"));
    DatabaseHeader h;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = field.match(line);
        // Lines of another shape, such as section titles, are skipped, as are keys not listed
        // below. When a key repeats, its later line wins.
        if (!m.hasMatch())
            continue;
        const QString key = m.captured(1);
        const QString value = m.captured(2);
        // A value that is not a number gives 0; the text fields below use the value itself
        // instead.
        const qint64 n = value.toLongLong();
        if (key == QLatin1String("Flags"))
            h.flags = n;
        else if (key == QLatin1String("Generation"))
            h.generation = n;
        else if (key == QLatin1String("System Change Number"))
            h.systemChangeNumber = n;
        else if (key == QLatin1String("Page size"))
            h.pageSize = int(n);
        else if (key == QLatin1String("ODS version"))
            h.odsVersion = value;
        else if (key == QLatin1String("Oldest transaction"))
            h.oldestTransaction = n;
        else if (key == QLatin1String("Oldest active"))
            h.oldestActive = n;
        else if (key == QLatin1String("Oldest snapshot"))
            h.oldestSnapshot = n;
        else if (key == QLatin1String("Next transaction"))
            h.nextTransaction = n;
        else if (key == QLatin1String("Sequence number"))
            h.sequenceNumber = n;
        else if (key == QLatin1String("Next attachment ID"))
            h.nextAttachmentId = n;
        else if (key == QLatin1String("Implementation"))
            h.implementation = value;
        else if (key == QLatin1String("Shadow count"))
            h.shadowCount = n;
        else if (key == QLatin1String("Page buffers"))
            h.pageBuffers = n;
        else if (key == QLatin1String("Next header page"))
            h.nextHeaderPage = n;
        else if (key == QLatin1String("Database dialect"))
            h.dialect = int(n);
        else if (key == QLatin1String("Creation date"))
            h.creationDate = value;
        else if (key == QLatin1String("Attributes"))
            h.attributes = value.split(QStringLiteral(", "), Qt::SkipEmptyParts);
        else if (key == QLatin1String("Sweep interval"))
            h.sweepInterval = n;
    }
    // A page size of 0 means no "Page size" line was read, which is taken as text without a
    // header.
    if (h.pageSize == 0)
        throw Error(QStringLiteral("Statistika databáze neobsahuje hlavičku."));
    // Attributes not listed here stay only in the attributes list. If several shutdown modes
    // appear, the last one in the list wins.
    for (const QString &a : h.attributes) {
        if (a == QLatin1String("force write"))
            h.forcedWrites = true;
        else if (a == QLatin1String("read only"))
            h.readOnly = true;
        else if (a == QLatin1String("multi-user maintenance"))
            h.shutdown = Shutdown::Multi;
        else if (a == QLatin1String("single-user maintenance"))
            h.shutdown = Shutdown::Single;
        else if (a == QLatin1String("full shutdown"))
            h.shutdown = Shutdown::Full;
    }
    return h;
}
