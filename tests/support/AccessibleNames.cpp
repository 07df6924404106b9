/*
 * Walks a widget tree through Qt's accessibility layer and collects the shown controls whose
 * accessible name is empty, so a test can fail with a list it can read.
 */
#include "support/AccessibleNames.h"

#include <QAccessible>
#include <QWidget>

namespace TestSupport {

QStringList controlsWithoutName(QWidget *root)
{
    static const QAccessible::Role kControls[] = {
        QAccessible::PushButton,     QAccessible::CheckBox,     QAccessible::RadioButton,
        QAccessible::ComboBox,       QAccessible::EditableText, QAccessible::SpinBox,
        QAccessible::List,           QAccessible::Tree,         QAccessible::Table,
        QAccessible::PageTabList,    QAccessible::StaticText,   QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::ProgressBar,  QAccessible::Slider,
    };
    QStringList unnamed;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren leaves out root itself; root is checked even when it is not shown.
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(root) && w != root)
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        // A widget without an accessible implementation gives no interface and is skipped.
        if (!iface)
            continue;
        const QAccessible::Role role = iface->role();
        if (std::find(std::begin(kControls), std::end(kControls), role) == std::end(kControls))
            continue;
        // Trimmed, so a name of only spaces counts as missing, and a role outside kControls is
        // never reported.
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(w->objectName(),
                                                     QString::fromLatin1(w->metaObject()->className()));
    }
    return unnamed;
}

} // namespace TestSupport
