#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// The header page of a database as gstat -h reports it (the engine's statistics service gives the
// same text), with the transaction gaps worked out.
struct DatabaseHeader
{
    enum class Shutdown { None, Multi, Single, Full };

    qint64 flags = 0;
    qint64 generation = 0;
    qint64 systemChangeNumber = 0;
    int pageSize = 0;
    QString odsVersion;
    qint64 oldestTransaction = 0; // the oldest interesting
    qint64 oldestActive = 0;
    qint64 oldestSnapshot = 0;
    qint64 nextTransaction = 0;
    qint64 sequenceNumber = 0;
    qint64 nextAttachmentId = 0;
    QString implementation;
    qint64 shadowCount = 0;
    qint64 pageBuffers = 0; // 0: the engine's default
    qint64 nextHeaderPage = 0;
    int dialect = 0;
    QString creationDate; // as the engine writes it ("Dec 14, 2026 1:12:37")
    QStringList attributes;
    // Absent from the header when never set: the engine then sweeps every 20 000 transactions.
    std::optional<qint64> sweepInterval;

    bool forcedWrites = false;
    bool readOnly = false;
    Shutdown shutdown = Shutdown::None;

    static constexpr qint64 kDefaultSweepInterval = 20000;
    // A gap between the oldest active and the next transaction this large means a transaction
    // has stayed open for a long time: as many as the engine's default sweep interval.
    static constexpr qint64 kLargeActiveGap = 20000;

    qint64 activeGap() const { return nextTransaction - oldestActive; }
    qint64 sweepGap() const { return oldestSnapshot - oldestTransaction; }
    qint64 effectiveSweepInterval() const { return sweepInterval.value_or(kDefaultSweepInterval); }

    // The plain Czech warning for a large gap between the oldest active and the next transaction;
    // empty when there is none.
    QString warning() const;
    // Every field as the window and velurion-cli show it: a Czech label and the value.
    QList<QPair<QString, QString>> fields() const;
    QString text() const;

    // Reads the lines of gstat -h; throws Error when they hold no header.
    static DatabaseHeader parse(const QStringList &lines);
    static QString shutdownText(Shutdown mode);
};
