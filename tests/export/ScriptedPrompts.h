#pragma once

#include "Prompts.h"

#include <QList>
#include <QUrl>

// Records every prompt and answers from a script, so the export and listing actions run unattended.
class ScriptedPrompts : public Prompts
{
public:
    int message(QWidget *parent, const Message &message) override;
    FileChoice openFile(QWidget *parent, const FileDialog &dialog) override;
    FileChoice saveFile(QWidget *parent, const FileDialog &dialog) override;
    bool inputText(QWidget *parent, const QString &caption, const QString &prompt, QString &value) override;
    void showText(QWidget *parent, const TextViewer &viewer) override;
    int execDialog(QDialog &dialog) override;
    bool openUrl(const QUrl &url) override;

    // Script: the answers handed out in order.
    QList<FileChoice> fileChoices;
    QList<int> answers; // message results; OK when none is left

    // Record.
    QList<Message> messages;
    QList<FileDialog> fileDialogs;
    QList<TextViewer> viewers;
    QList<QUrl> urls;
};
