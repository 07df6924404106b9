#pragma once

#include "ui/Prompts.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QUrl>

// Prompts for tests: records every call and answers from queues the test fills. Never blocks.
class ScriptedPrompts : public Prompts
{
public:
    struct FileCall
    {
        bool save = false;
        FileDialog dialog;
    };
    struct InputCall
    {
        QString caption;
        QString prompt;
        QString value; // the initial text
    };

    // What happened, in call order.
    std::vector<Message> messages;
    std::vector<FileCall> fileDialogs;
    std::vector<InputCall> inputs;
    std::vector<TextViewer> viewers;
    std::vector<QString> dialogs; // object name, or window title when it has none
    std::vector<QUrl> urls;

    // Answers. Empty queues: OK boxes 1, questions 7 ("Ne", "Neukládat"), the transaction's question
    // 2 ("Zrušit"), file dialogs and inputs cancelled,
    // dialogs rejected without showing.
    std::deque<int> messageAnswers;
    std::deque<FileChoice> fileChoices;
    std::deque<std::optional<QString>> inputAnswers; // nullopt cancels
    std::deque<std::function<int(QDialog &)>> dialogHandlers;
    bool urlResult = true;

    void answerMessage(int result) { messageAnswers.push_back(result); }
    void chooseFile(const QString &fileName, int filterIndex = 1);
    void cancelFile() { fileChoices.push_back(FileChoice{}); }
    void answerInput(const QString &text) { inputAnswers.push_back(text); }
    void cancelInput() { inputAnswers.push_back(std::nullopt); }
    void handleDialog(std::function<int(QDialog &)> handler) { dialogHandlers.push_back(std::move(handler)); }

    int message(QWidget *parent, const Message &message) override;
    FileChoice openFile(QWidget *parent, const FileDialog &dialog) override;
    FileChoice saveFile(QWidget *parent, const FileDialog &dialog) override;
    bool inputText(QWidget *parent, const QString &caption, const QString &prompt, QString &value) override;
    void showText(QWidget *parent, const TextViewer &viewer) override;
    int execDialog(QDialog &dialog) override;
    bool openUrl(const QUrl &url) override;

private:
    FileChoice file(bool save, const FileDialog &dialog);
};
