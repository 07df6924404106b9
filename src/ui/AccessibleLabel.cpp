/*
 * Gives marked QLabels an accessible interface that reports the label's text as its value and
 * through the text interface. install registers labelFactory once per process and marks the label
 * with a property. It also replaces any interface made earlier. The factory builds this class only
 * for marked labels.
 */
#include "ui/AccessibleLabel.h"

#include <QLabel>

namespace {

const char kMarker[] = "accessibleLabelText";

QAccessibleInterface *labelFactory(const QString &, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    // Unmarked labels and other objects get nullptr, which leaves them to Qt's other factories.
    if (label && label->property(kMarker).toBool())
        return new AccessibleLabel(label);
    return nullptr;
}

} // namespace

AccessibleLabel::AccessibleLabel(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

void AccessibleLabel::install(QLabel *label)
{
    // A function-local static, so the factory is installed on the first call only.
    static const bool installed = [] {
        QAccessible::installFactory(labelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(kMarker, true);
    // An interface made before (screen readers ask as soon as a widget exists) gives way to this one.
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(label);
    if (current && !dynamic_cast<AccessibleLabel *>(current)) {
        // Deleting by id drops the cached interface. The query then asks the factories again, and
        // the marker now makes labelFactory answer.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
        QAccessible::queryAccessibleInterface(label);
    }
}

void *AccessibleLabel::interface_cast(QAccessible::InterfaceType type)
{
    // Handing out the text interface lets readers fetch the shown text and its length.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleLabel::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return shownText();
    return QAccessibleWidget::text(t);
}

QString AccessibleLabel::shownText() const
{
    return static_cast<const QLabel *>(widget())->text();
}

// There is never a selection: an empty range at 0.
void AccessibleLabel::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString AccessibleLabel::text(int startOffset, int endOffset) const
{
    return shownText().mid(startOffset, endOffset - startOffset);
}

int AccessibleLabel::characterCount() const
{
    return int(shownText().size());
}

QString AccessibleLabel::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    // No attributes; the range is empty at offset.
    return QString();
}
