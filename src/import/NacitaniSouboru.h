#pragma once

#include <QString>
#include <QVector>

#include "database/FieldDef.h"

class MemoryDataset;

// Loaders of the import: they fill a table already opened with the target table's columns.
// Both throw LoadError; records stored before a refused record stay in the table.

// Whether the column is the id column, which the loaders number 1, 2, ... themselves.
bool JeSloupecId(const QString &nazev);

// Every child node of the document element is a record; its child elements are matched to
// columns by name. A document that is not well-formed adds nothing.
void NacistXML(MemoryDataset &tabulka, const QString &path);

// Which field of a tab-separated line fills which column of the table.
struct TsvLayout
{
    static constexpr int kRecordNumber = -1; // the id column: the running number of the record
    static constexpr int kNothing = -2;      // no field fills the column; it stays empty

    // The header line names every column of the table (the first too), each once: the fields go
    // to the columns they name. Otherwise field i fills column i + 1.
    bool byName = false;
    // Per column of the table: the field (from 0) that fills it, or kRecordNumber, kNothing.
    QVector<int> fieldOfColumn;
    // The most fields a line may have.
    int fieldCount = 0;

    // "ID ← číslo záznamu, NAZEV ← pole 1, …" for the window and the messages.
    QString describe(const QVector<FieldDef> &columns) const;
};

// A header line, then one line per record with TAB-separated values from the second column on;
// a header line that names every column maps the fields by name instead (TsvLayout). A line with
// more fields than the layout fills is refused, naming the line and the count, before any record
// is added. layout, when given, is set as soon as the header line is read.
void NacistCSV(MemoryDataset &tabulka, const QString &path, TsvLayout *layout = nullptr);
