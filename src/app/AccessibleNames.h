#pragma once

class QWidget;

// Names and descriptions for screen readers on the main window's controls whose captions do not
// say what they are (the editors, the grid, the navigator's arrows, the record counter), and the
// keyboard focus order as the window reads: the object browser docked on the left, the top bar,
// the SQL tabs and their editors, the result tabs with the navigator and the grid, the log and
// the table listing. Controls are found by their object names; one that is missing is left out.
// Call it once every control of the window exists.
void describeMainWindow(QWidget *window);
