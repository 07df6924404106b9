#pragma once

#include <QProcess>
#include <QString>

// A second process (isql-fb through the embedded engine) attached to a database file until it is
// destroyed, as another program of the user's would be.
class HoldingProcess
{
public:
    explicit HoldingProcess(const QString &databasePath);
    ~HoldingProcess();
    HoldingProcess(const HoldingProcess &) = delete;
    HoldingProcess &operator=(const HoldingProcess &) = delete;

    // Attached and answering; otherwise error() says why.
    bool isHolding() const { return m_holding; }
    QString error() const { return m_error; }
    // Runs a query in the holding process and returns what it printed.
    QByteArray query(const QByteArray &sql);

private:
    QProcess m_isql;
    bool m_holding = false;
    QString m_error;
};
