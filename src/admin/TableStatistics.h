#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// One table of gstat -a -r (the engine's statistics service gives the same text): its records,
// versions and pages, and its indexes.
struct TableStatistics
{
    struct Index
    {
        QString name;
        int id = 0;
        // Every "name: value" of the index as the engine writes it ("depth" → "2").
        QMap<QString, QString> values;
    };

    QString name;
    int id = 0;
    // Every "name: value" of the table as the engine writes it ("total records" → "300000",
    // "average fill" → "70%").
    QMap<QString, QString> values;
    QVector<Index> indexes;

    qint64 records() const { return integer(QStringLiteral("total records")); }
    double averageRecordLength() const { return real(QStringLiteral("Average record length")); }
    qint64 versions() const { return integer(QStringLiteral("total versions")); }
    qint64 maxVersions() const { return integer(QStringLiteral("max versions")); }
    double averageVersionLength() const { return real(QStringLiteral("Average version length")); }
    qint64 fragments() const { return integer(QStringLiteral("total fragments")); }
    qint64 dataPages() const { return integer(QStringLiteral("Data pages")); }
    // Percent.
    int averageFill() const { return int(integer(QStringLiteral("average fill"))); }
    qint64 emptyPages() const { return integer(QStringLiteral("Empty pages")); }
    qint64 fullPages() const { return integer(QStringLiteral("full pages")); }

    qint64 integer(const QString &key) const;
    double real(const QString &key) const;

    // The tables of gstat's "Analyzing database pages" part, in its order.
    static QVector<TableStatistics> parse(const QStringList &lines);
    // A table for velurion-cli stats: a line of names, then one line per table, tab between.
    static QString text(const QVector<TableStatistics> &tables);
    // The columns of that table and of the window's, in Czech.
    static QStringList columnNames();
    // The value of a column for sorting (a number) and for showing.
    QVariant column(int index) const;
};
