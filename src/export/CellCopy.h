#pragma once

#include <QString>
#include <QVector>
#include <vector>

class Dataset;

// The text a copy of grid cells puts on the clipboard: the given rows (dataset rows, in the order
// the grid shows them) of the given columns, written by the export writers into memory. Lines end
// with CR LF as in the files the same writers write; a CSV's byte-order mark is left out.

// Tab-separated: a line of the columns' names, then a line of field texts per row, null empty; a
// value holding a tab, a line break or a quotation mark goes in quotation marks with the marks
// doubled, as spreadsheets copy cells.
QString tabSeparatedCells(const Dataset &dataset, const std::vector<int> &rows, const QVector<int> &columns);
// As the CSV export writes them (its defaults: a line of names, "|" between values).
QString csvCells(const Dataset &dataset, const std::vector<int> &rows, const QVector<int> &columns);
// As the Firebird script export writes them (format "firebird-sql", else "sql"), inserting into
// the table all the columns come from, else into "tabulka".
QString insertCells(const Dataset &dataset, const std::vector<int> &rows, const QVector<int> &columns);
