/*
 * Runs programs outside the exporter to read back what it writes, and turns their answers into
 * values a test can compare. xmllint checks XML, isql-fb runs a script against a database, and a
 * shell pipe builds the example employee database. An embedded Python script parses json, csv,
 * html, sql or zlib files and prints every value as a type and text pair in JSON, while Qt's
 * stream reader splits an XML record file into field texts. Each failure here is reported with
 * ADD_FAILURE and an empty result, so the calling test is failed but keeps running.
 */
#include "IndependentReaders.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace IndependentReaders {

namespace {

// Debian's python3, which has html5lib; one in the PATH may be another.
const char kPython[] = "/usr/bin/python3";

// Every value becomes a [type, text] pair: bool is tested before int because a Python bool is also
// an int, floats use repr so the text parses back to the same double, and bytes become upper-case
// hex. CSV drops its header line, strict html5lib raises on any parse error, the SQL script runs
// into an untyped in-memory sqlite table read back in rowid order, and zlib inflates the whole
// file into one cell. An unknown format prints an empty list.
const char kScript[] = R"PY(
import json, sys

def cell(v):
    if v is None:
        return ["null", ""]
    if isinstance(v, bool):
        return ["bool", "true" if v else "false"]
    if isinstance(v, int):
        return ["int", str(v)]
    if isinstance(v, float):
        return ["float", repr(v)]
    if isinstance(v, (bytes, bytearray)):
        return ["bytes", bytes(v).hex().upper()]
    return ["str", v]

fmt, path = sys.argv[1], sys.argv[2]
rows = []
if fmt == "json":
    with open(path, encoding="utf-8-sig", newline="") as f:
        data = json.load(f)
    rows = [[cell(v) for v in record.values()] for record in data]
elif fmt == "json-decimal":
    from decimal import Decimal
    with open(path, encoding="utf-8-sig", newline="") as f:
        data = json.load(f, parse_float=Decimal)
    rows = [[["decimal", format(v.normalize(), "f")] if isinstance(v, Decimal) else cell(v)
             for v in record.values()] for record in data]
elif fmt == "csv":
    import csv
    with open(path, encoding="utf-8-sig", newline="") as f:
        lines = list(csv.reader(f, delimiter="|", strict=True))
    rows = [[cell(v) for v in line] for line in lines[1:]]
elif fmt == "html":
    import html5lib
    with open(path, "rb") as f:
        page = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(f)
    for tr in page.find("body").find("table").find("tbody").findall("tr"):
        rows.append([cell("".join(td.itertext())) for td in tr.findall("td")])
elif fmt == "sql":
    import sqlite3
    table, columns = sys.argv[3], sys.argv[4:]
    quote = lambda name: '"' + name.replace('"', '""') + '"'
    db = sqlite3.connect(":memory:")
    db.execute("CREATE TABLE " + quote(table) + " (" + ", ".join(quote(c) for c in columns) + ")")
    with open(path, encoding="utf-8", newline="") as f:
        db.executescript(f.read())
    rows = [[cell(v) for v in record] for record in db.execute("SELECT * FROM " + quote(table) + " ORDER BY rowid")]
elif fmt == "zlib":
    import zlib
    with open(path, "rb") as f:
        rows = [[cell(zlib.decompress(f.read()))]]
sys.stdout.write(json.dumps(rows))
)PY";

using TestSupport::runProgram;

} // namespace

Run xmllint(const QString &file)
{
    // --noout parses without printing the document, so any output is a message about the file.
    return runProgram(QStringLiteral("/usr/bin/xmllint"), {QStringLiteral("--noout"), file},
                      QProcessEnvironment::systemEnvironment());
}

Run isql(const QString &script, const QString &database, const QString &charSet)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The user is set both in the environment and on the command line; -ch is passed only for a
    // non-empty character set, so isql otherwise keeps its own default.
    environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    QStringList args = {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"),
                        QStringLiteral("-b")};
    if (!charSet.isEmpty())
        args << QStringLiteral("-ch") << charSet;
    // isql takes the input script and then the database path as its last argument.
    args << QStringLiteral("-i") << script << database;
    return runProgram(QStringLiteral("/usr/bin/isql-fb"), args, environment);
}

QString createEmployeeDatabase(const QString &folder)
{
    const QString script = QStringLiteral("/usr/share/doc/firebird3.0-examples/examples/employee.sql.gz");
    // Without the example script nothing can be built; the test fails and the caller gets an empty
    // path.
    if (!QFile::exists(script)) {
        ADD_FAILURE() << "the example database needs the package firebird3.0-examples";
        return {};
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setWorkingDirectory(folder);
    // Errors are merged into standard output, so the failure message below shows everything the
    // pipe printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The script creates "employee.fdb" in the working folder.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("zcat '%1' | /usr/bin/isql-fb -b -q -user SYSDBA").arg(script)});
    // Waits up to 600000 ms, ten minutes; the result is judged below only by exit status, exit
    // code and whether the file exists.
    p.waitForFinished(600000);
    const QString database = folder + QStringLiteral("/employee.fdb");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFile::exists(database)) {
        ADD_FAILURE() << "building employee.fdb failed:\n" << p.readAll().toStdString();
        return {};
    }
    return database;
}

Rows python(const QString &format, const QString &file, const QString &table, const QStringList &columns)
{
    // The temporary folder and the script inside it are removed when this function returns, after
    // the program has finished.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("read.py"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write the reader's script";
        return {};
    }
    f.write(kScript);
    f.close();
    // Arguments line up with the script's sys.argv: script, format, file, then table and columns
    // only when a table is named, since only the sql reader uses them.
    QStringList args = {script, format, file};
    if (!table.isEmpty())
        args << table << columns;
    QByteArray out;
    const Run r =
        runProgram(QString::fromLatin1(kPython), args, QProcessEnvironment::systemEnvironment(), &out);
    // A non-zero exit means Python raised, which is how the readers refuse a file; r.output
    // carries what the program printed.
    if (r.exitCode != 0) {
        ADD_FAILURE() << "Python's " << format.toStdString() << " reader refused " << file.toStdString()
                      << ":\n"
                      << r.output.toStdString();
        return {};
    }
    Rows rows;
    // Each record is an array of [type, text] pairs; output that is not a JSON array yields no
    // rows.
    for (const QJsonValue &record : QJsonDocument::fromJson(out).array()) {
        QList<Cell> cells;
        for (const QJsonValue &value : record.toArray())
            cells.append({value.toArray().at(0).toString(), value.toArray().at(1).toString()});
        rows.append(cells);
    }
    return rows;
}

QList<QStringList> xmlValues(const QByteArray &xml, QString *error)
{
    QXmlStreamReader reader(xml);
    QList<QStringList> records;
    // depth counts open elements: the root is 1, each record element is 2 and each field element
    // is 3.
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2) {
                records.append(QStringList());
            } else if (depth == 3) {
                // readElementText reads up to the field's own end element, so that end tag never
                // comes back from readNext and depth is lowered here instead. For a root holding
                // one record with a field containing 1 and an empty field, the result is one
                // record: 1 and an empty string.
                records.last() << reader.readElementText();
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // The error text is cleared when parsing succeeded, so the caller can test it for emptiness.
    if (error)
        *error = reader.hasError() ? reader.errorString() : QString();
    return records;
}

} // namespace IndependentReaders
