#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "history/EditorTabsFile.h"
#include "workbench/ScriptFile.h"

class Prompts;
class QTabWidget;
class QWidget;
class SqlEditor;

// The script files of the SQL tabs: which file each editor holds and how it was written, opening
// and saving through the prompts, and the tab captions: the tab's own caption without a file, the
// file name with "*" while its text differs from the file.
class ScriptTabs : public QObject
{
    Q_OBJECT

public:
    // editors: one per page of tabs, in the pages' order.
    ScriptTabs(Prompts &prompts, QTabWidget *tabs, const QList<SqlEditor *> &editors, QWidget *window);

    // "Otevřít skript…": a file chosen in the open dialog goes into the active tab when it holds
    // nothing or an unchanged file, else into the first empty tab, else into the active one after
    // the user agrees. A file already open shows its tab.
    void open();
    // Opens path as open() does with a chosen file; false when nothing was opened.
    bool openFile(const QString &path);
    // "Uložit skript": the active tab into its file, or through save() as for a tab without one.
    bool save();
    // "Uložit skript jako…"; false when cancelled or failed (the error shown).
    bool saveAs();
    // Before the window closes or the editors are emptied: asks for each changed file whether to
    // save it ("Uložit / Neukládat / Zrušit"), and with untitled also for the text of each tab
    // without a file. False when the user cancelled or a save failed; the caller then keeps
    // everything as it is.
    bool saveModified(bool untitled = false);
    // What the tabs hold, for the next start: a tab with a file by its file, any other by its text.
    EditorTabsFile::State state() const;
    // Puts back what state() gave; returns what could not be put back (a file that cannot be read).
    QStringList restore(const EditorTabsFile::State &state);
    // The editors were emptied: no tab holds a file any more.
    void forgetFiles();

    QString filePath(int tab) const { return m_files.at(tab).path; }
    ScriptFile::Format fileFormat(int tab) const { return m_files.at(tab).format; }

signals:
    // A line for the log about how a file was read.
    void note(const QString &text);

private:
    struct TabFile
    {
        QString path;
        ScriptFile::Format format;
    };

    int current() const;
    int tabOf(const QString &path) const;
    // The tab a file goes into, or -1 when the user keeps the active one as it is.
    int targetTab();
    bool saveTab(int tab, const QString &path);
    bool saveTabAs(int tab);
    void showCaption(int tab);
    void showError(const QString &message);

    Prompts &m_prompts;
    QTabWidget *m_tabs;
    QList<SqlEditor *> m_editors;
    QWidget *m_window;
    QVector<TabFile> m_files;
    QStringList m_captions;
    QString m_folder; // of the last file opened or saved
};
