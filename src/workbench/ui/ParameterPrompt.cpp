/*
 * Collects values for a statement's or a script's :name parameters before they run. Both entry
 * points get the fields from the session and pass them to one shared helper, which shows the
 * dialog only when there is something to ask.
 */
#include "workbench/ui/ParameterPrompt.h"

#include "database/Error.h"
#include "ui/Prompts.h"
#include "workbench/StatementSession.h"
#include "workbench/ui/ParameterDialog.h"

namespace {

std::optional<ParameterValues> ask(Prompts &prompts, QWidget *parent,
                                   const QList<StatementSession::ParameterField> &fields)
{
    // No parameters gives an empty list rather than nullopt, so the caller still runs, with
    // nothing bound and no dialog shown.
    if (fields.isEmpty())
        return ParameterValues();
    ParameterDialog dialog(fields, parent);
    if (prompts.execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.values();
}

} // namespace

std::optional<ParameterValues> askStatementParameters(Prompts &prompts, QWidget *parent,
                                                      StatementSession &session, const QString &typed)
{
    QList<StatementSession::ParameterField> fields;
    try {
        fields = session.statementParameters(typed);
    } catch (const Error &) {
        return ParameterValues();
    }
    return ask(prompts, parent, fields);
}

std::optional<ParameterValues> askScriptParameters(Prompts &prompts, QWidget *parent,
                                                   StatementSession &session,
                                                   const QList<ScriptStatement> &statements)
{
    return ask(prompts, parent, session.scriptParameters(statements));
}
