#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "support/Programs.h"

// Readers the program has no part in, to read back what it writes: xmllint, isql-fb, Python's
// json, csv, html5lib and sqlite3 (Debian's own python3), and Qt's XML reader.
namespace IndependentReaders {

// exitCode and output: standard output and errors together.
using Run = TestSupport::ProgramRun;

// xmllint --noout: exit code 0 and no output for a well-formed file.
Run xmllint(const QString &file);
// isql-fb -q -b -i script database as SYSDBA through the embedded engine, with the connection's
// character set given (isql's own default, NONE, when empty). The database must not be attached.
Run isql(const QString &script, const QString &database, const QString &charSet = {});

// Firebird's own example database "employee" as Debian ships its script, built by isql-fb into
// the folder; the path of the file, empty when it could not be built (the test is failed).
QString createEmployeeDatabase(const QString &folder);

// A value as Python holds it: type null, bool, int, float (its repr), bytes (upper-case hex) or
// str, and its text.
struct Cell
{
    QString type;
    QString text;
    bool operator==(const Cell &o) const { return type == o.type && text == o.text; }
};
using Rows = QList<QList<Cell>>;
// The records of a file: "json" (json.load), "json-decimal" (json.load with parse_float=Decimal:
// a number with a point or an exponent is type decimal, its text plain digits without the zeros
// that change nothing), "csv" (csv.reader, delimiter "|", the header line
// left out), "html" (html5lib in strict mode, the cells of the body) or "sql" (the script run by
// sqlite3 into a table of the given name and columns, created without types first) or "zlib" (the
// file inflated, as one record of one bytes value). Fails the
// test and gives nothing when the reader refuses the file.
Rows python(const QString &format, const QString &file, const QString &table = {},
            const QStringList &columns = {});

// The field elements of each record of an XML record file as Qt's reader gives them (an empty
// element as an empty text), and the reader's error, if any.
QList<QStringList> xmlValues(const QByteArray &xml, QString *error);

} // namespace IndependentReaders
