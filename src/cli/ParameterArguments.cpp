/*
 * Parses and checks the --param values and the --isolation name of the run command. parse() splits
 * one argument into a name and a value, add() collects values while refusing a repeated name, and
 * check() compares the collected values with the names the statements use. Each failure comes back
 * as a message for the user, not as an exception. isolation() and isolationNames() read the same
 * table, so the accepted names and the listed ones match.
 */
#include "cli/ParameterArguments.h"

#include <QRegularExpression>

#include "sql/SqlText.h"

namespace ParameterArguments {

std::optional<ParameterValue> parse(const QString &argument, QString &error)
{
    // The split is at the first '=', so the value may contain more: "a=b=c" gives name "a" and
    // value "b=c".
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    QString name = equals < 0 ? argument : argument.left(equals);
    // Only one leading colon is dropped: ":id=42" gives "id", while "::id=1" leaves ":id", which
    // the pattern refuses.
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    // An argument with no '=' is refused even when it is a valid name: "id" alone fails here.
    if (equals < 0 || !kName.match(name).hasMatch()) {
        error = QStringLiteral("Přepínač --param má tvar --param NÁZEV=HODNOTA (například --param id=42); "
                               "dostal \"%1\".")
                    .arg(argument);
        return std::nullopt;
    }
    const QString value = argument.mid(equals + 1);
    // The message reports the column of the position that findEarlyEnd returns.
    if (const std::optional<SqlText::Position> at = SqlText::findEarlyEnd(value)) {
        error = QStringLiteral("Hodnota parametru %1 obsahuje znak NUL (znak č. %2); takovou hodnotu nelze "
                               "předat.")
                    .arg(name)
                    .arg(at->column);
        return std::nullopt;
    }
    return ParameterValue{name, value};
}

bool add(ParameterValues &values, const ParameterValue &value, QString &error)
{
    for (const ParameterValue &known : values) {
        // "ID" and "id" count as the same parameter.
        if (known.name.compare(value.name, Qt::CaseInsensitive) == 0) {
            error = QStringLiteral("Parametr %1 je zadán dvakrát.").arg(value.name);
            return false;
        }
    }
    values.append(value);
    return true;
}

QString check(const QStringList &used, const ParameterValues &given)
{
    QStringList missing;
    for (const QString &name : used) {
        bool found = false;
        for (const ParameterValue &v : given)
            found = found || v.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!found)
            missing << name;
    }
    // One missing name gets its own hint; several are listed together, e.g. missing ["a","b"]
    // gives ":a, :b".
    if (missing.size() == 1)
        return QStringLiteral("Chybí hodnota parametru :%1 (zadejte --param %1=HODNOTA).")
            .arg(missing.first());
    if (!missing.isEmpty())
        return QStringLiteral("Chybí hodnoty parametrů :%1 (zadejte --param NÁZEV=HODNOTA pro každý).")
            .arg(missing.join(QStringLiteral(", :")));
    // Values with no use are reported only once nothing is missing, and only the first such value
    // is named.
    for (const ParameterValue &v : given) {
        if (!used.contains(v.name, Qt::CaseInsensitive))
            return QStringLiteral("Parametr %1 se v příkazech nevyskytuje.").arg(v.name);
    }
    return QString();
}

namespace {
using Isolation = TransactionSettings::Isolation;
const struct
{
    const char *name;
    Isolation isolation;
} kIsolations[] = {
    {"snapshot", Isolation::Snapshot},
    {"read-committed", Isolation::ReadCommitted},
    {"read-committed-no-rec", Isolation::ReadCommittedNoRecordVersion},
    {"table-stability", Isolation::TableStability},
};
} // namespace

std::optional<TransactionSettings::Isolation> isolation(const QString &name)
{
    for (const auto &i : kIsolations) {
        // Compared without regard to case, so "Snapshot" selects Isolation::Snapshot.
        if (name.compare(QLatin1String(i.name), Qt::CaseInsensitive) == 0)
            return i.isolation;
    }
    return std::nullopt;
}

QString isolationNames()
{
    QStringList names;
    for (const auto &i : kIsolations)
        names << QString::fromLatin1(i.name);
    // Joined in table order: "snapshot|read-committed|read-committed-no-rec|table-stability".
    return names.join(QLatin1Char('|'));
}

} // namespace ParameterArguments
