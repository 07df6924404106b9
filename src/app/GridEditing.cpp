/*
 * Wires a GridEditor into the window's DatasetGrid. The constructor hands the grid's model hooks
 * that ask the editor which columns are editable and route typed text to it, adds the context
 * actions with their keys, and connects editor, model, grid and session signals. The editor holds
 * at most one pending row with unwritten changes: leaving that row or the save action writes it,
 * and revert drops it. updateActions recomputes which actions are enabled whenever the session
 * starts or finishes, the model resets or the editor's state changes. The session's run guard asks
 * settlePending before a run, and the destructor clears that guard.
 */
#include "app/GridEditing.h"

#include <QAction>
#include <QLineEdit>
#include <QTimer>

#include "database/Error.h"
#include "database/Query.h"
#include "ui/BlobViewer.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetModel.h"
#include "ui/Prompts.h"
#include "workbench/GridEditor.h"
#include "workbench/StatementSession.h"

namespace {

// The action belongs to the grid and its shortcut works only while focus is in the grid or its
// children, so Insert or Ctrl+Delete pressed elsewhere in the window leaves the result alone.
QAction *gridAction(DatasetGrid *grid, const QString &text, const QString &name,
                    const QKeySequence &keys = {})
{
    auto *a = new QAction(text, grid);
    a->setObjectName(name);
    if (!keys.isEmpty()) {
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setShortcutVisibleInContextMenu(true);
    }
    return a;
}

} // namespace

GridEditing::GridEditing(DatasetGrid *grid, StatementSession &session, Query &result, Prompts &prompts,
                         QWidget *window)
    : QObject(grid), m_grid(grid), m_session(session), m_result(result), m_prompts(prompts), m_window(window),
      m_editor(new GridEditor(session, result, this)),
      m_view(gridAction(grid, QStringLiteral("Zobrazit hodnotu"), QStringLiteral("Akce_ZobrazitHodnotu"))),
      m_insert(gridAction(grid, QStringLiteral("Nový záznam"), QStringLiteral("Akce_NovyZaznam"),
                          QKeySequence(Qt::Key_Insert))),
      m_delete(gridAction(grid, QStringLiteral("Smazat záznamy"), QStringLiteral("Akce_SmazatZaznamy"),
                          QKeySequence(Qt::CTRL | Qt::Key_Delete))),
      m_setNull(gridAction(grid, QStringLiteral("Nastavit NULL"), QStringLiteral("Akce_NastavitNull"),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0))),
      m_save(gridAction(grid, QStringLiteral("Uložit změny"), QStringLiteral("Akce_UlozitZmeny"))),
      m_revert(gridAction(grid, QStringLiteral("Vrátit změny záznamu"), QStringLiteral("Akce_VratitZmeny")))
{
    // The separator parts these actions from whatever actions the grid already has.
    auto *separator = new QAction(grid);
    separator->setSeparator(true);
    grid->addAction(separator);
    for (QAction *a : {m_view, m_insert, m_delete, m_setNull, m_save, m_revert})
        grid->addAction(a);
    m_revert->setToolTip(QStringLiteral("Vrátit změny záznamu (Esc)"));

    DatasetModel *model = grid->datasetModel();
    DatasetModel::EditHooks hooks;
    // The hooks capture this, so the model asks the editor about each column and hands it each
    // typed text.
    hooks.columnEditable = [this](int column) { return m_editor->columnEditable(column); };
    // Blobs change in the value viewer, not in the cell.
    hooks.typedInCell = [this](int column) {
        return m_editor->columnEditable(column) && !isBlobType(m_result.field(column).type);
    };
    // An editable blob column gets a note pointing to the value viewer instead of the editor's own
    // note.
    hooks.columnNote = [this](int column) {
        if (m_editor->columnEditable(column) && isBlobType(m_result.field(column).type))
            return QStringLiteral("Hodnotu lze upravit v okně hodnoty (dvojklik).");
        return m_editor->columnNote(column);
    };
    hooks.setText = [this](int row, int column, const QString &text) {
        m_editor->setCellText(row, column, text);
    };
    model->setEditHooks(hooks);
    connect(model, &DatasetModel::editFailed, this, &GridEditing::showRefused);
    // The model marks the row the editor holds unwritten, so the user can see which record still
    // has changes.
    connect(m_editor, &GridEditor::pendingRowChanged, model, &DatasetModel::setMarkedRow);
    connect(m_editor, &GridEditor::stateChanged, this, &GridEditing::updateActions);
    connect(m_editor, &GridEditor::stateChanged, model, &DatasetModel::refreshHeader);
    connect(m_editor, &GridEditor::writeFailed, this, &GridEditing::writeFailed);
    // Leaving the pending row writes it; leaving any other row does nothing.
    connect(grid, &DatasetGrid::recordLeft, this, [this](int row) {
        if (row == m_editor->pendingRow())
            m_editor->save();
    });
    connect(grid, &DatasetGrid::revertRequested, this, [this] { m_editor->revert(); });
    connect(grid, &DatasetGrid::saveRequested, this, [this] { m_editor->save(); });
    // A double-click opens the value viewer only on a cell that cannot be edited in place, such as
    // a blob column, which typedInCell keeps out of the cell; an editable cell is edited instead.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!(index.flags() & Qt::ItemIsEditable))
            viewValue();
    });
    connect(m_view, &QAction::triggered, this, &GridEditing::viewValue);
    connect(m_insert, &QAction::triggered, this, &GridEditing::insertRecord);
    connect(m_delete, &QAction::triggered, this, &GridEditing::deleteRecords);
    connect(m_setNull, &QAction::triggered, this, &GridEditing::setNull);
    connect(m_save, &QAction::triggered, this, [this] { m_editor->save(); });
    connect(m_revert, &QAction::triggered, this, [this] { m_editor->revert(); });
    connect(&m_session, &StatementSession::started, this, &GridEditing::updateActions);
    connect(&m_session, &StatementSession::finished, this, &GridEditing::updateActions);
    connect(model, &QAbstractItemModel::modelReset, this, &GridEditing::updateActions);
    // The session asks this guard before it runs something, and the guard's answer is
    // settlePending's.
    m_session.setRunGuard([this] { return settlePending(); });
    updateActions();
}

GridEditing::~GridEditing()
{
    // The guard captures this; clearing it keeps the session from calling back into a destroyed
    // object.
    m_session.setRunGuard({});
}

void GridEditing::updateActions()
{
    // Idle needs both no running statement and no editor write in flight. Example: idle with a
    // pending row enables save and revert but not insert, because only one record can be pending
    // at a time.
    const bool idle = !m_session.isRunning() && !m_editor->isWriting();
    const bool rows = m_result.isActive() && m_result.recordCount() > 0;
    const bool pending = m_editor->pendingRow() >= 0;
    m_view->setEnabled(rows);
    m_insert->setEnabled(idle && m_editor->canInsert() && !pending);
    m_delete->setEnabled(idle && m_editor->canDelete() && rows);
    m_setNull->setEnabled(idle && m_editor->isEditable() && rows);
    m_save->setEnabled(idle && pending);
    m_revert->setEnabled(idle && pending);
}

bool GridEditing::settlePending()
{
    // A write already in flight is waited for first, because it may clear the pending row before
    // any question is asked.
    if (m_editor->isWriting())
        m_session.waitForFinished();
    if (m_editor->pendingRow() < 0)
        return true;
    Prompts::Message question;
    question.caption = QStringLiteral("Neuložený záznam");
    question.heading = QStringLiteral("Záznam v mřížce má neuložené změny.");
    question.text = QStringLiteral("Uložit změny záznamu do databáze?");
    question.icon = Prompts::Icon::Question;
    question.saveDiscardCancel = true;
    // No discards the row, Yes saves it, and any other answer (cancel, closing the box) keeps the
    // row and returns false.
    const int answer = m_prompts.message(m_window, question);
    if (answer == Prompts::No) {
        m_editor->revert();
        return true;
    }
    if (answer != Prompts::Yes)
        return false;
    // save may start a write that has not finished yet; waiting lets the pending row show whether
    // it went through, and a failed write leaves it pending, so false.
    if (m_editor->save() == StatementSession::Start::Started)
        m_session.waitForFinished();
    return m_editor->pendingRow() < 0;
}

void GridEditing::insertRecord()
{
    const int row = m_editor->insertRow();
    if (row < 0)
        return;
    // insertRow returns a dataset row; the model maps it to its view row, because sorting by a
    // header can put the new record elsewhere.
    const QModelIndex cell = m_grid->datasetModel()->index(m_grid->datasetModel()->viewRow(row), 0);
    m_grid->setCurrentIndex(cell);
    m_grid->scrollTo(cell);
}

void GridEditing::deleteRecords()
{
    const QVector<int> rows = m_grid->selectedRows();
    if (rows.isEmpty())
        return;
    Prompts::Message question;
    question.caption = QStringLiteral("Smazat záznamy");
    // The question names the edit target's table, and the count appears only for more than one
    // row, e.g. three selected rows give "Smazat vybrané záznamy (3) z tabulky …?".
    question.text =
        rows.size() == 1
            ? QStringLiteral("Smazat vybraný záznam z tabulky %1?").arg(m_session.editTarget().relation)
            : QStringLiteral("Smazat vybrané záznamy (%1) z tabulky %2?")
                  .arg(rows.size())
                  .arg(m_session.editTarget().relation);
    question.icon = Prompts::Icon::Question;
    question.yesNo = true;
    if (m_prompts.message(m_window, question) != Prompts::Yes)
        return;
    // The editor's errors go to the same refusal box that a rejected typed value uses.
    try {
        m_editor->deleteRows(rows);
    } catch (const Error &e) {
        showRefused(e.message());
    }
}

void GridEditing::setNull()
{
    const QModelIndex cell = m_grid->currentIndex();
    if (!cell.isValid())
        return;
    try {
        // cell.row() is a view row; it is mapped back to the dataset row that the editor works
        // with.
        m_editor->setCellValue(m_grid->datasetModel()->datasetRow(cell.row()), cell.column(), Value::null());
    } catch (const Error &e) {
        showRefused(e.message());
    }
}

void GridEditing::viewValue()
{
    const QModelIndex cell = m_grid->currentIndex();
    if (!cell.isValid() || !m_result.isActive())
        return;
    const int row = m_grid->datasetModel()->datasetRow(cell.row());
    const int column = cell.column();
    // The viewer allows a change only when the column is editable, nothing is writing or running,
    // and no other row is pending; e.g. with row 5 pending, viewing row 7 is read-only.
    const bool editable = m_editor->columnEditable(column) && !m_editor->isWriting() &&
                          !m_session.isRunning() &&
                          (m_editor->pendingRow() < 0 || m_editor->pendingRow() == row);
    // run gives a value only when the user changed it; nullopt means there is nothing to write.
    const std::optional<Value> changed =
        BlobViewer::run(m_prompts, m_window, BlobViewer::contentOf(m_result, row, column, editable));
    if (!changed)
        return;
    try {
        m_editor->setCellValue(row, column, *changed);
    } catch (const Error &e) {
        showRefused(e.message());
    }
}

void GridEditing::showRefused(const QString &message)
{
    // The cell being typed into stays open with what was typed.
    const QModelIndex cell = m_grid->currentIndex();
    // The open line editor's text is read before the message box appears, because showing the box
    // may close that editor.
    QString typed;
    if (auto *line = m_grid->viewport()->findChild<QLineEdit *>())
        typed = line->text();
    Prompts::Message refused;
    refused.caption = QStringLiteral("Hodnotu nelze použít");
    refused.text = message;
    refused.icon = Prompts::Icon::Warning;
    m_prompts.message(m_window, refused);
    // The cell is opened again only when it is editable and had text typed into it; otherwise the
    // box is all.
    if (!cell.isValid() || typed.isEmpty() || !(cell.flags() & Qt::ItemIsEditable))
        return;
    m_refusedCell = cell;
    m_refusedText = typed;
    // Deferred to the event loop so the grid has closed the refused editor before a new one opens;
    // if the row is removed or the model reset meanwhile, the persistent index is invalid and
    // nothing reopens.
    QTimer::singleShot(0, this, [this] {
        if (!m_refusedCell.isValid())
            return;
        m_grid->setCurrentIndex(m_refusedCell);
        m_grid->edit(m_refusedCell);
        if (auto *line = m_grid->viewport()->findChild<QLineEdit *>())
            line->setText(m_refusedText);
        // Cleared so the same cell is not opened again by a later timer.
        m_refusedCell = QPersistentModelIndex();
    });
}

void GridEditing::writeFailed(const QString &message, int row)
{
    Prompts::Message failed;
    failed.caption = QStringLiteral("Změnu nelze uložit");
    failed.heading = QStringLiteral("Databáze změnu nepřijala; nic se nezapsalo.");
    failed.text = message;
    failed.icon = Prompts::Icon::Warning;
    m_prompts.message(m_window, failed);
    // Back to the record, which keeps the user's changes until they are written or taken back.
    if (row >= 0 && row < m_result.recordCount()) {
        const QModelIndex cell = m_grid->datasetModel()->index(m_grid->datasetModel()->viewRow(row),
                                                               qMax(0, m_grid->currentIndex().column()));
        m_grid->setCurrentIndex(cell);
        m_grid->scrollTo(cell);
    }
}
