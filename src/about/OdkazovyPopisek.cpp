/*
 * Makes a QLabel act as a link. It shows a hand cursor and is underlined except while hovered. A
 * left-button release inside its rectangle emits klepnuto; a release that ends outside the label
 * emits nothing.
 */
#include "about/OdkazovyPopisek.h"

#include <QMouseEvent>

OdkazovyPopisek::OdkazovyPopisek(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    nastavitPodtrzeni(true);
}

void OdkazovyPopisek::enterEvent(QEnterEvent *event)
{
    nastavitPodtrzeni(false);
    QLabel::enterEvent(event);
}

void OdkazovyPopisek::leaveEvent(QEvent *event)
{
    nastavitPodtrzeni(true);
    QLabel::leaveEvent(event);
}

void OdkazovyPopisek::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit klepnuto();
}

void OdkazovyPopisek::nastavitPodtrzeni(bool podtrzeno)
{
    QFont pismo = font();
    pismo.setUnderline(podtrzeno);
    setFont(pismo);
}
