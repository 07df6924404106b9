#pragma once

#include "metadata/DatabaseMetadata.h"

#include <QDockWidget>
#include <QString>
#include <memory>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

// The dock "Objekty": the database's objects in groups by kind (ObjectTree), a table's and a
// view's columns with their true types under it. Activating (double-click, Enter) a table or view
// asks for its SELECT, anything else below a group for its name; the context menu shows an
// object's DDL and reads the metadata again.
class ObjectBrowser : public QDockWidget
{
    Q_OBJECT

public:
    explicit ObjectBrowser(QWidget *parent = nullptr);

    // Shows the objects, keeping the groups and objects that were open and the current one.
    void setMetadata(std::shared_ptr<const DatabaseMetadata> metadata);
    // A line in place of the objects ("Načítají se objekty…", an error).
    void showMessage(const QString &text);
    void clear();
    const DatabaseMetadata *metadata() const { return m_metadata.get(); }
    QTreeWidget *tree() const { return m_tree; }

    // "SELECT A, B\r\nFROM T" of a table or view, names quoted where SQL needs it; empty when the
    // metadata has no such relation.
    static QString selectStatement(const DatabaseMetadata &metadata, const QString &relation);

signals:
    // Text for the active SQL editor, at its caret.
    void insertRequested(const QString &text);
    // The text viewer with an object's DDL.
    void showTextRequested(const QString &title, const QString &text);
    void refreshRequested();
    // The dock's own close button hid it.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void activate(QTreeWidgetItem *item);
    void showDdl(QTreeWidgetItem *item);
    void updateActions();
    QTreeWidgetItem *objectItem(QTreeWidgetItem *item) const;

    QTreeWidget *m_tree;
    QAction *m_showDdl;
    QAction *m_refresh;
    std::shared_ptr<const DatabaseMetadata> m_metadata;
};
