#pragma once

#include "workbench/ScriptStatement.h"

#include <QString>

// What a statement of a script is, from its first words: SQL for the engine (DDL apart), or a
// command of isql, which the script runner carries out, skips with a note or refuses. terminator:
// the one in force, which a SET TERM without a new one keeps.
void classifyStatement(ScriptStatement &statement, const QString &terminator);

// Settings of isql, which may stand before SET NAMES at the top of a file.
bool isClientSetting(ScriptStatement::Kind kind);
