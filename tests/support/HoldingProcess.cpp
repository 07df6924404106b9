/*
 * Keeps a database attached from a separate isql-fb process: the constructor starts it as SYSDBA
 * and proves the attachment with a query, query sends SQL and collects the answer, and the
 * destructor asks it to quit, killing it after 30 s.
 */
#include "support/HoldingProcess.h"

#include <QElapsedTimer>

HoldingProcess::HoldingProcess(const QString &databasePath)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    m_isql.setProcessEnvironment(env);
    m_isql.setProcessChannelMode(QProcess::MergedChannels);
    m_isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), databasePath});
    if (!m_isql.waitForStarted(30000)) {
        m_error = QStringLiteral("isql-fb did not start: ") + m_isql.errorString();
        return;
    }
    // The text is joined by the query, so HELDOK appears only in a result and never in isql's echo
    // of the command on the merged output.
    const QByteArray answer = query("select 'HELD' || 'OK' from rdb$database;");
    m_holding = answer.contains("HELDOK");
    if (!m_holding)
        m_error = QStringLiteral("isql-fb did not attach: ") + QString::fromLocal8Bit(answer);
}

HoldingProcess::~HoldingProcess()
{
    if (m_isql.state() == QProcess::NotRunning)
        return;
    m_isql.write("quit;\n");
    m_isql.closeWriteChannel();
    if (!m_isql.waitForFinished(30000)) {
        m_isql.kill();
        m_isql.waitForFinished();
    }
}

QByteArray HoldingProcess::query(const QByteArray &sql)
{
    // The marker ends the answer, so the wait knows when it is complete.
    m_isql.write(sql + "\nselect 'END' || 'MARK' from rdb$database;\n");
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    // Reads until the marker arrives, 60 s pass or isql ends; the output so far is returned either
    // way.
    while (!out.contains("ENDMARK") && timer.elapsed() < 60000 && m_isql.state() == QProcess::Running) {
        m_isql.waitForReadyRead(1000);
        out += m_isql.readAll();
    }
    return out;
}
