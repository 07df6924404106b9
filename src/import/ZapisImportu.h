#pragma once

#include <QString>
#include <QVector>

#include "database/FieldDef.h"

class Connection;
class Dataset;
class Query;

// Column definitions of a table, read by preparing a query on it; the query is left closed, and a
// transaction started for the read is ended.
QVector<FieldDef> DefinicePoliTabulky(Connection &spojeni, Query &dotaz, const QString &tabulka);

// Writes every record of the source into the table, column by column position, and commits.
// All or nothing, and nothing else: on any failure the import's own work is undone (the
// transaction rolled back, or, when it already held work, rolled back to a savepoint taken at the
// start), the query closed and ImportError names the source record that failed. A table with
// fewer columns than the source is refused before anything is written. The source keeps its records.
void ImportovatZaznamy(Connection &spojeni, Query &cil, Dataset &zdroj, const QString &tabulka);

class MemoryDataset;

// Loads a file ("xml" or "tsv") into a table opened with the target table's columns. Throws
// ImportError for an unknown format, LoadError for the file.
void loadImportFile(MemoryDataset &records, const QString &file, const QString &format);

// Loads a file ("xml" or "tsv") for the table and writes its records, without a window.
void ImportovatSoubor(Connection &spojeni, const QString &tabulka, const QString &soubor,
                      const QString &format);
