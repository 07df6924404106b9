#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "workbench/RunStatement.h"
#include "workbench/ScriptStatement.h"

class Prompts;
class QWidget;
class StatementSession;

// Before F9, Ctrl+Enter and Ctrl+F9: the values of the :name parameters of what is about to run,
// asked for in one dialog through the prompts. Nothing to ask gives an empty list; nullopt means
// the user cancelled and nothing runs. A statement the engine cannot prepare is not asked about:
// running it reports the engine's error.
std::optional<ParameterValues> askStatementParameters(Prompts &prompts, QWidget *parent,
                                                      StatementSession &session, const QString &typed);
std::optional<ParameterValues> askScriptParameters(Prompts &prompts, QWidget *parent,
                                                   StatementSession &session,
                                                   const QList<ScriptStatement> &statements);
