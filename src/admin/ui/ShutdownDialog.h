#pragma once

#include <QDialog>

#include "admin/Maintenance.h"

class QRadioButton;
class QSpinBox;

// "Odstavit databázi": the shutdown mode and how long the other attachments have before they are
// ended.
class ShutdownDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ShutdownDialog(QWidget *parent = nullptr);

    Maintenance::ShutdownMode mode() const;
    void setMode(Maintenance::ShutdownMode mode);
    int waitSeconds() const;
    void setWaitSeconds(int seconds);

private:
    QRadioButton *m_multi;
    QRadioButton *m_single;
    QRadioButton *m_full;
    QSpinBox *m_wait;
};
