#pragma once

#include <QObject>
#include <QPersistentModelIndex>

class DatasetGrid;
class GridEditor;
class Prompts;
class Query;
class QAction;
class QWidget;
class StatementSession;

// Editing the result in the window's grid: the editor's hooks on the grid's model, the actions of
// the grid's context menu with their keys, the questions and messages, and the value viewer.
class GridEditing : public QObject
{
    Q_OBJECT

public:
    GridEditing(DatasetGrid *grid, StatementSession &session, Query &result, Prompts &prompts,
                QWidget *window);
    ~GridEditing() override;

    GridEditor &editor() { return *m_editor; }
    // Before the result goes away or the transaction ends: a record with unwritten changes is
    // written or taken back as the user chooses; false when the user cancels (or the write failed).
    bool settlePending();

    QAction *insertAction() const { return m_insert; }
    QAction *deleteAction() const { return m_delete; }
    QAction *setNullAction() const { return m_setNull; }
    QAction *saveAction() const { return m_save; }
    QAction *revertAction() const { return m_revert; }
    QAction *viewAction() const { return m_view; }

private:
    void updateActions();
    void insertRecord();
    void deleteRecords();
    void setNull();
    void viewValue();
    void showRefused(const QString &message);
    void writeFailed(const QString &message, int row);

    DatasetGrid *m_grid;
    StatementSession &m_session;
    Query &m_result;
    Prompts &m_prompts;
    QWidget *m_window;
    GridEditor *m_editor;
    QAction *m_view;
    QAction *m_insert;
    QAction *m_delete;
    QAction *m_setNull;
    QAction *m_save;
    QAction *m_revert;
    // The cell whose typed value was refused, opened again with that text.
    QPersistentModelIndex m_refusedCell;
    QString m_refusedText;
};
