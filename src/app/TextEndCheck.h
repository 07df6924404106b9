#pragma once

#include <QStringView>

#include "sql/SqlText.h"

class Prompts;
class QWidget;
class SqlEditor;

// Refuses text that the engine would end early (a NUL) before any of it runs: shows the warning
// naming the line and column in the editor and returns true. from: where the text starts in the
// editor.
bool refuseTextEndingEarly(Prompts &prompts, QWidget *parent, QStringView text, SqlText::Position from = {});

// The line and column in the editor of a position of Scintilla's (a byte of its UTF-8 text).
SqlText::Position editorPosition(SqlEditor *editor, long position);
