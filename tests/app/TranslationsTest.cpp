// Qt's own texts, around the program's Czech ones, are Czech too.
#include "app/Translations.h"

#include "support/QtPrinting.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

TEST(Translations, QtTextsAreCzech)
{
    // Returns the names of the catalogs it loaded, expected as qtbase and then qscintilla.
    const QStringList loaded = installCzechTranslations(*qApp);
    EXPECT_EQ(loaded, (QStringList{"qtbase", "qscintilla"}));

    // Standard buttons.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Zrušit"));
    // The '&' mnemonic markers are removed before comparing.
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')),
              QStringLiteral("Uložit"));

    // The file dialog.
    QFileDialog files;
    // The non-native dialog builds Qt widgets with object names that findChild can reach. These
    // labels are only checked for not being English.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QLabel *lookIn = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    ASSERT_TRUE(lookIn);
    EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
    QLabel *type = files.findChild<QLabel *>(QStringLiteral("fileTypeLabel"));
    ASSERT_TRUE(type);
    EXPECT_NE(type->text(), QStringLiteral("Files of type:"));
    EXPECT_EQ(QCoreApplication::translate("QFileSystemModel", "Name"), QStringLiteral("Název"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "New Folder"), QStringLiteral("New Folder"));
    // The type column of the file list.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
              QStringLiteral("Složka"));

    // The editor's context menu.
    QsciScintilla editor;
    // Held in a unique_ptr so the menu is deleted when the test ends.
    std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
    ASSERT_TRUE(menu);
    QStringList items;
    for (const QAction *a : menu->actions()) {
        if (!a->isSeparator())
            items << a->text().remove(QLatin1Char('&'));
    }
    EXPECT_FALSE(items.isEmpty());
    // No item may keep its English text; separators were skipped above.
    for (const char *english : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"})
        EXPECT_FALSE(items.contains(QString::fromLatin1(english))) << english;
    EXPECT_TRUE(items.contains(QStringLiteral("Kopírovat")))
        << items.join(QStringLiteral(", ")).toStdString();
}
