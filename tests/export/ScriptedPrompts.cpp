/*
 * Answers each prompt from the scripted queues and logs what was asked, so actions can run with no
 * user present. Queued message answers are used first. After that, yes/no questions get No and
 * other messages get Ok. File dialogs yield an empty choice once their queue is empty, text input
 * always declines, and every URL is reported as opened.
 */
#include "ScriptedPrompts.h"

int ScriptedPrompts::message(QWidget *, const Message &message)
{
    messages << message;
    if (!answers.isEmpty())
        return answers.takeFirst();
    return message.yesNo ? No : Ok;
}

Prompts::FileChoice ScriptedPrompts::openFile(QWidget *, const FileDialog &dialog)
{
    fileDialogs << dialog;
    return fileChoices.isEmpty() ? FileChoice{} : fileChoices.takeFirst();
}

Prompts::FileChoice ScriptedPrompts::saveFile(QWidget *, const FileDialog &dialog)
{
    fileDialogs << dialog;
    return fileChoices.isEmpty() ? FileChoice{} : fileChoices.takeFirst();
}

bool ScriptedPrompts::inputText(QWidget *, const QString &, const QString &, QString &)
{
    return false;
}

void ScriptedPrompts::showText(QWidget *, const TextViewer &viewer)
{
    viewers << viewer;
}

int ScriptedPrompts::execDialog(QDialog &)
{
    return 0;
}

bool ScriptedPrompts::openUrl(const QUrl &url)
{
    urls << url;
    return true;
}
