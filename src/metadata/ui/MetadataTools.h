#pragma once

#include "database/ConnectionUser.h"
#include "metadata/DatabaseMetadata.h"

#include <QObject>
#include <QString>
#include <memory>

class Connection;
class MetadataLoader;
class ObjectBrowser;
class Prompts;
class QAction;
class QMainWindow;
class QTabWidget;
class SqlEditor;

// The main window's metadata features, built beside it: the dock "Objekty" (ObjectBrowser) with its
// toggle in the menu "Zobrazit", hidden until the user opens it and remembered in section Volby
// (PanelObjekty); and "Výpis DDL" in the menu "Nástroje": the database's DDL script goes into the
// first empty SQL tab, where it can be read, edited and run, or into the text viewer when every
// tab holds the user's text. Metadata is read beside the window (MetadataLoader) on every new
// attachment and after changes; one reading serves the tree (shown when the dock opens) and
// whoever listens to metadataLoaded (completion).
class MetadataTools : public QObject, public ConnectionUser
{
    Q_OBJECT

public:
    // sqlTabs: the tabs "SQL 1".."SQL 4", each holding one SqlEditor. The connection must outlive
    // this object.
    MetadataTools(QMainWindow *window, Connection &connection, Prompts &prompts, const QString &programFolder,
                  QTabWidget *sqlTabs);
    ~MetadataTools() override;

    ObjectBrowser *browser() const { return m_browser; }
    QAction *ddlAction() const { return m_ddlAction; }

    // Reads the tree when the connection was opened since the last look; cheap enough for every
    // update of the window's controls.
    void followConnection();
    // Blocks until the reads asked for have ended and their results are shown.
    void waitForLoaded();

signals:
    // Each reading of the connection's metadata.
    void metadataLoaded(std::shared_ptr<const DatabaseMetadata> metadata);

public slots:
    // Reads the metadata again.
    void refresh();
    void showDatabaseDdl();

private:
    void connectionClosing() override;
    void saveVisibility(bool visible);
    void fitWindow(bool shown);
    void insertIntoEditor(const QString &text);
    void placeDdl(const DatabaseMetadata &metadata);
    void setBusy(bool busy);
    void showLatest();
    SqlEditor *editorOf(int tab) const;

    QMainWindow *m_window;
    Connection &m_connection;
    Prompts &m_prompts;
    QString m_programFolder;
    QTabWidget *m_sqlTabs;
    ObjectBrowser *m_browser;
    QAction *m_ddlAction;
    std::unique_ptr<MetadataLoader> m_treeLoader;
    std::unique_ptr<MetadataLoader> m_ddlLoader;
    bool m_attached = false; // the tree belongs to the connection's current attachment
    bool m_stale = false;    // the last reading is not in the tree yet: the dock was closed
    std::shared_ptr<const DatabaseMetadata> m_latest;
    bool m_busy = false;
};
