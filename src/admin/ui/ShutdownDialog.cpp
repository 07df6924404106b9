/*
 * Asks how to shut down a database: one of three radio buttons for the mode, and a spin box for
 * how many seconds the other attachments have before they are ended. mode() and setMode()
 * translate between the checked button and Maintenance::ShutdownMode. waitSeconds() and
 * setWaitSeconds() read and write the spin box. OK and Cancel go straight to QDialog's accept and
 * reject, with no checks of their own.
 */
#include "admin/ui/ShutdownDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

ShutdownDialog::ShutdownDialog(QWidget *parent)
    : QDialog(parent),
      m_multi(new QRadioButton(
          QStringLiteral("Víceuživatelská údržba: připojit se smí jen správce a vlastník"), this)),
      m_single(new QRadioButton(
          QStringLiteral("Jednouživatelská údržba: jediné připojení správce nebo vlastníka"), this)),
      m_full(new QRadioButton(QStringLiteral("Úplné odstavení: nikdo se nepřipojí"), this)),
      m_wait(new QSpinBox(this))
{
    setObjectName(QStringLiteral("OdstavitDatabazi"));
    setWindowTitle(QStringLiteral("Odstavit databázi"));
    m_multi->setObjectName(QStringLiteral("RezimVice"));
    m_single->setObjectName(QStringLiteral("RezimJeden"));
    m_full->setObjectName(QStringLiteral("RezimUplny"));
    // Multi is checked at the start so the group always has one checked button. The three buttons
    // share the dialog as parent, so they are auto-exclusive.
    m_multi->setChecked(true);
    m_wait->setObjectName(QStringLiteral("CekatSekund"));
    m_wait->setAccessibleName(QStringLiteral("Ostatní připojení ukončit po sekundách"));
    // The wait is limited to 0 to 3600 seconds. QSpinBox clamps any value outside that range,
    // including one given to setWaitSeconds, so 5000 becomes 3600.
    m_wait->setRange(0, 3600);
    // 10 seconds is the default when the caller does not set a wait.
    m_wait->setValue(10);
    m_wait->setSuffix(QStringLiteral(" s"));
    auto *note =
        new QLabel(QStringLiteral("Po uplynutí lhůty budou ukončena všechna připojení k databázi, "
                                  "i připojení tohoto okna; jejich nepotvrzená práce se vrátí zpět."),
                   this);
    note->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Ukončit připojení za:"), m_wait);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Odstavit"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Storno"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_multi);
    layout->addWidget(m_single);
    layout->addWidget(m_full);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

Maintenance::ShutdownMode ShutdownDialog::mode() const
{
    // Full and Single are tested first. Any other state, including Multi checked, gives Multi.
    if (m_full->isChecked())
        return Maintenance::ShutdownMode::Full;
    if (m_single->isChecked())
        return Maintenance::ShutdownMode::Single;
    return Maintenance::ShutdownMode::Multi;
}

void ShutdownDialog::setMode(Maintenance::ShutdownMode mode)
{
    // Because the buttons are auto-exclusive, checking the requested one unchecks the others. A
    // checked button in the group ignores setChecked(false), so the order of the three calls
    // cannot leave the group with nothing checked.
    m_multi->setChecked(mode == Maintenance::ShutdownMode::Multi);
    m_single->setChecked(mode == Maintenance::ShutdownMode::Single);
    m_full->setChecked(mode == Maintenance::ShutdownMode::Full);
}

int ShutdownDialog::waitSeconds() const
{
    return m_wait->value();
}

void ShutdownDialog::setWaitSeconds(int seconds)
{
    m_wait->setValue(seconds);
}
