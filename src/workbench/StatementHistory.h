#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The statements the user ran, per database, kept in a file of their own: one JSON object a line
// ({"time": UTC in ISO 8601, "database": ..., "sql": ...}), oldest first. Every change reads the
// file again and replaces it atomically, so two windows at once lose nothing of each other's but
// what both add in the same moment. A line that cannot be read is skipped and dropped at the next
// change; it never stops the rest.
class StatementHistory
{
public:
    struct Entry
    {
        QDateTime time; // local time
        QString database;
        QString sql;
    };

    static constexpr int kPerDatabase = 500;
    // Longer texts (whole scripts pasted in) are not kept.
    static constexpr int kMaxLength = 100000;

    static QString fileName() { return QStringLiteral("velurion-prikazy.jsonl"); }
    // The file beside the settings file in folder, or in the user's data folder when folder is not
    // writable.
    static QString defaultPath(const QString &folder);

    explicit StatementHistory(const QString &path) : m_path(path) {}
    QString path() const { return m_path; }

    // Keeps sql as run in database at time: the same text run there before moves up to the top, and
    // only the newest kPerDatabase of the database stay. Returns false for a text that is not kept:
    // blank, longer than kMaxLength, or giving a password in a literal (CREATE USER ... PASSWORD
    // '...'), since the file is plain text. Throws FileError when the file cannot be read or written;
    // a file that cannot be read is never replaced.
    bool append(const QString &database, const QString &sql, const QDateTime &time);

    // Newest first; empty when there is no file. Throws FileError when it cannot be read.
    QList<Entry> entries() const;

    // The entries whose text contains every word of filter (any letter case), of database only
    // when it is not empty; in their order.
    static QList<Entry> filtered(const QList<Entry> &entries, const QString &filter,
                                 const QString &database = QString());

private:
    QList<Entry> readOldestFirst() const;

    QString m_path;
};
