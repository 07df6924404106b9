/*
 * Builds the dialog for one database's transaction settings: an isolation combo filled from a
 * fixed table, a read-only box, WAIT and NO WAIT buttons with a timeout spin box, a note and OK,
 * Cancel and "Výchozí" buttons. The constructor shows the current settings or the statement
 * defaults, update enables the timeout only with WAIT, and chosen reads the widgets back or gives
 * nullopt after "Výchozí".
 */
#include "workbench/ui/TransactionDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
using Isolation = TransactionSettings::Isolation;
// Its order is the combo's order; each item's data is the enum value as an int, which showSettings
// finds and chosen turns back into the enum.
const struct
{
    Isolation isolation;
    const char *text;
} kIsolations[] = {
    {Isolation::Snapshot, "SNAPSHOT – jeden snímek databáze od začátku transakce"},
    {Isolation::ReadCommitted, "READ COMMITTED RECORD_VERSION – vidí, co ostatní potvrdili"},
    {Isolation::ReadCommittedNoRecordVersion,
     "READ COMMITTED NO RECORD_VERSION – navíc čeká na nepotvrzené změny ostatních"},
    {Isolation::TableStability, "SNAPSHOT TABLE STABILITY – snímek a zámek čtených tabulek"},
};
} // namespace

TransactionDialog::TransactionDialog(const QString &database,
                                     const std::optional<TransactionSettings> &current, bool open,
                                     QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TransactionDialog"));
    setWindowTitle(QStringLiteral("Nastavení transakce"));

    auto *where = new QLabel(QStringLiteral("Databáze: %1").arg(database), this);
    where->setWordWrap(true);

    m_isolation = new QComboBox(this);
    m_isolation->setObjectName(QStringLiteral("Isolation"));
    m_isolation->setAccessibleName(QStringLiteral("Izolace"));
    for (const auto &i : kIsolations)
        m_isolation->addItem(QString::fromUtf8(i.text), int(i.isolation));
    m_readOnly = new QCheckBox(QStringLiteral("Jen pro čtení (READ ONLY)"), this);
    m_readOnly->setObjectName(QStringLiteral("ReadOnly"));

    auto *locks = new QGroupBox(QStringLiteral("Záznam zamčený jinou transakcí"), this);
    m_wait = new QRadioButton(QStringLiteral("Čekat, až jej uvolní (WAIT)"), locks);
    m_wait->setObjectName(QStringLiteral("Wait"));
    m_noWait = new QRadioButton(QStringLiteral("Nečekat, ohlásit konflikt hned (NO WAIT)"), locks);
    m_noWait->setObjectName(QStringLiteral("NoWait"));
    auto *group = new QButtonGroup(this);
    group->addButton(m_wait);
    group->addButton(m_noWait);
    m_timeout = new QSpinBox(locks);
    m_timeout->setObjectName(QStringLiteral("LockTimeout"));
    m_timeout->setAccessibleName(QStringLiteral("Nejdéle čekat, sekund"));
    // At 0 the box shows "bez omezení" instead of "0 s".
    m_timeout->setRange(0, 32767);
    m_timeout->setSpecialValueText(QStringLiteral("bez omezení"));
    m_timeout->setSuffix(QStringLiteral(" s"));
    auto *timeoutRow = new QFormLayout;
    auto *timeoutLabel = new QLabel(QStringLiteral("Nejdéle čekat:"), locks);
    timeoutLabel->setBuddy(m_timeout);
    timeoutRow->addRow(timeoutLabel, m_timeout);
    auto *lockLayout = new QVBoxLayout(locks);
    lockLayout->addWidget(m_wait);
    lockLayout->addLayout(timeoutRow);
    lockLayout->addWidget(m_noWait);

    auto *form = new QFormLayout;
    auto *isolationLabel = new QLabel(QStringLiteral("Izolace:"), this);
    isolationLabel->setBuddy(m_isolation);
    form->addRow(isolationLabel, m_isolation);
    form->addRow(QString(), m_readOnly);

    // The defaults text appears only when the database has no kept settings; the open-transaction
    // text is appended, with a space when both apply.
    QString note = current
                       ? QString()
                       : QStringLiteral("Zatím platí výchozí nastavení: příkazy běží v transakci SNAPSHOT "
                                        "bez čekání na zámky, skripty jako v isql (SNAPSHOT s čekáním).");
    if (open)
        note +=
            (note.isEmpty() ? QString() : QStringLiteral(" ")) +
            QStringLiteral("Otevřená transakce si ponechá své nastavení; nové platí od příští transakce.");
    auto *noteLabel = new QLabel(note, this);
    noteLabel->setObjectName(QStringLiteral("Note"));
    noteLabel->setWordWrap(true);
    // With neither case the label stays hidden and takes no room.
    noteLabel->setVisible(!note.isEmpty());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Zrušit"));
    QPushButton *defaults = buttons->addButton(QStringLiteral("Výchozí"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("Defaults"));
    defaults->setToolTip(QStringLiteral("Zapomenout nastavení této databáze a používat výchozí"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The flag is set before accept, so the caller sees Accepted and chosen returns nullopt.
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_defaults = true;
        accept();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addLayout(form);
    layout->addWidget(locks);
    layout->addWidget(noteLabel);
    layout->addWidget(buttons);

    // With nothing kept the widgets show the statement defaults, so OK without changes stores
    // those as the database's own settings.
    showSettings(current.value_or(TransactionSettings::statements()));
    // Connected after the initial values are set, then update runs once so the timeout's enabled
    // state matches WAIT from the start.
    connect(m_wait, &QRadioButton::toggled, this, &TransactionDialog::update);
    update();
}

void TransactionDialog::showSettings(const TransactionSettings &s)
{
    m_isolation->setCurrentIndex(m_isolation->findData(int(s.isolation)));
    m_readOnly->setChecked(s.readOnly);
    m_wait->setChecked(s.wait);
    m_noWait->setChecked(!s.wait);
    // Under NO WAIT the timeout shows 0 whatever is stored, and chosen also stores 0 then.
    m_timeout->setValue(s.wait ? s.lockTimeout : 0);
}

void TransactionDialog::update()
{
    m_timeout->setEnabled(m_wait->isChecked());
}

std::optional<TransactionSettings> TransactionDialog::chosen() const
{
    if (m_defaults)
        return std::nullopt;
    TransactionSettings s;
    s.isolation = Isolation(m_isolation->currentData().toInt());
    s.readOnly = m_readOnly->isChecked();
    s.wait = m_wait->isChecked();
    // A timeout entered and then left under NO WAIT is not kept: it reads back as 0.
    s.lockTimeout = s.wait ? m_timeout->value() : 0;
    return s;
}
