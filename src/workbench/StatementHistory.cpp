#include "workbench/StatementHistory.h"

#include <algorithm>
#include <vector>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

#include "database/AtomicFile.h"
#include "database/Error.h"
#include "database/ProgramFolder.h"
#include "workbench/PasswordFilter.h"

namespace {

FileError readFailed(const QString &path, const QString &why)
{
    return FileError(
        QStringLiteral("Historii příkazů \"%1\" nelze přečíst: %2").arg(QDir::toNativeSeparators(path), why),
        path);
}

FileError writeFailed(const QString &path, const QString &why)
{
    return FileError(
        QStringLiteral("Historii příkazů \"%1\" nelze zapsat: %2").arg(QDir::toNativeSeparators(path), why),
        path);
}

// The platform's lock on an open file, waited for a while; the lock goes with the process.
bool lockFile(QFile &file)
{
    for (int tries = 0; tries < 3000; ++tries) {
#ifdef Q_OS_WIN
        OVERLAPPED at{};
        if (LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())),
                       LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at))
            return true;
#else
        if (::flock(file.handle(), LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
#endif
        QThread::msleep(10);
    }
    return false;
}

// Held while the file is appended to or trimmed, by every process that shares it. The lock file
// stays: it is empty, so it can be made on a full disk too, and a trim that replaces the history
// file does not replace it.
class HistoryLock
{
public:
    explicit HistoryLock(const QString &path) : m_file(path + QStringLiteral(".lock"))
    {
        if (!m_file.open(QIODevice::ReadWrite))
            throw writeFailed(path,
                              QStringLiteral("zámek \"%1\" nelze otevřít: %2")
                                  .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString()));
        if (!lockFile(m_file))
            throw writeFailed(path, QStringLiteral("soubor drží jiný program"));
    }
    // Closing the file ends the lock.

private:
    QFile m_file;
};

QByteArray lineOf(const StatementHistory::Entry &e)
{
    QJsonObject o;
    o.insert(QLatin1String("time"), e.time.toUTC().toString(Qt::ISODateWithMs));
    o.insert(QLatin1String("database"), e.database);
    o.insert(QLatin1String("sql"), e.sql);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// The entries that stay, oldest first: of each text only its newest run, of each database only
// its newest kPerDatabase.
QList<StatementHistory::Entry> reduced(const QList<StatementHistory::Entry> &oldestFirst)
{
    QList<StatementHistory::Entry> kept;
    QSet<QPair<QString, QString>> seen;
    QHash<QString, int> perDatabase;
    for (qsizetype i = oldestFirst.size() - 1; i >= 0; --i) {
        const StatementHistory::Entry &e = oldestFirst.at(i);
        if (seen.contains({e.database, e.sql}))
            continue;
        seen.insert({e.database, e.sql});
        int &count = perDatabase[e.database];
        if (count >= StatementHistory::kPerDatabase)
            continue;
        ++count;
        kept.append(e);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

} // namespace

QString StatementHistory::defaultPath(const QString &folder)
{
    return programFilePath(folder, fileName());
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
    const HistoryLock lock(m_path);
    appendLine(lineOf({time, database, sql}));
    if (m_appendsSinceTrim < 0 || ++m_appendsSinceTrim >= kTrimEvery) {
        m_appendsSinceTrim = 0;
        try {
            trimLocked();
        } catch (const Error &) {
            // The line is in; the file is only longer than it needs to be until the next trim.
        }
    }
    return true;
}

void StatementHistory::appendLine(const QByteArray &line)
{
    QFile file(m_path);
    if (!file.exists()) {
        // A new file is made as every file of the program is; statements are for its owner only.
        AtomicFile created(m_path, QStringLiteral("Historii příkazů"), AtomicFile::Access::Private);
        created.write(line);
        created.commit();
        return;
    }
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw writeFailed(m_path, file.errorString());
    const qint64 size = file.size();
    QByteArray bytes = line;
    // A line cut short by a crash gets its end, so it does not swallow the new one.
    if (size > 0 && file.seek(size - 1) && file.read(1) != "\n")
        bytes.prepend('\n');
    errno = 0;
    bool written = file.seek(size) && file.write(bytes) == bytes.size();
#ifndef Q_OS_WIN
    // Some file systems report a full disk only when the data is flushed.
    written = written && (::fsync(file.handle()) == 0 || errno == EINVAL || errno == EROFS);
#endif
    if (written)
        return;
    const bool full = errno == ENOSPC;
    const QString why = file.errorString();
    // Take back what got in, so the file holds exactly what it held.
    file.resize(size);
    if (full)
        throw FileError(QStringLiteral("Na disku není dost místa pro historii příkazů \"%1\". Uvolněte místo "
                                       "nebo zvolte jiný disk.")
                            .arg(QDir::toNativeSeparators(m_path)),
                        m_path);
    throw writeFailed(m_path, why);
}

void StatementHistory::trim()
{
    const HistoryLock lock(m_path);
    trimLocked();
}

void StatementHistory::trimLocked()
{
    // Read a line at a time and copied as it stands: a long history is never held whole, so
    // trimming it takes no memory (and no allocator's time) from the window beside it.
    QFile in(m_path);
    if (!in.exists())
        return;
    if (!in.open(QIODevice::ReadOnly))
        throw readFailed(m_path, in.errorString());
    struct Line
    {
        qint64 offset = 0;
        qint64 length = 0;
        QString database;
        QByteArray text; // a digest of the statement: of each text only its newest run stays
    };
    std::vector<Line> lines;
    for (qint64 offset = 0; !in.atEnd();) {
        const QByteArray line = in.readLine();
        if (line.isEmpty() && in.error() != QFileDevice::NoError)
            throw readFailed(m_path, in.errorString());
        const qint64 length = line.size();
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString sql = o.value(QLatin1String("sql")).toString();
        const bool valid =
            !sql.isEmpty() &&
            QDateTime::fromString(o.value(QLatin1String("time")).toString(), Qt::ISODateWithMs).isValid();
        if (valid)
            lines.push_back({offset, length, o.value(QLatin1String("database")).toString(),
                             QCryptographicHash::hash(sql.toUtf8(), QCryptographicHash::Sha256)});
        offset += length;
    }
    std::vector<bool> keep(lines.size(), false);
    QSet<QPair<QString, QByteArray>> seen;
    QHash<QString, int> perDatabase;
    for (size_t i = lines.size(); i-- > 0;) {
        const Line &l = lines[i];
        if (seen.contains({l.database, l.text}))
            continue;
        seen.insert({l.database, l.text});
        int &count = perDatabase[l.database];
        if (count >= kPerDatabase)
            continue;
        ++count;
        keep[i] = true;
    }
    AtomicFile file(m_path, QStringLiteral("Historii příkazů"), AtomicFile::Access::Private);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!keep[i])
            continue;
        if (!in.seek(lines[i].offset))
            throw readFailed(m_path, in.errorString());
        QByteArray line = in.read(lines[i].length);
        if (line.size() != lines[i].length)
            throw readFailed(m_path, in.errorString());
        if (!line.endsWith('\n'))
            line += '\n';
        file.write(line);
    }
    file.commit();
}

QList<StatementHistory::Entry> StatementHistory::entries() const
{
    QList<Entry> list = reduced(readOldestFirst());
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
