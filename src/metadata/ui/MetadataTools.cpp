/*
 * Builds the main window's metadata features and keeps them in step with the connection. The
 * constructor docks an ObjectBrowser, puts its toggle into the view menu and the DDL action into
 * the tools menu, and wires two separate MetadataLoader instances. The tree loader's result is
 * kept in m_latest and pushed into the browser only while the dock is visible; m_stale marks a
 * reading not yet shown. The DDL loader feeds placeDdl. followConnection starts one reading per
 * attachment, connectionClosing cancels both loaders and resets that state, and setBusy matches
 * each override cursor with one restore.
 */
#include "metadata/ui/MetadataTools.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>

#include "database/Connection.h"
#include "database/Error.h"
#include "history/Settings.h"
#include "metadata/DdlScript.h"
#include "metadata/MetadataLoader.h"
#include "metadata/ui/ObjectBrowser.h"
#include "ui/Prohlizec.h"
#include "ui/SqlEditor.h"
#include "ui/Zpravy.h"

namespace {

// Settings key for the dock's visibility; the default false keeps the dock closed until the user
// has opened it once.
const char kPanelOption[] = "PanelObjekty";
// Pixels the window grows by, and the width the dock is given, when the dock opens.
const int kDockWidth = 220;
const QString kDdlTitle = QStringLiteral("Výpis DDL");

// Finds a menu of the menu bar by object name, or null; callers either create the menu or skip the
// insertion.
QMenu *menuNamed(QMainWindow *window, const char *name)
{
    return window->menuBar()->findChild<QMenu *>(QString::fromLatin1(name));
}

} // namespace

// The browser and the DDL action are parented to the window, so Qt deletes them with it. Each
// loader is owned here, so a DDL reading never cancels or replaces a tree reading.
MetadataTools::MetadataTools(QMainWindow *window, Connection &connection, Prompts &prompts,
                             const QString &programFolder, QTabWidget *sqlTabs)
    : QObject(nullptr), m_window(window), m_connection(connection), m_prompts(prompts),
      m_programFolder(programFolder), m_sqlTabs(sqlTabs), m_browser(new ObjectBrowser(window)),
      m_ddlAction(new QAction(kDdlTitle, window)), m_treeLoader(std::make_unique<MetadataLoader>()),
      m_ddlLoader(std::make_unique<MetadataLoader>())
{
    // Registration for the connection's events; the destructor removes it again.
    m_connection.addUser(this);

    // The dock, closed unless the user left it open last time.
    window->addDockWidget(Qt::LeftDockWidgetArea, m_browser);
    // Read before the window shows, so fitWindow(true) widens the window instead of taking the
    // dock's room from the editors.
    const bool shown = Settings(programFolder).option(kPanelOption, false);
    m_browser->setVisible(shown);
    if (shown)
        fitWindow(true);
    QAction *toggle = m_browser->toggleViewAction();
    // The action follows the dock only once the window shows; until then it is told.
    toggle->setChecked(shown);
    toggle->setObjectName(QStringLiteral("Akce_PanelObjekty"));
    toggle->setToolTip(QStringLiteral("Zobrazit nebo skrýt panel objektů databáze"));
    toggle->setStatusTip(toggle->toolTip());
    QMenu *view = menuNamed(window, "HMenu_Zobrazit");
    // A missing view menu is created and placed before the tools menu, or appended to the bar when
    // there is no tools menu either, since insertMenu with a null action appends.
    if (!view) {
        view = new QMenu(QStringLiteral("Zobrazit"), window->menuBar());
        view->setObjectName(QStringLiteral("HMenu_Zobrazit"));
        QMenu *tools = menuNamed(window, "HMenu_Nastroje");
        window->menuBar()->insertMenu(tools ? tools->menuAction() : nullptr, view);
    }
    view->addAction(toggle);
    // The user's menu toggle: resize, save the state, and fill the tree if a reading is waiting.
    connect(toggle, &QAction::triggered, this, [this](bool shown) {
        fitWindow(shown);
        saveVisibility(shown);
        if (shown)
            showLatest();
    });
    // Covers every other way the dock becomes visible; showLatest does nothing unless a reading is
    // waiting, so repeated signals cost nothing.
    connect(m_browser, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown)
            showLatest();
    });
    connect(m_browser, &ObjectBrowser::closedByUser, this, [this] {
        fitWindow(false);
        saveVisibility(false);
    });
    connect(m_browser, &ObjectBrowser::refreshRequested, this, &MetadataTools::refresh);
    connect(m_browser, &ObjectBrowser::insertRequested, this, &MetadataTools::insertIntoEditor);
    connect(m_browser, &ObjectBrowser::showTextRequested, this,
            [this](const QString &title, const QString &text) {
                ZobrazitTextEx(m_prompts, m_window, title, text, 640, 480, false, 4, true, true);
            });

    // The reading is shown at once only when the dock is visible, otherwise at the next show.
    // metadataLoaded is emitted either way, so listeners get every reading even with the dock
    // closed.
    connect(m_treeLoader.get(), &MetadataLoader::loaded, this,
            [this](const std::shared_ptr<const DatabaseMetadata> &metadata) {
                m_latest = metadata;
                m_stale = true;
                if (!m_browser->isHidden())
                    showLatest();
                emit metadataLoaded(metadata);
            });
    connect(m_treeLoader.get(), &MetadataLoader::failed, m_browser, [this](const QString &message) {
        m_browser->showMessage(QStringLiteral("Objekty databáze nelze načíst: ") + message);
    });

    m_ddlAction->setObjectName(QStringLiteral("Akce_VypisDDL"));
    m_ddlAction->setToolTip(
        QStringLiteral("Skript DDL, který v prázdné databázi znovu vytvoří její metadata"));
    m_ddlAction->setStatusTip(m_ddlAction->toolTip());
    // Stays disabled until followConnection sees an open connection.
    m_ddlAction->setEnabled(false);
    if (QMenu *tools = menuNamed(window, "HMenu_Nastroje")) {
        // Right after "Výpis tabulek".
        const QList<QAction *> items = tools->actions();
        // before is the action after Akce_VypisTabulek; when that is the last item or absent,
        // before stays null and insertAction appends to the end of the menu.
        QAction *before = nullptr;
        for (int i = 0; i < items.size(); ++i) {
            if (items[i]->objectName() == QLatin1String("Akce_VypisTabulek"))
                before = i + 1 < items.size() ? items[i + 1] : nullptr;
        }
        tools->insertAction(before, m_ddlAction);
    }
    connect(m_ddlAction, &QAction::triggered, this, &MetadataTools::showDatabaseDdl);
    connect(m_ddlLoader.get(), &MetadataLoader::loaded, this,
            [this](const std::shared_ptr<const DatabaseMetadata> &metadata) {
                // The cursor is restored before placeDdl; followConnection then sets the action's
                // state from the connection and the loader.
                setBusy(false);
                placeDdl(*metadata);
                followConnection();
            });
    connect(m_ddlLoader.get(), &MetadataLoader::failed, this, [this](const QString &message) {
        // The same cleanup runs before the warning, so the busy cursor is not shown over the
        // warning.
        setBusy(false);
        followConnection();
        ZobrazitVarovani(m_prompts, kDdlTitle, QStringLiteral("Chyba"),
                         QStringLiteral("Metadata databáze nelze načíst.\r\n") + message, QString(),
                         m_window);
    });
}

MetadataTools::~MetadataTools()
{
    // Restores the override cursor when a DDL reading was still pending.
    setBusy(false);
    m_connection.removeUser(this);
}

void MetadataTools::followConnection()
{
    const bool open = m_connection.isOpen();
    m_ddlAction->setEnabled(open && !m_ddlLoader->isRunning());
    // m_attached stays true until connectionClosing clears it, so only the first call after an
    // open starts a reading.
    if (open && !m_attached) {
        m_attached = true;
        refresh();
    }
}

void MetadataTools::connectionClosing()
{
    // Clearing m_attached lets the next followConnection after a reopen read again; resetting
    // m_latest keeps showLatest from showing the closed database's objects.
    m_attached = false;
    m_stale = false;
    m_latest.reset();
    m_treeLoader->cancel();
    m_ddlLoader->cancel();
    setBusy(false);
    m_browser->clear();
    m_ddlAction->setEnabled(false);
}

void MetadataTools::refresh()
{
    if (!m_connection.isOpen()) {
        m_browser->clear();
        return;
    }
    // The loading line only replaces a tree without objects; objects already shown stay until the
    // new reading arrives.
    if (!m_browser->isHidden() && !m_browser->metadata())
        m_browser->showMessage(QStringLiteral("Načítají se objekty databáze…"));
    m_treeLoader->start(m_connection);
}

void MetadataTools::showLatest()
{
    if (m_latest) {
        // std::exchange returns the old flag and clears it, so each reading goes into the tree
        // once, however often the dock is shown.
        if (std::exchange(m_stale, false))
            m_browser->setMetadata(m_latest);
        return;
    }
    // The dock opens before the first reading has come.
    if (m_connection.isOpen() && !m_browser->metadata())
        m_browser->showMessage(QStringLiteral("Načítají se objekty databáze…"));
}

void MetadataTools::waitForLoaded()
{
    m_treeLoader->waitForFinished();
    m_ddlLoader->waitForFinished();
}

void MetadataTools::showDatabaseDdl()
{
    // Ignores a second request while one is being read; the disabled action already prevents this
    // from the menu, and this guard covers calls to the public slot.
    if (!m_connection.isOpen() || m_ddlLoader->isRunning())
        return;
    m_ddlAction->setEnabled(false);
    setBusy(true);
    m_ddlLoader->start(m_connection);
}

void MetadataTools::placeDdl(const DatabaseMetadata &metadata)
{
    const QString script = databaseDdl(metadata);
    // The first enabled editor whose text is blank after trimming gets the script and becomes the
    // current tab. Example: SQL 1 holds a query and SQL 2 only spaces, so the script goes into SQL
    // 2.
    for (int tab = 0; tab < m_sqlTabs->count(); ++tab) {
        SqlEditor *editor = editorOf(tab);
        if (!editor || !editor->isEnabled() || !editor->textCrLf().trimmed().isEmpty())
            continue;
        editor->setTextCrLf(script);
        editor->setCursorPosition(0, 0);
        m_sqlTabs->setCurrentIndex(tab);
        editor->setFocus();
        return;
    }
    // Every tab holds the user's text, which is never replaced.
    ZobrazitTextEx(m_prompts, m_window, kDdlTitle, script, 800, 600, false, 4, true, true);
}

void MetadataTools::insertIntoEditor(const QString &text)
{
    SqlEditor *editor = editorOf(m_sqlTabs->currentIndex());
    // Tabs without an editor, disabled editors and empty text are ignored; selectStatement gives
    // empty text for a relation without columns.
    if (!editor || !editor->isEnabled() || text.isEmpty())
        return;
    editor->insertAtCaret(text);
}

SqlEditor *MetadataTools::editorOf(int tab) const
{
    QWidget *page = m_sqlTabs->widget(tab);
    // findChild also finds an editor nested deeper in the page; an index without a page gives
    // null.
    return page ? page->findChild<SqlEditor *>() : nullptr;
}

void MetadataTools::saveVisibility(bool visible)
{
    // A failing save becomes a warning instead of an exception leaving the signal handlers that
    // call this.
    try {
        Settings(m_programFolder).setOption(kPanelOption, visible);
    } catch (...) {
        ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Chyba"), currentErrorMessage(),
                         QString(), m_window);
    }
}

void MetadataTools::fitWindow(bool shown)
{
    // The window grows by the dock rather than squeezing the editors and the grid, where it can.
    if (m_browser->isFloating() || m_window->isMaximized() || m_window->isFullScreen())
        return;
    if (!shown) {
        // Shrinks by the dock's current width, as the user may have resized it, but never below
        // the minimum width. Example: width 1000, dock 300 and minimum 800 give 800.
        m_window->resize(qMax(m_window->minimumWidth(), m_window->width() - m_browser->width()),
                         m_window->height());
        return;
    }
    const QScreen *screen = m_window->screen();
    // Grows only when the result fits the screen's available width, or when the screen is unknown.
    // Example: 1800 + 220 = 2020 on a 1920 wide screen does not grow, and the dock takes its width
    // from the central area.
    if (!screen || m_window->width() + kDockWidth <= screen->availableGeometry().width())
        m_window->resize(m_window->width() + kDockWidth, m_window->height());
    m_window->resizeDocks({m_browser}, {kDockWidth}, Qt::Horizontal);
}

void MetadataTools::setBusy(bool busy)
{
    // The window stays usable while the script is read: a busy pointer, not a wait cursor.
    if (busy == m_busy)
        return;
    // The early return makes repeated calls no-ops, so setOverrideCursor and restoreOverrideCursor
    // always come in pairs.
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}
