/*
 * Builds the statement history dialog: a filter line and a checkbox above a splitter holding a
 * three-column list and a read-only view of the full text. Each change of the filter text or the
 * checkbox runs fill(), which takes m_shown from StatementHistory::filtered and rebuilds the list
 * in that same order. Because of this, list row i always matches m_shown[i], which chosenSql()
 * relies on. Moving to a row shows its text and enables OK; activating a row or pressing OK
 * accepts.
 */
#include "app/StatementHistoryDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/MonospaceFont.h"

StatementHistoryDialog::StatementHistoryDialog(const QList<StatementHistory::Entry> &entries,
                                               const QString &database, QWidget *parent)
    : QDialog(parent), m_entries(entries), m_database(database)
{
    setObjectName(QStringLiteral("StatementHistoryDialog"));
    setWindowTitle(QStringLiteral("Historie příkazů"));
    resize(760, 520);

    auto *label = new QLabel(QStringLiteral("&Hledat:"), this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("Filter"));
    m_filter->setAccessibleName(QStringLiteral("Hledat"));
    m_filter->setPlaceholderText(QStringLiteral("slova z textu příkazu"));
    m_filter->setClearButtonEnabled(true);
    // Qt's clear button is a control of its own: it gets a name and a Czech hint.
    if (auto *clear = m_filter->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(QStringLiteral("Smazat hledaný text"));
        clear->setToolTip(clear->text());
    }
    // Every tool button inside the line edit gets the name, which covers the widget showing the
    // clear action.
    for (QToolButton *button : m_filter->findChildren<QToolButton *>())
        button->setAccessibleName(QStringLiteral("Smazat hledaný text"));
    label->setBuddy(m_filter);
    m_onlyHere = new QCheckBox(QStringLiteral("Jen připojená &databáze"), this);
    m_onlyHere->setObjectName(QStringLiteral("OnlyThisDatabase"));
    // With no connected database the box is unchecked and disabled, so fill() passes an empty
    // database name to the filter.
    m_onlyHere->setChecked(!database.isEmpty());
    m_onlyHere->setEnabled(!database.isEmpty());

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("Statements"));
    m_list->setAccessibleName(QStringLiteral("Příkazy"));
    m_list->setHeaderLabels({QStringLiteral("Čas"), QStringLiteral("Databáze"), QStringLiteral("Příkaz")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 140);
    m_list->setColumnWidth(1, 160);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("StatementText"));
    m_text->setAccessibleName(QStringLiteral("Text příkazu"));
    m_text->setReadOnly(true);
    m_text->setFont(MonospaceFont::courierNewPixels(13));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_list);
    split->addWidget(m_text);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Vložit do editoru"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Zrušit"));

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(label);
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(m_onlyHere);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(split, 1);
    layout->addWidget(m_buttons);

    connect(m_filter, &QLineEdit::textChanged, this, &StatementHistoryDialog::fill);
    connect(m_onlyHere, &QCheckBox::toggled, this, &StatementHistoryDialog::fill);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &StatementHistoryDialog::showChosen);
    // Double-click or Enter on a row accepts with that row current, so chosenSql() returns its
    // text.
    connect(m_list, &QTreeWidget::itemActivated, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fills the list and selects its first row before the dialog is shown; focus then goes to the
    // filter so typing narrows at once.
    fill();
    m_filter->setFocus();
}

void StatementHistoryDialog::fill()
{
    m_shown = StatementHistory::filtered(m_entries, m_filter->text(),
                                         m_onlyHere->isChecked() ? m_database : QString());
    // Clearing may emit currentItemChanged while m_shown already holds the new entries; showChosen
    // then finds no current item and shows nothing.
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    for (const StatementHistory::Entry &e : m_shown) {
        // One line of the statement in the list; the whole text below it.
        QString line = e.sql.simplified();
        // The list shows at most 300 characters plus an ellipsis; the text view below always shows
        // the whole statement.
        if (line.size() > 300)
            line = line.left(300) + QStringLiteral("…");
        // The database column shows only the file name; the full path is the tooltip.
        auto *item = new QTreeWidgetItem(
            {e.time.toString(QStringLiteral("d.M.yyyy H:mm:ss")), QFileInfo(e.database).fileName(), line});
        item->setToolTip(1, e.database);
        items << item;
    }
    m_list->addTopLevelItems(items);
    // The first row becomes current, so its text is visible and OK is enabled straight away.
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
    // Called directly because an empty list emits no currentItemChanged, and OK must then be
    // disabled.
    showChosen();
}

void StatementHistoryDialog::showChosen()
{
    m_text->setPlainText(chosenSql());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_list->currentItem() != nullptr);
}

QString StatementHistoryDialog::chosenSql() const
{
    // With no current item the index is -1, which yields an empty string.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    return row >= 0 && row < m_shown.size() ? m_shown.at(row).sql : QString();
}
