/*
 * Adds copy and sort actions to a DatasetGrid and keeps them in step with its model. The actions
 * are children of the grid and appear in its context menu; the sort actions call sortByColumn. The
 * copy actions pass one of the CellCopy functions to copy(), which collects the selection through
 * selectedRows and selectedColumns and puts the text on the clipboard. An event filter routes the
 * copy key to the copy action, and updateActions enables or disables all six actions together
 * whenever the model is reset or gains rows.
 */
#include "export/ui/GridActions.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include "database/Dataset.h"
#include "database/Error.h"
#include "export/CellCopy.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetModel.h"
#include "ui/WaitCursor.h"
#include "ui/Zpravy.h"

GridActions::GridActions(DatasetGrid *grid, Prompts &prompts)
    : QObject(grid), m_grid(grid), m_prompts(prompts), m_copy(new QAction(QStringLiteral("Kopírovat"), grid)),
      m_copyCsv(new QAction(QStringLiteral("Kopírovat jako CSV"), grid)),
      m_copyInsert(new QAction(QStringLiteral("Kopírovat jako INSERT"), grid)),
      m_sortAscending(new QAction(QStringLiteral("Seřadit vzestupně"), grid)),
      m_sortDescending(new QAction(QStringLiteral("Seřadit sestupně"), grid)),
      m_fetchOrder(new QAction(QStringLiteral("Pořadí načtení"), grid))
{
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSortingEnabled(true);

    m_copy->setObjectName(QStringLiteral("Akce_Kopirovat"));
    m_copy->setToolTip(QStringLiteral("Zkopírovat vybrané buňky jako text oddělený tabulátory"));
    m_copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut fires only while the grid has focus, so the shortcut does not take Ctrl+C
    // from other widgets of the window.
    m_copy->setShortcutContext(Qt::WidgetShortcut);
    m_copy->setShortcutVisibleInContextMenu(true);
    m_copyCsv->setObjectName(QStringLiteral("Akce_KopirovatCSV"));
    m_copyCsv->setToolTip(QStringLiteral("Zkopírovat vybrané buňky tak, jak je zapisuje export do CSV"));
    m_copyInsert->setObjectName(QStringLiteral("Akce_KopirovatINSERT"));
    m_copyInsert->setToolTip(QStringLiteral("Zkopírovat vybrané buňky jako příkazy INSERT"));
    m_sortAscending->setObjectName(QStringLiteral("Akce_SeraditVzestupne"));
    m_sortAscending->setToolTip(QStringLiteral("Seřadit načtené záznamy podle aktuálního sloupce vzestupně"));
    m_sortDescending->setObjectName(QStringLiteral("Akce_SeraditSestupne"));
    m_sortDescending->setToolTip(QStringLiteral("Seřadit načtené záznamy podle aktuálního sloupce sestupně"));
    m_fetchOrder->setObjectName(QStringLiteral("Akce_PoradiNacteni"));
    m_fetchOrder->setToolTip(QStringLiteral("Zobrazit záznamy v pořadí, v jakém byly načteny"));
    // An action set as a separator shows as a line in the ActionsContextMenu, here between the
    // copy group and the sort group.
    auto *separator = new QAction(grid);
    separator->setSeparator(true);
    for (QAction *a :
         {m_copy, m_copyCsv, m_copyInsert, separator, m_sortAscending, m_sortDescending, m_fetchOrder})
        grid->addAction(a);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The view's own Ctrl+C copies one cell; a key that reaches it anyway copies the selection.
    grid->installEventFilter(this);
    connect(m_sortAscending, &QAction::triggered, this, [this] { sortCurrentColumn(Qt::AscendingOrder); });
    connect(m_sortDescending, &QAction::triggered, this, [this] { sortCurrentColumn(Qt::DescendingOrder); });
    connect(m_fetchOrder, &QAction::triggered, this,
            [this] { m_grid->sortByColumn(-1, Qt::AscendingOrder); });

    connect(m_copy, &QAction::triggered, this, [this] { copy(tabSeparatedCells); });
    connect(m_copyCsv, &QAction::triggered, this, [this] { copy(csvCells); });
    connect(m_copyInsert, &QAction::triggered, this, [this] { copy(insertCells); });

    DatasetModel *model = grid->datasetModel();
    // Enablement depends on the row count, so it is rechecked when a new result arrives and when
    // rows are inserted into the model.
    connect(model, &QAbstractItemModel::modelReset, this, &GridActions::updateActions);
    connect(model, &QAbstractItemModel::rowsInserted, this, &GridActions::updateActions);
    // Sets the starting state, since the model may already hold rows when the actions are
    // attached.
    updateActions();
}

bool GridActions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // The key is consumed even with the action disabled, so the view never runs its own
        // single-cell copy.
        if (m_copy->isEnabled())
            m_copy->trigger();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void GridActions::updateActions()
{
    const DatasetModel *model = m_grid->datasetModel();
    const bool cells = model->rowCount() > 0 && model->columnCount() > 0;
    for (QAction *a : {m_copy, m_copyCsv, m_copyInsert, m_sortAscending, m_sortDescending, m_fetchOrder})
        a->setEnabled(cells);
}

void GridActions::sortCurrentColumn(Qt::SortOrder order)
{
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid())
        m_grid->sortByColumn(current.column(), order);
}

std::vector<int> GridActions::selectedRows() const
{
    const DatasetModel *model = m_grid->datasetModel();
    const int rows = model->rowCount();
    // Flags each grid row so overlapping ranges count once and rows come out in grid order: ranges
    // over rows 3-5 and 4-6 yield rows 3, 4, 5 and 6, once each.
    std::vector<char> marked(size_t(rows), 0);
    const QItemSelection selection = m_grid->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        // Clamped to 0 and to the row count, so marked is never indexed outside its size.
        for (int r = qMax(0, range.top()); r <= range.bottom() && r < rows; ++r)
            marked[size_t(r)] = 1;
    }
    const QModelIndex current = m_grid->currentIndex();
    if (selection.isEmpty() && current.isValid() && current.row() < rows)
        marked[size_t(current.row())] = 1;
    std::vector<int> result;
    for (int r = 0; r < rows; ++r) {
        if (marked[size_t(r)])
            result.push_back(model->datasetRow(r));
    }
    return result;
}

QVector<int> GridActions::selectedColumns() const
{
    const int columns = m_grid->datasetModel()->columnCount();
    QVector<bool> marked(columns, false);
    const QItemSelection selection = m_grid->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        for (int c = qMax(0, range.left()); c <= range.right() && c < columns; ++c)
            marked[c] = true;
    }
    const QModelIndex current = m_grid->currentIndex();
    if (selection.isEmpty() && current.isValid() && current.column() < columns)
        marked[current.column()] = true;
    QVector<int> result;
    for (int c = 0; c < columns; ++c) {
        if (marked[c])
            result << c;
    }
    return result;
}

void GridActions::copy(CellText cells)
{
    const Dataset *dataset = m_grid->dataset();
    // No dataset, an inactive one or an empty selection leaves the clipboard untouched and shows
    // no message.
    if (!dataset || !dataset->isActive())
        return;
    const std::vector<int> rows = selectedRows();
    const QVector<int> columns = selectedColumns();
    if (rows.empty() || columns.isEmpty())
        return;
    try {
        // The wait cursor lives only inside the try, so it is restored before a warning appears;
        // the clipboard changes only if the text was built without an exception.
        WaitCursor wait;
        QGuiApplication::clipboard()->setText(cells(*dataset, rows, columns));
    } catch (...) {
        ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Chyba"),
                         QStringLiteral("Buňky nelze zkopírovat: ") + currentErrorMessage(), QString(),
                         m_grid);
    }
}
