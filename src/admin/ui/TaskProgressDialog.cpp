/*
 * A non-modal window that follows one AdminTask. begin() resets it and shows it with a busy bar.
 * The task's progressChanged signal drives showProgress, and its finished signal hides the window.
 * The stop button asks the task to stop, disables itself and shows a stopping note. From then on,
 * progress texts no longer replace that note.
 */
#include "admin/ui/TaskProgressDialog.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/AdminTask.h"

TaskProgressDialog::TaskProgressDialog(AdminTask &task, QWidget *parent)
    : QDialog(parent), m_task(task), m_heading(new QLabel(this)), m_detail(new QLabel(this)),
      m_bar(new QProgressBar(this)), m_stop(new QPushButton(QStringLiteral("Zastavit"), this))
{
    setObjectName(QStringLiteral("PrubehUlohy"));
    setModal(false);
    setMinimumWidth(460);
    m_heading->setWordWrap(true);
    m_detail->setWordWrap(true);
    // Reserves two lines of text height for the wrapped detail.
    m_detail->setMinimumHeight(m_detail->fontMetrics().height() * 2);
    m_bar->setObjectName(QStringLiteral("PrubehUlohyUkazatel"));
    m_bar->setAccessibleName(QStringLiteral("Průběh"));
    m_stop->setObjectName(QStringLiteral("Tl_ZastavitUlohu"));
    m_stop->setToolTip(QStringLiteral("Zastavit úlohu; nic rozpracovaného nezůstane"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_stop);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_bar);
    layout->addWidget(m_detail);
    layout->addLayout(buttons);

    connect(m_stop, &QPushButton::clicked, this, [this] {
        m_task.stop();
        m_stop->setEnabled(false);
        m_detail->setText(QStringLiteral("Zastavuje se…"));
    });
    connect(&m_task, &AdminTask::progressChanged, this, &TaskProgressDialog::showProgress);
    connect(&m_task, &AdminTask::finished, this, [this] { hide(); });
}

void TaskProgressDialog::begin(const QString &title, const QString &heading)
{
    setWindowTitle(title);
    m_heading->setText(heading);
    m_detail->clear();
    // The range 0..0 makes the bar a busy indicator until a total is known.
    m_bar->setRange(0, 0);
    // Re-enables the button that a stop in the previous run disabled.
    m_stop->setEnabled(true);
    show();
    raise();
}

void TaskProgressDialog::showProgress(qint64 done, qint64 total, const QString &what)
{
    if (total > 0) {
        // The bar counts in thousandths, whatever the size of the numbers.
        m_bar->setRange(0, 1000);
        // Example: 3 of 8 gives 3 * 1000 / 8 = 375. The clamp keeps a done value above the total,
        // or below zero, within the range.
        m_bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
    } else {
        // A total of zero or less means the amount of work is unknown, so the bar goes back to
        // busy.
        m_bar->setRange(0, 0);
    }
    // Once a stop is requested, new texts are dropped, so "Zastavuje se…" stays visible.
    if (!what.isEmpty() && !m_task.stopRequested())
        m_detail->setText(what);
}
