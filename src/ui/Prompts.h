#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QUrl;
class QWidget;

// Every modal prompt of the program goes through this interface, so tests can script them.
class Prompts
{
public:
    // Results in the numbering the program's callers compare against (6 alone means Yes).
    enum Result { Failed = 0, Ok = 1, Cancel = 2, Yes = 6, No = 7 };
    enum class Icon { None, Warning, Information, Question };

    struct Message
    {
        QString caption;
        QString heading;
        QString text;
        QString details;
        Icon icon = Icon::None;
        bool yesNo = false; // Yes and No with No as default; otherwise OK
        // "Uložit" (Yes, the default), "Neukládat" (No) and "Zrušit" (Cancel, also Esc and the
        // close box): the question before unsaved text would be lost.
        bool saveDiscardCancel = false;
        // "Potvrdit" (Yes), "Vrátit" (No) and "Zrušit" (Cancel, the default, also Esc and the close
        // box): the question before an open transaction would end.
        bool commitRollbackCancel = false;
    };

    struct FileDialog
    {
        QString title;
        QString directory;
        QString fileName;
        QString filter;      // "Description|*.ext|Description|*.ext"
        int filterIndex = 1; // 1-based
        QString defaultSuffix;
        bool mustExist = false;       // open: the file must exist
        bool overwritePrompt = false; // save: the dialog asks before an existing file is chosen
    };

    struct FileChoice
    {
        bool accepted = false;
        QString fileName;
        int filterIndex = 1;
    };

    struct TextViewer
    {
        QString title;
        QString text;
        int width = 450;
        int height = 250;
        bool wordWrap = true;
        int scrollBars = 2; // 0 both, 1 horizontal, 2 none, 3 vertical, 4-6 as needed
        bool fixedFont = false;
        bool readOnly = true;
    };

    virtual ~Prompts() = default;

    virtual int message(QWidget *parent, const Message &message) = 0;
    virtual FileChoice openFile(QWidget *parent, const FileDialog &dialog) = 0;
    virtual FileChoice saveFile(QWidget *parent, const FileDialog &dialog) = 0;
    // Returns false when the user cancels; value holds the initial and the confirmed text.
    virtual bool inputText(QWidget *parent, const QString &caption, const QString &prompt,
                           QString &value) = 0;
    virtual void showText(QWidget *parent, const TextViewer &viewer) = 0;
    // Shows one of the program's own modal windows and returns its result code.
    virtual int execDialog(QDialog &dialog) = 0;
    // Hands an address or a file to the system's browser or registered application.
    virtual bool openUrl(const QUrl &url) = 0;
};
