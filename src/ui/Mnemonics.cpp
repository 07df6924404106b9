#include "ui/Mnemonics.h"

#include <QAction>
#include <QEvent>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <functional>

namespace {

const char kHooked[] = "velurionMnemonics";

// The style of the menu bar: Alt alone moves the keyboard to the bar, whatever the platform's
// style says.
class MenuBarStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

bool isPlainAscii(QChar c)
{
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

// The places of a caption (without its mark) that may take the key, best first: letters that
// start a word before other letters, plain ASCII ones before letters a keyboard may lack.
QList<qsizetype> keyPlaces(const QString &shown)
{
    auto wordStart = [&](qsizetype i) { return i == 0 || !shown.at(i - 1).isLetterOrNumber(); };
    const std::function<bool(qsizetype)> passes[] = {
        [&](qsizetype i) { return wordStart(i) && isPlainAscii(shown.at(i)); },
        [&](qsizetype i) { return isPlainAscii(shown.at(i)); },
        [&](qsizetype i) { return wordStart(i) && shown.at(i).isLetterOrNumber(); },
        [&](qsizetype i) { return shown.at(i).isLetterOrNumber(); },
    };
    QList<qsizetype> places;
    QSet<QChar> seen;
    for (const auto &fits : passes) {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QChar key = shown.at(i).toLower();
            if (fits(i) && !seen.contains(key)) {
                seen.insert(key);
                places << i;
            }
        }
    }
    return places;
}

// The shown caption with the key mark before the character at place; a shown "&" doubled.
QString markedAt(const QString &shown, qsizetype place)
{
    QString out;
    out.reserve(shown.size() + 2);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i == place)
            out += QLatin1Char('&');
        out += shown.at(i);
        if (shown.at(i) == QLatin1Char('&'))
            out += QLatin1Char('&');
    }
    return out;
}

// Gives keys to the captions of the actions, visible ones only: an own free key stays, the first
// item keeps a key claimed twice. The others take their best free letter; where letters run short
// (many items, short captions) one is moved to another of its letters to make room.
void assignKeys(const QList<QAction *> &actions)
{
    QSet<QChar> fixed;
    QList<QAction *> without;
    for (QAction *a : actions) {
        if (a->isSeparator() || !a->isVisible() || a->text().isEmpty())
            continue;
        const QChar key = Mnemonics::keyOf(a->text());
        if (!key.isNull() && !fixed.contains(key))
            fixed.insert(key);
        else
            without << a;
    }
    struct Item
    {
        QString shown;
        QList<qsizetype> places; // free ones only
        qsizetype chosen = -1;
    };
    QList<Item> items;
    for (QAction *a : without) {
        Item item;
        item.shown = Mnemonics::plain(a->text());
        for (qsizetype place : keyPlaces(item.shown)) {
            if (!fixed.contains(item.shown.at(place).toLower()))
                item.places << place;
        }
        items << item;
    }
    QHash<QChar, qsizetype> owner; // key -> index into items
    auto keyAt = [&](qsizetype i, qsizetype place) { return items.at(i).shown.at(place).toLower(); };
    // A free key of the item's if it has one, else one taken from an item that can move on.
    std::function<bool(qsizetype, QSet<QChar> &)> place = [&](qsizetype i, QSet<QChar> &visited) {
        for (qsizetype p : items.at(i).places) {
            if (!owner.contains(keyAt(i, p))) {
                owner.insert(keyAt(i, p), i);
                items[i].chosen = p;
                return true;
            }
        }
        for (qsizetype p : items.at(i).places) {
            const QChar key = keyAt(i, p);
            if (visited.contains(key))
                continue;
            visited.insert(key);
            // The key stays the other's while it looks for another one.
            if (place(owner.value(key), visited)) {
                owner.insert(key, i);
                items[i].chosen = p;
                return true;
            }
        }
        return false;
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        QSet<QChar> visited;
        place(i, visited);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString text =
            items.at(i).chosen < 0 ? items.at(i).shown : markedAt(items.at(i).shown, items.at(i).chosen);
        if (text != without.at(i)->text())
            without.at(i)->setText(text);
    }
}

void assignMenu(QMenu *menu)
{
    assignKeys(menu->actions());
    for (const QAction *a : menu->actions()) {
        if (QMenu *sub = a->menu())
            Mnemonics::keepAssigned(sub);
    }
}

// Keeps the titles of the bar's menus keyed as menus come and are renamed.
class BarWatcher : public QObject
{
public:
    explicit BarWatcher(QMenuBar *bar) : QObject(bar), m_bar(bar) { bar->installEventFilter(this); }

    void assign()
    {
        if (m_busy)
            return;
        m_busy = true;
        assignKeys(m_bar->actions());
        for (const QAction *a : m_bar->actions()) {
            if (QMenu *menu = a->menu())
                Mnemonics::keepAssigned(menu);
        }
        m_busy = false;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar &&
            (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged))
            assign();
        return false;
    }

private:
    QMenuBar *m_bar;
    bool m_busy = false;
};

} // namespace

namespace Mnemonics {

QChar keyOf(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return QChar();
}

QString plain(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                out += QLatin1Char('&');
            ++i;
            if (i < text.size() && text.at(i) != QLatin1Char('&'))
                out += text.at(i);
            continue;
        }
        out += text.at(i);
    }
    return out;
}

QString withKey(const QString &text, const QSet<QChar> &taken)
{
    const QChar own = keyOf(text);
    if (!own.isNull() && !taken.contains(own))
        return text;
    const QString shown = plain(text);
    for (qsizetype place : keyPlaces(shown)) {
        if (!taken.contains(shown.at(place).toLower()))
            return markedAt(shown, place);
    }
    return text;
}

void keepAssigned(QMenu *menu)
{
    if (!menu->property(kHooked).toBool()) {
        menu->setProperty(kHooked, true);
        // Items come and change (the history, the parts of the window that add their commands), so
        // the keys are checked each time the menu opens, before it is laid out.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { assignMenu(menu); });
    }
}

void keepAssigned(QMenuBar *bar)
{
    // No meta-object of its own, so findChild would take any child for it.
    BarWatcher *watcher = nullptr;
    for (QObject *child : bar->children()) {
        if ((watcher = dynamic_cast<BarWatcher *>(child)))
            break;
    }
    if (!watcher)
        watcher = new BarWatcher(bar);
    watcher->assign();
}

void installMenuKeys(QMainWindow *window)
{
    QMenuBar *bar = window->menuBar();
    auto *style = new MenuBarStyle;
    style->setParent(bar);
    bar->setStyle(style);

    auto *f10 = new QAction(window);
    f10->setObjectName(QStringLiteral("Akce_NabidkaF10"));
    f10->setShortcut(QKeySequence(Qt::Key_F10));
    f10->setShortcutContext(Qt::WindowShortcut);
    window->addAction(f10);
    QObject::connect(f10, &QAction::triggered, bar, [bar] {
        for (QAction *a : bar->actions()) {
            if (a->menu() && a->isVisible() && a->isEnabled()) {
                bar->setActiveAction(a);
                return;
            }
        }
    });
}

} // namespace Mnemonics
