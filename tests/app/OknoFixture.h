#pragma once

#include "app/THlavni.h"
#include "database/Query.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "ui/SqlEditor.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A main window over a scripted prompt and its own program folder.
class OknoFixture : public ::testing::Test
{
protected:
    void SetUp() override { window = std::make_unique<THlavni>(prompts, programFolder.path()); }
    void TearDown() override { window.reset(); }

    template <typename T> T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QAction *action(const char *name) const { return child<QAction>(name); }
    SqlEditor *editor(const char *name) const { return child<SqlEditor>(name); }
    QString label(const char *name) const { return child<QLabel>(name)->text(); }
    QString log() const { return editor("SynEdit_log")->textCrLf(); }

    // Opens a database as the connect action does, through the scripted open dialog.
    void connectTo(const QString &path)
    {
        prompts.chooseFile(path);
        action("Akce_PripojitDatabazi")->trigger();
    }
    void run(const QString &sql, int tab = 0)
    {
        child<QTabWidget>("PageControlSQL")->setCurrentIndex(tab);
        static const char *names[] = {"SynEdit1", "SynEdit2", "SynEdit3", "SynEdit4"};
        editor(names[tab])->setTextCrLf(sql);
        runActive();
    }
    // F9 on whatever the active editor holds, waiting until the statement has ended.
    void runActive()
    {
        action("Akce_SpustitSQL")->trigger();
        window->pockatNaPrikaz();
    }

    QTemporaryDir programFolder;
    ScriptedPrompts prompts;
    std::unique_ptr<THlavni> window;
};
