#pragma once

#include "ui/Prompts.h"

#include <memory>

#include <QStringList>

class QFileDialog;
class QMessageBox;

// The prompts the user sees: Qt dialogs standing in for the platform's task dialog, file
// dialogs, input box and the text viewer.
class QtPrompts : public Prompts
{
public:
    int message(QWidget *parent, const Message &message) override;
    FileChoice openFile(QWidget *parent, const FileDialog &dialog) override;
    FileChoice saveFile(QWidget *parent, const FileDialog &dialog) override;
    bool inputText(QWidget *parent, const QString &caption, const QString &prompt, QString &value) override;
    void showText(QWidget *parent, const TextViewer &viewer) override;
    int execDialog(QDialog &dialog) override;
    bool openUrl(const QUrl &url) override;

    // Built apart from showing so the settings can be checked without a user.
    static std::unique_ptr<QMessageBox> createMessageBox(QWidget *parent, const Message &message);
    // The program's result numbering for a box that has been closed.
    static int messageResult(const QMessageBox &box);
    // Heading and text as the box's rich text: escaped, line breaks kept.
    static QString messageHtml(const QString &heading, const QString &text);

    static std::unique_ptr<QFileDialog> createFileDialog(QWidget *parent, const FileDialog &dialog,
                                                         bool save);
    // "Description|*.ext|..." into Qt's name filters, one per pair.
    static QStringList nameFilters(const QString &filter);
    static FileChoice fileChoice(const QFileDialog &fileDialog, int accepted);

private:
    FileChoice runFileDialog(QWidget *parent, const FileDialog &dialog, bool save);
};
