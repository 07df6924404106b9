#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The statements the user ran, per database, kept in a file of their own: one JSON object a line
// ({"time": UTC in ISO 8601, "database": ..., "sql": ...}), oldest first. A run adds one line at
// the end under a lock file beside it, so windows sharing the file keep each other's entries and
// a run costs the same however long the file is. Now and then (the first append of an object,
// then every kTrimEvery-th) the file is trimmed under the same lock: an older copy of a text is
// dropped and only the newest kPerDatabase of each database stay; the trimmed file replaces the
// old one atomically. Reading applies the same rules, so what is shown never depends on when the
// file was last trimmed. A line that cannot be read is skipped and dropped at the next trim; it
// never stops the rest. Appending never changes a byte that was there: a line that does not fit
// on the disk is taken back whole.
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
    static constexpr int kTrimEvery = 100;

    static QString fileName() { return QStringLiteral("velurion-prikazy.jsonl"); }
    // The file beside the settings file in folder, or in the user's data folder when folder is not
    // writable.
    static QString defaultPath(const QString &folder);

    explicit StatementHistory(const QString &path) : m_path(path) {}
    QString path() const { return m_path; }

    // Keeps sql as run in database at time: the same text run there before moves up to the top, and
    // only the newest kPerDatabase of the database stay. Returns false for a text that is not kept:
    // blank, longer than kMaxLength, or giving a password in a literal (CREATE USER ... PASSWORD
    // '...'), since the file is plain text. Throws FileError when the line cannot be added (the file
    // as it was); a file that cannot be read is never replaced. Blocks while another process holds
    // the lock: call it beside the window.
    bool append(const QString &database, const QString &sql, const QDateTime &time);
    // Trims the file now, as append() does now and then.
    void trim();

    // Newest first; empty when there is no file. Throws FileError when it cannot be read.
    QList<Entry> entries() const;

    // The entries whose text contains every word of filter (any letter case), of database only
    // when it is not empty; in their order.
    static QList<Entry> filtered(const QList<Entry> &entries, const QString &filter,
                                 const QString &database = QString());

private:
    QList<Entry> readOldestFirst() const;
    void appendLine(const QByteArray &line);
    void trimLocked();

    QString m_path;
    int m_appendsSinceTrim = -1; // -1: not trimmed by this object yet
};
