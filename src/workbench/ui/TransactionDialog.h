#pragma once

#include <QDialog>
#include <optional>

#include "database/TransactionSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// How the window's transactions start on one database: isolation, read-only, WAIT or NO WAIT and
// the lock timeout. Accepted, chosen() is what to keep: settings, or nullopt after "Výchozí" for
// the defaults.
class TransactionDialog : public QDialog
{
    Q_OBJECT

public:
    // current: the database's settings, nullopt while it runs with the defaults. open: a
    // transaction is open, which keeps its own settings.
    TransactionDialog(const QString &database, const std::optional<TransactionSettings> &current, bool open,
                      QWidget *parent = nullptr);

    std::optional<TransactionSettings> chosen() const;

    QComboBox *isolationBox() const { return m_isolation; }
    QCheckBox *readOnlyBox() const { return m_readOnly; }
    QRadioButton *waitButton() const { return m_wait; }
    QRadioButton *noWaitButton() const { return m_noWait; }
    QSpinBox *timeoutBox() const { return m_timeout; }

private:
    void showSettings(const TransactionSettings &settings);
    void update();

    QComboBox *m_isolation;
    QCheckBox *m_readOnly;
    QRadioButton *m_wait;
    QRadioButton *m_noWait;
    QSpinBox *m_timeout;
    bool m_defaults = false;
};
