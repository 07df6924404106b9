/*
 * Implements Prompts with Qt widgets: message boxes, non-native file dialogs, a text input box,
 * the text viewer window and the desktop URL handler. Each box and file dialog is built by a
 * static create function, run modally with exec, and turned into the program's result by a
 * separate static function, so construction and result mapping can be exercised without showing
 * anything. No state is kept between calls; every call builds its own dialog and destroys it on
 * return.
 */
#include "ui/QtPrompts.h"

#include "ui/TextViewerWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {
// QApplication::activeWindow can itself be null, and the dialog then has no owner.
QWidget *ownerOr(QWidget *parent)
{
    // Placed relative to the active window when the caller names none.
    return parent ? parent : QApplication::activeWindow();
}

// Escaping comes first so the inserted <br> tags are not escaped themselves. CR LF pairs are
// replaced before lone LF and CR; in the other order one Windows line end would become two breaks.
// Example: "a\r\nb" gives "a<br>b".
QString htmlLines(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return html;
}

// Icon::None, and anything the switch does not return for, gives a box without an icon.
QMessageBox::Icon boxIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    case Prompts::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

// An empty heading or text adds no paragraph, so both empty give an empty string. Example: heading
// "Pozor" with empty text gives only the large bold paragraph.
QString QtPrompts::messageHtml(const QString &heading, const QString &text)
{
    QString html;
    if (!heading.isEmpty())
        html +=
            QStringLiteral("<p style=\"font-size:large; font-weight:600;\">%1</p>").arg(htmlLines(heading));
    if (!text.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(htmlLines(text));
    return html;
}

// The button set is chosen in a fixed priority: saveDiscardCancel, then commitRollbackCancel, then
// yesNo, else a lone OK. When more than one flag is set, the first in that order wins.
std::unique_ptr<QMessageBox> QtPrompts::createMessageBox(QWidget *parent, const Message &message)
{
    auto box = std::make_unique<QMessageBox>(ownerOr(parent));
    box->setWindowTitle(message.caption);
    // The caption is often blank: a screen reader names the box by its heading instead.
    const QString name = !message.heading.trimmed().isEmpty()   ? message.heading.trimmed()
                         : !message.caption.trimmed().isEmpty() ? message.caption.trimmed()
                                                                : QStringLiteral("Zpráva");
    // Only CR LF pairs in the chosen name become spaces; a lone LF or CR stays.
    box->setAccessibleName(QString(name).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    box->setTextFormat(Qt::RichText);
    box->setText(messageHtml(message.heading, message.text));
    if (!message.details.isEmpty())
        box->setDetailedText(message.details);
    box->setIcon(boxIcon(message.icon));
    if (message.saveDiscardCancel) {
        box->setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        // The "&" marks the access key. The Cancel caption here has none.
        box->button(QMessageBox::Save)->setText(QStringLiteral("&Uložit"));
        box->button(QMessageBox::Discard)->setText(QStringLiteral("&Neukládat"));
        box->button(QMessageBox::Cancel)->setText(QStringLiteral("Zrušit"));
        box->setDefaultButton(QMessageBox::Save);
        // Esc and the close box report Cancel, which messageResult maps to Cancel.
        box->setEscapeButton(QMessageBox::Cancel);
    } else if (message.commitRollbackCancel) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->button(QMessageBox::Yes)->setText(QStringLiteral("Potvrdit"));
        box->button(QMessageBox::No)->setText(QStringLiteral("Vrátit"));
        box->button(QMessageBox::Cancel)->setText(QStringLiteral("Zrušit"));
        // Enter neither keeps nor throws away the user's work.
        box->setDefaultButton(QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
    } else if (message.yesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // The program speaks Czech even where no Qt translation is installed.
        box->button(QMessageBox::Yes)->setText(QStringLiteral("&Ano"));
        box->button(QMessageBox::No)->setText(QStringLiteral("&Ne"));
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        // In the plain OK box, Esc and the close box also give Ok.
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
    }
    return box;
}

// Save maps to Yes and Discard to No, so callers comparing against 6 and 7 read the save question
// like a yes/no question. Every other button, Cancel included, gives Cancel.
int QtPrompts::messageResult(const QMessageBox &box)
{
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return Ok;
    case QMessageBox::Yes:
    case QMessageBox::Save:
        return Yes;
    case QMessageBox::No:
    case QMessageBox::Discard:
        return No;
    default:
        return Cancel;
    }
}

// The box is destroyed when the unique_ptr leaves scope, after its result has been read.
int QtPrompts::message(QWidget *parent, const Message &message)
{
    auto box = createMessageBox(parent, message);
    box->exec();
    return messageResult(*box);
}

// Parts are read in pairs. Example: "Text|*.txt;*.log|All|*" gives "Text (*.txt *.log)" and "All
// (*)". With an odd count, the last description gets "*" as its pattern.
QStringList QtPrompts::nameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Splitting an empty string yields one empty part, so without this check an empty filter would
    // produce one filter entry.
    if (filter.isEmpty())
        return result;
    for (int i = 0; i < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        QString patterns = i + 1 < parts.size() ? parts.at(i + 1).trimmed() : QStringLiteral("*");
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        // A description that already shows its patterns keeps them once.
        const QString shown = QStringLiteral(" (%1)").arg(patterns);
        // Example: "Text (*.txt)|*.txt" stays "Text (*.txt)" instead of "Text (*.txt) (*.txt)".
        result << (description.endsWith(shown) ? description : description + shown);
    }
    return result;
}

std::unique_ptr<QFileDialog> QtPrompts::createFileDialog(QWidget *parent, const FileDialog &dialog, bool save)
{
    auto fd = std::make_unique<QFileDialog>(ownerOr(parent), dialog.title);
    fd->setOption(QFileDialog::DontUseNativeDialog, true);
    fd->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening without mustExist accepts any name, including a file that does not exist.
    fd->setFileMode(!save && dialog.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // When saving without overwritePrompt, an existing file is accepted with no question.
    if (save && !dialog.overwritePrompt)
        fd->setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = nameFilters(dialog.filter);
    if (!filters.isEmpty()) {
        fd->setNameFilters(filters);
        // filterIndex is clamped to the list. Example: 0 selects the first of two filters, and 5
        // selects the second.
        const int index = qBound(1, dialog.filterIndex, int(filters.size()));
        fd->selectNameFilter(filters.at(index - 1));
    }
    if (!dialog.directory.isEmpty())
        fd->setDirectory(dialog.directory);
    QString suffix = dialog.defaultSuffix;
    // ".sql" becomes "sql"; QFileDialog adds the dot itself when it appends the suffix.
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    fd->setDefaultSuffix(suffix);
    if (!dialog.fileName.isEmpty())
        fd->selectFile(dialog.fileName);
    return fd;
}

// A choice counts as accepted only when the dialog was accepted and a file is selected.
// filterIndex is reported even after a cancel, 1-based, and falls back to 1 when the selected
// filter is not in the list.
Prompts::FileChoice QtPrompts::fileChoice(const QFileDialog &fileDialog, int accepted)
{
    FileChoice choice;
    choice.accepted = accepted == QDialog::Accepted && !fileDialog.selectedFiles().isEmpty();
    if (choice.accepted)
        choice.fileName = fileDialog.selectedFiles().constFirst();
    const int index = fileDialog.nameFilters().indexOf(fileDialog.selectedNameFilter());
    choice.filterIndex = index >= 0 ? index + 1 : 1;
    return choice;
}

Prompts::FileChoice QtPrompts::runFileDialog(QWidget *parent, const FileDialog &dialog, bool save)
{
    auto fd = createFileDialog(parent, dialog, save);
    const int result = fd->exec();
    return fileChoice(*fd, result);
}

Prompts::FileChoice QtPrompts::openFile(QWidget *parent, const FileDialog &dialog)
{
    return runFileDialog(parent, dialog, false);
}

Prompts::FileChoice QtPrompts::saveFile(QWidget *parent, const FileDialog &dialog)
{
    return runFileDialog(parent, dialog, true);
}

// On cancel, value keeps its initial text.
bool QtPrompts::inputText(QWidget *parent, const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(ownerOr(parent), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

// exec blocks until the viewer closes; the window is destroyed on return.
void QtPrompts::showText(QWidget *parent, const TextViewer &viewer)
{
    auto window = TextViewerWindow::create(parent, viewer);
    window->exec();
}

int QtPrompts::execDialog(QDialog &dialog)
{
    return dialog.exec();
}

bool QtPrompts::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
