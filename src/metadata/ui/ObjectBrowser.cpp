/*
 * Shows a DatabaseMetadata as a two-column tree of groups, objects and columns, and turns the
 * user's actions on it into signals for its owner. Each item keeps its kind, name and level in
 * data roles of column 0. itemKey builds a path from them, so setMetadata can restore the expanded
 * items and the current item after it rebuilds the tree. m_metadata is null while a message or
 * nothing is shown; objectItem, activate and showDdl then do nothing. updateActions runs after
 * each change of content or current item.
 */
#include "metadata/ui/ObjectBrowser.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "metadata/DdlScript.h"
#include "metadata/MetadataText.h"
#include "metadata/ObjectTree.h"

namespace {

// Starting at Qt::UserRole keeps these roles apart from the display and tooltip data Qt stores on
// items.
enum Role { KindRole = Qt::UserRole, NameRole, LevelRole };
// A message line uses level -1, which matches none of these.
enum Level { GroupLevel, ObjectLevel, ColumnLevel };

// The kind number, then the names from the item up to its group, innermost first. Example: column
// ID of table T in a group of kind K gives "K/ID/T", and the group itself gives "K".
QString itemKey(const QTreeWidgetItem *item)
{
    QString key = QString::number(item->data(0, KindRole).toInt());
    for (const QTreeWidgetItem *i = item; i && i->data(0, LevelRole).toInt() != GroupLevel; i = i->parent())
        key += QLatin1Char('/') + i->data(0, NameRole).toString();
    return key;
}

} // namespace

ObjectBrowser::ObjectBrowser(QWidget *parent)
    : QDockWidget(QStringLiteral("Objekty"), parent), m_tree(new QTreeWidget(this)),
      m_showDdl(new QAction(QStringLiteral("Zobrazit DDL"), this)),
      m_refresh(new QAction(QStringLiteral("Obnovit"), this))
{
    setObjectName(QStringLiteral("DockObjekty"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    m_tree->setObjectName(QStringLiteral("TreeObjekty"));
    // A column's type has a column of its own: long types are not cut off, the tree scrolls.
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("Objekt"), QStringLiteral("Typ")});
    m_tree->header()->hide();
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->setTextElideMode(Qt::ElideNone);
    m_tree->setUniformRowHeights(true);
    // Double-click inserts into the editor; groups open with their arrow, Enter or a double-click.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setAccessibleName(QStringLiteral("Objekty databáze"));
    m_tree->setAccessibleDescription(
        QStringLiteral("Tabulky, pohledy, procedury, triggery, domény, generátory a výjimky databáze. "
                       "Enter nebo dvojklik vloží do editoru SELECT tabulky či pohledu, jinak název; "
                       "místní nabídka zobrazí DDL objektu."));
    setWidget(m_tree);

    m_showDdl->setObjectName(QStringLiteral("Akce_ZobrazitDDL"));
    m_showDdl->setToolTip(QStringLiteral("Zobrazit DDL vybraného objektu"));
    m_refresh->setObjectName(QStringLiteral("Akce_ObnovitObjekty"));
    m_refresh->setToolTip(QStringLiteral("Znovu načíst objekty databáze"));
    m_tree->addAction(m_showDdl);
    m_tree->addAction(m_refresh);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { activate(item); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { updateActions(); });
    connect(m_showDdl, &QAction::triggered, this, [this] { showDdl(m_tree->currentItem()); });
    connect(m_refresh, &QAction::triggered, this, &ObjectBrowser::refreshRequested);
    updateActions();
}

void ObjectBrowser::setMetadata(std::shared_ptr<const DatabaseMetadata> metadata)
{
    // What was open stays open across a refresh, and the current object stays current.
    QSet<QString> expanded;
    // Keys are collected before clear() deletes the items they come from.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->isExpanded())
            expanded.insert(itemKey(*it));
    }
    const QString current = m_tree->currentItem() ? itemKey(m_tree->currentItem()) : QString();

    m_metadata = std::move(metadata);
    m_tree->clear();
    // Null metadata leaves the tree empty.
    if (m_metadata) {
        // Top-level items are made without a parent and added to the tree later; children attach
        // to their parent directly.
        const auto newItem = [](QTreeWidgetItem *parent, const QString &text, int kind, const QString &name,
                                Level level) {
            auto *item = parent ? new QTreeWidgetItem(parent, QStringList(text))
                                : new QTreeWidgetItem(QStringList(text));
            item->setData(0, KindRole, kind);
            item->setData(0, NameRole, name);
            item->setData(0, LevelRole, int(level));
            return item;
        };
        QList<QTreeWidgetItem *> groups;
        for (const ObjectTreeGroup &g : objectTree(*m_metadata)) {
            const int kind = int(g.kind);
            QTreeWidgetItem *group =
                newItem(nullptr, QStringLiteral("%1 (%2)").arg(g.title).arg(g.items.size()), kind, QString(),
                        GroupLevel);
            for (const ObjectTreeItem &object : g.items) {
                QTreeWidgetItem *item = newItem(group, object.name, kind, object.name, ObjectLevel);
                for (const ObjectTreeColumn &c : object.columns) {
                    // A column carries its object's kind, so itemKey and activate treat it as part
                    // of that table or view.
                    QTreeWidgetItem *column = newItem(item, c.name, kind, c.name, ColumnLevel);
                    column->setText(1, c.typeLabel());
                    column->setToolTip(0, c.label());
                    column->setToolTip(1, c.label());
                }
            }
            groups << group;
        }
        // Items open only once they are in the tree.
        m_tree->addTopLevelItems(groups);
        // An item whose key was expanded before is expanded again, and the old current item
        // becomes current if its key still exists; dropped or renamed objects lose their state.
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
            const QString key = itemKey(*it);
            if (expanded.contains(key))
                (*it)->setExpanded(true);
            if (key == current)
                m_tree->setCurrentItem(*it);
        }
    }
    updateActions();
}

void ObjectBrowser::showMessage(const QString &text)
{
    m_metadata.reset();
    m_tree->clear();
    // Only enabled, not selectable, and level -1 keeps it out of objectItem and activate.
    auto *item = new QTreeWidgetItem(m_tree, QStringList(text));
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(0, LevelRole, -1);
    updateActions();
}

void ObjectBrowser::clear()
{
    m_metadata.reset();
    m_tree->clear();
    updateActions();
}

QTreeWidgetItem *ObjectBrowser::objectItem(QTreeWidgetItem *item) const
{
    // A column maps to its table or view, an object to itself; groups, messages and a tree without
    // metadata give null.
    if (!item || !m_metadata)
        return nullptr;
    switch (item->data(0, LevelRole).toInt()) {
    case ObjectLevel:
        return item;
    case ColumnLevel:
        return item->parent();
    default:
        return nullptr;
    }
}

void ObjectBrowser::updateActions()
{
    m_showDdl->setEnabled(objectItem(m_tree->currentItem()) != nullptr);
}

void ObjectBrowser::activate(QTreeWidgetItem *item)
{
    if (!item || !m_metadata)
        return;
    const int level = item->data(0, LevelRole).toInt();
    if (level == GroupLevel) {
        // Groups toggle here because the tree's own expansion on double-click is off.
        item->setExpanded(!item->isExpanded());
        return;
    }
    const auto kind = MetadataObjectKind(item->data(0, KindRole).toInt());
    const QString name = item->data(0, NameRole).toString();
    // A table or view gives a SELECT of all its columns; any other object, and any column, gives
    // its name through sqlName.
    if (level == ObjectLevel && (kind == MetadataObjectKind::Table || kind == MetadataObjectKind::View))
        emit insertRequested(selectStatement(*m_metadata, name));
    else if (level == ObjectLevel || level == ColumnLevel)
        emit insertRequested(sqlName(name));
}

void ObjectBrowser::showDdl(QTreeWidgetItem *item)
{
    // From a column, the DDL shown is that of its table or view.
    QTreeWidgetItem *object = objectItem(item);
    if (!object)
        return;
    const auto kind = MetadataObjectKind(object->data(0, KindRole).toInt());
    const QString name = object->data(0, NameRole).toString();
    emit showTextRequested(QStringLiteral("DDL – %1").arg(name), objectDdl(*m_metadata, kind, name));
}

QString ObjectBrowser::selectStatement(const DatabaseMetadata &metadata, const QString &relation)
{
    const RelationDef *r = metadata.relation(relation);
    // Empty for an unknown relation or one without columns.
    if (!r || r->columns.isEmpty())
        return QString();
    QStringList columns;
    // Columns in metadata order, joined by ", ", with a CRLF before FROM.
    for (const ColumnDef &c : r->columns)
        columns << sqlName(c.name);
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral("\r\nFROM ") +
           sqlName(r->name);
}

void ObjectBrowser::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    // Emitted only when the base class accepted the close.
    if (event->isAccepted())
        emit closedByUser();
}
