#pragma once

#include "database/Connection.h"
#include "database/RegionalSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class Dataset;

namespace TestSupport {
// Czech and English regional settings pinned for tests.
RegionalSettings czech();
RegionalSettings english();

// A new database file in its own temporary folder, created through the embedded engine and
// removed with the folder; connection() is open on it.
class TempDatabase
{
public:
    explicit TempDatabase(const QStringList &setupSql = {},
                          const QString &fileName = QStringLiteral("test.fdb"));
    ~TempDatabase();

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    Connection &connection() { return *m_connection; }
    // Runs each statement and commits.
    void exec(const QStringList &sql);

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Connection> m_connection;
};

// Every row of the table ordered by its first column, as field texts ("<null>" for null); commits.
QList<QStringList> tableRows(Connection &connection, const QString &table);
// Every row of the query as field texts ("<null>" for null), in a fresh attachment of its own, so
// that it sees only what is committed.
QList<QStringList> queryRows(const QString &path, const QString &sql);
// Every row the dataset holds, as field texts ("<null>" for null).
QList<QStringList> rowTexts(const Dataset &rows);

// Sets the account every test connection uses.
void configure(Connection &connection, const QString &path);

// Files below the folder, hidden ones too, that hold the text as it is (UTF-8).
QStringList filesHolding(const QString &folder, const QString &text);

// The whole file; ifUnreadable when it cannot be opened.
QByteArray readFile(const QString &path, const QByteArray &ifUnreadable = {});
// Writes the file anew; the test fails when it cannot.
void writeFile(const QString &path, const QByteArray &bytes);

// Lets the event loop run until the condition holds; false when ms passed first.
bool waitUntil(const std::function<bool()> &condition, int ms = 20000);
} // namespace TestSupport
