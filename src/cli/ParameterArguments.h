#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "database/TransactionSettings.h"
#include "workbench/RunStatement.h"

// The values given with --param NAME=VALUE and the transaction of velurion-cli run, as the command
// line states them; each check returns the user's words for what is wrong, or nothing.
namespace ParameterArguments {

// "NAME=VALUE": a name as SQL writes it unquoted, an optional colon before it, any value up to the
// end (an empty one included); a value with a NUL character is refused, as the engine would cut
// the text there.
std::optional<ParameterValue> parse(const QString &argument, QString &error);
// Appends a value, refusing a name given twice (in any letter case).
bool add(ParameterValues &values, const ParameterValue &value, QString &error);
// Every parameter the statements use needs a value, and every value a parameter that uses it.
QString check(const QStringList &used, const ParameterValues &given);

// --isolation snapshot|read-committed|read-committed-no-rec|table-stability.
std::optional<TransactionSettings::Isolation> isolation(const QString &name);
QString isolationNames();

} // namespace ParameterArguments
