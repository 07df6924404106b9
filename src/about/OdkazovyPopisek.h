#pragma once

#include <QLabel>

// A label that acts as a link: underlined except while the mouse is over it, and clickable.
class OdkazovyPopisek : public QLabel
{
    Q_OBJECT

public:
    explicit OdkazovyPopisek(QWidget *parent = nullptr);

signals:
    void klepnuto();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void nastavitPodtrzeni(bool podtrzeno);
};
