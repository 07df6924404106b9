#pragma once

#include <QDialog>

class AdminTask;
class QLabel;
class QProgressBar;
class QPushButton;

// A small window beside the main one while a backup or restore runs: what it does, a progress bar
// and "Zastavit". It follows the task and hides when the task ends; closing it stops nothing.
class TaskProgressDialog : public QDialog
{
    Q_OBJECT

public:
    TaskProgressDialog(AdminTask &task, QWidget *parent = nullptr);

    // Shows the window for a task that starts now; heading says what and where.
    void begin(const QString &title, const QString &heading);

    QProgressBar *progressBar() const { return m_bar; }
    QPushButton *stopButton() const { return m_stop; }
    QLabel *detail() const { return m_detail; }

private:
    void showProgress(qint64 done, qint64 total, const QString &what);

    AdminTask &m_task;
    QLabel *m_heading;
    QLabel *m_detail;
    QProgressBar *m_bar;
    QPushButton *m_stop;
};
