/*
 * Stands in for the application's prompts in tests. Each override appends its arguments to a
 * public record, then takes the front of the matching queue the test filled, or falls back to a
 * fixed answer when that queue is empty. openFile and saveFile share one queue through file(), so
 * the test must queue file choices in the order the dialogs will be asked.
 */
#include "support/ScriptedPrompts.h"

#include <QDialog>

void ScriptedPrompts::chooseFile(const QString &fileName, int filterIndex)
{
    FileChoice choice;
    choice.accepted = true;
    choice.fileName = fileName;
    choice.filterIndex = filterIndex;
    fileChoices.push_back(choice);
}

int ScriptedPrompts::message(QWidget *, const Message &message)
{
    messages.push_back(message);
    // With no scripted answer, a commit/rollback/cancel question is cancelled, a yes/no or
    // save/discard/cancel question gets No, and anything else gets Ok.
    if (messageAnswers.empty()) {
        if (message.commitRollbackCancel)
            return Cancel;
        return message.yesNo || message.saveDiscardCancel ? No : Ok;
    }
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

ScriptedPrompts::FileChoice ScriptedPrompts::file(bool save, const FileDialog &dialog)
{
    fileDialogs.push_back(FileCall{save, dialog});
    if (fileChoices.empty()) {
        FileChoice cancelled;
        // The cancelled choice keeps the filter index the dialog offered.
        cancelled.filterIndex = dialog.filterIndex;
        return cancelled;
    }
    const FileChoice choice = fileChoices.front();
    fileChoices.pop_front();
    return choice;
}

Prompts::FileChoice ScriptedPrompts::openFile(QWidget *, const FileDialog &dialog)
{
    return file(false, dialog);
}

Prompts::FileChoice ScriptedPrompts::saveFile(QWidget *, const FileDialog &dialog)
{
    return file(true, dialog);
}

bool ScriptedPrompts::inputText(QWidget *, const QString &caption, const QString &prompt, QString &value)
{
    inputs.push_back(InputCall{caption, prompt, value});
    if (inputAnswers.empty())
        return false;
    const std::optional<QString> answer = inputAnswers.front();
    inputAnswers.pop_front();
    // A queued nullopt cancels just like an empty queue, and value is left unchanged.
    if (!answer)
        return false;
    value = *answer;
    return true;
}

void ScriptedPrompts::showText(QWidget *, const TextViewer &viewer)
{
    viewers.push_back(viewer);
}

int ScriptedPrompts::execDialog(QDialog &dialog)
{
    dialogs.push_back(dialog.objectName().isEmpty() ? dialog.windowTitle() : dialog.objectName());
    if (dialogHandlers.empty()) {
        // The dialog is rejected without being executed, so an unscripted dialog is never shown
        // and cannot block; the result read back is Rejected.
        dialog.reject();
        return dialog.result();
    }
    // The handler is moved out and popped before it is called, so a handler that opens another
    // dialog gets the next queued handler.
    const auto handler = std::move(dialogHandlers.front());
    dialogHandlers.pop_front();
    return handler(dialog);
}

bool ScriptedPrompts::openUrl(const QUrl &url)
{
    urls.push_back(url);
    return urlResult;
}
