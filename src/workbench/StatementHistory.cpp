#include "workbench/StatementHistory.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include "database/AtomicFile.h"
#include "database/Error.h"
#include "workbench/PasswordFilter.h"

namespace {

FileError readFailed(const QString &path, const QString &why)
{
    return FileError(
        QStringLiteral("Historii příkazů \"%1\" nelze přečíst: %2").arg(QDir::toNativeSeparators(path), why),
        path);
}

} // namespace

QString StatementHistory::defaultPath(const QString &folder)
{
    const QFileInfo here(folder);
    if (here.isDir() && here.isWritable())
        return QDir(folder).filePath(fileName());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return QDir(data).filePath(fileName());
}

QList<StatementHistory::Entry> StatementHistory::readOldestFirst() const
{
    QList<Entry> list;
    QFile file(m_path);
    if (!file.exists())
        return list;
    if (!file.open(QIODevice::ReadOnly))
        throw readFailed(m_path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw readFailed(m_path, file.errorString());
    for (const QByteArray &line : bytes.split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject())
            continue;
        const QJsonObject o = doc.object();
        Entry e;
        e.time = QDateTime::fromString(o.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
        e.database = o.value(QLatin1String("database")).toString();
        e.sql = o.value(QLatin1String("sql")).toString();
        if (!e.time.isValid() || e.sql.isEmpty())
            continue;
        e.time = e.time.toLocalTime();
        list.append(e);
    }
    return list;
}

bool StatementHistory::append(const QString &database, const QString &sql, const QDateTime &time)
{
    if (sql.trimmed().isEmpty() || sql.size() > kMaxLength || mentionsPassword(sql))
        return false;
    QList<Entry> list = readOldestFirst();
    list.removeIf([&](const Entry &e) { return e.database == database && e.sql == sql; });
    list.append({time, database, sql});
    // Only the newest of each database stay; count from the end.
    int kept = 0;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).database != database)
            continue;
        if (++kept > kPerDatabase)
            list.removeAt(i);
    }

    QByteArray bytes;
    for (const Entry &e : list) {
        QJsonObject o;
        o.insert(QLatin1String("time"), e.time.toUTC().toString(Qt::ISODateWithMs));
        o.insert(QLatin1String("database"), e.database);
        o.insert(QLatin1String("sql"), e.sql);
        bytes += QJsonDocument(o).toJson(QJsonDocument::Compact);
        bytes += '\n';
    }
    AtomicFile file(m_path, QStringLiteral("Historii příkazů"));
    file.write(bytes);
    file.commit();
    return true;
}

QList<StatementHistory::Entry> StatementHistory::entries() const
{
    QList<Entry> list = readOldestFirst();
    std::reverse(list.begin(), list.end());
    return list;
}

QList<StatementHistory::Entry> StatementHistory::filtered(const QList<Entry> &entries, const QString &filter,
                                                          const QString &database)
{
    const QStringList words = filter.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QList<Entry> out;
    for (const Entry &e : entries) {
        if (!database.isEmpty() && e.database != database)
            continue;
        bool all = true;
        for (const QString &w : words)
            all = all && e.sql.contains(w, Qt::CaseInsensitive);
        if (all)
            out.append(e);
    }
    return out;
}
