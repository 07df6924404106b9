#pragma once

#include <QChar>
#include <QSet>
#include <QString>

class QMainWindow;
class QMenu;
class QMenuBar;

// Access keys for menus: every menu title and menu item gets an underlined letter of its own
// caption, unique within its menu, the caption otherwise as it is. Items are added by many parts
// of the window (and the history's change), so the keys are given as a menu opens.
namespace Mnemonics {

// The access key of a caption ("&Soubor" gives 'S'), lower-case; a null character when it has none.
QChar keyOf(const QString &text);
// The caption without its access key mark: "&&" gives "&", a lone "&" goes.
QString plain(const QString &text);
// The caption with an access key not among taken (lower-case): its own when it has a free one,
// else the first free letter that starts a word, else any free letter or digit, plain ASCII ones
// before the others. Unchanged when every character is taken.
QString withKey(const QString &text, const QSet<QChar> &taken);

// Gives the items of the menu their keys whenever it opens, before it is laid out; submenus too.
void keepAssigned(QMenu *menu);
// The titles of the bar's menus, now and whenever a menu is added or renamed, and their items
// as keepAssigned does.
void keepAssigned(QMenuBar *bar);

// F10 opens the first menu of the window's menu bar, and Alt pressed and released alone moves the
// keyboard to the menu bar, as in other desktop programs.
void installMenuKeys(QMainWindow *window);

} // namespace Mnemonics
