#pragma once

#include <QString>
#include <QStringList>

class Connection;

// User relations (views included): system flag 0 or null, ordered by name, trimmed.
QStringList tableNames(Connection &connection);
// Type text of a catalogue type code (rdb$field_type) with its scale and byte length.
QString NazevTypuPole(int fieldType, int scale, int length);
// One line per column of the table named exactly so, each ended by CR LF; empty for no match.
QString StrukturaTabulky(Connection &connection, const QString &tableName);
// The column names of a table joined by ", ", in their order, from the catalogue.
QString NazvyPoliTabulky(Connection &connection, const QString &tableName);
QString OpakovatZnak(QChar c, int count);
// The file name without its folder.
QString NazevSouboru(const QString &path);
// The lines of the "Tabulky" text written after connecting to a database. A table whose lines
// cannot be read gets one line saying why; the others are listed all the same.
QStringList TextTabulek(Connection &connection, const QString &databaseName, const QStringList &tables);
