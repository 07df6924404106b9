/*
 * Builds a modal form with one row per parameter: its ":name" label, its type or a placeholder
 * when the type is unknown, a line edit and a NULL check box, in a grid inside a scroll area above
 * the run and cancel buttons. Rows are filled from the values remembered in the session. values()
 * reads them back in the same order as the fields. m_values and m_nulls stay index-parallel to
 * m_fields, which values() relies on.
 */
#include "workbench/ui/ParameterDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

ParameterDialog::ParameterDialog(const QList<StatementSession::ParameterField> &fields, QWidget *parent)
    : QDialog(parent), m_fields(fields)
{
    setObjectName(QStringLiteral("ParameterDialog"));
    setWindowTitle(QStringLiteral("Parametry příkazu"));

    auto *intro = new QLabel(QStringLiteral("Zadejte hodnoty parametrů. Každá hodnota se databázi předá jako "
                                            "parametr, do textu příkazu se nevkládá."),
                             this);
    intro->setWordWrap(true);

    auto *rows = new QWidget(this);
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Parametr"), rows), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Typ"), rows), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Hodnota"), rows), 0, 2);
    // Row 0 holds the headings, so field i goes to grid row i + 1.
    for (int i = 0; i < fields.size(); ++i) {
        const StatementSession::ParameterField &f = fields.at(i);
        const QString marker = QLatin1Char(':') + f.name;
        auto *name = new QLabel(marker, rows);
        auto *type = new QLabel(f.type.isEmpty() ? QStringLiteral("(typ neznámý)") : f.type, rows);
        // Object names are numbered from 1: the first field's widgets are Type1, Value1 and Null1.
        type->setObjectName(QStringLiteral("Type%1").arg(i + 1));
        auto *value = new QLineEdit(rows);
        value->setObjectName(QStringLiteral("Value%1").arg(i + 1));
        value->setAccessibleName(QStringLiteral("Hodnota parametru %1").arg(marker));
        value->setToolTip(
            QStringLiteral("Hodnota parametru %1 (%2); čísla s desetinnou tečkou nebo čárkou, data "
                           "jako 31.12.2024 nebo 2024-12-31")
                .arg(marker, type->text()));
        value->setMinimumWidth(260);
        name->setBuddy(value);
        auto *null = new QCheckBox(QStringLiteral("NULL"), rows);
        null->setObjectName(QStringLiteral("Null%1").arg(i + 1));
        null->setAccessibleName(QStringLiteral("NULL pro %1").arg(marker));
        // There are three cases: remembered as NULL ticks the box; a remembered value fills the
        // edit; a field never given starts empty and unticked.
        if (f.remembered && !f.value)
            null->setChecked(true);
        else if (f.value)
            value->setText(*f.value);
        // Set after the prefill, then kept in step by the toggled connection below.
        value->setEnabled(!null->isChecked());
        connect(null, &QCheckBox::toggled, value, [value](bool on) { value->setEnabled(!on); });
        grid->addWidget(name, i + 1, 0);
        grid->addWidget(type, i + 1, 1);
        grid->addWidget(value, i + 1, 2);
        grid->addWidget(null, i + 1, 3);
        m_values << value;
        m_nulls << null;
    }
    // Only the value column takes the extra width.
    grid->setColumnStretch(2, 1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Spustit"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Zrušit"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
    // Example: 3 fields give 140 + 102 = 242 px; 14 fields would give 616, which is capped at 600,
    // and the scroll area takes the rest.
    resize(560, qMin(600, 140 + 34 * int(fields.size())));
    if (!m_values.isEmpty()) {
        // The first value is selected, so typing replaces a remembered value at once.
        m_values.first()->setFocus();
        m_values.first()->selectAll();
    }
}

ParameterValues ParameterDialog::values() const
{
    ParameterValues values;
    for (int i = 0; i < m_fields.size(); ++i) {
        ParameterValue v;
        v.name = m_fields.at(i).name;
        // An unticked row passes its text even when empty, so an empty field is an empty string;
        // only the check box gives NULL, by leaving v.value as constructed.
        if (!m_nulls.at(i)->isChecked())
            v.value = m_values.at(i)->text();
        values.append(v);
    }
    return values;
}
