#pragma once

#include <QString>

class MemoryDataset;

// Loaders of the import: they fill a table already opened with the target table's columns.
// Both throw LoadError; records stored before a refused record stay in the table.

// Whether the column is the id column, which the loaders number 1, 2, ... themselves.
bool JeSloupecId(const QString &nazev);

// Every child node of the document element is a record; its child elements are matched to
// columns by name. A document that is not well-formed adds nothing.
void NacistXML(MemoryDataset &tabulka, const QString &path);

// A header line, then one line per record with TAB-separated values from the second column on.
void NacistCSV(MemoryDataset &tabulka, const QString &path);
