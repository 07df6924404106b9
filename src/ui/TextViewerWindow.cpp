/*
 * Builds the fixed-size dialog behind Prompts::showText: one QPlainTextEdit filling the window,
 * named so memo() can find it again, with wrapping, scroll bars, font and read-only taken from the
 * TextViewer. create returns the dialog unshown and owned by the caller, who runs it.
 */
#include "ui/TextViewerWindow.h"

#include "ui/MonospaceFont.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// Both bars start off, so code 2 and any unknown code give none; 4 to 6 mirror 0, 1 and 3 with
// as-needed bars. Example: code 5 gives a horizontal bar as needed and no vertical bar.
void TextViewerWindow::scrollBarPolicies(int code, Qt::ScrollBarPolicy &horizontal,
                                         Qt::ScrollBarPolicy &vertical)
{
    horizontal = Qt::ScrollBarAlwaysOff;
    vertical = Qt::ScrollBarAlwaysOff;
    switch (code) {
    case 0:
        horizontal = vertical = Qt::ScrollBarAlwaysOn;
        break;
    case 1:
        horizontal = Qt::ScrollBarAlwaysOn;
        break;
    case 3:
        vertical = Qt::ScrollBarAlwaysOn;
        break;
    case 4:
        horizontal = vertical = Qt::ScrollBarAsNeeded;
        break;
    case 5:
        horizontal = Qt::ScrollBarAsNeeded;
        break;
    case 6:
        vertical = Qt::ScrollBarAsNeeded;
        break;
    default:
        break;
    }
}

std::unique_ptr<QDialog> TextViewerWindow::create(QWidget *parent, const Prompts::TextViewer &viewer)
{
    // Centred over the main window even when the caller passes none.
    QWidget *owner = parent ? parent->window() : QApplication::activeWindow();
    auto window = std::make_unique<QDialog>(owner);
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The size is fixed and the size grip is off, so the user cannot resize the window.
    window->setFixedSize(viewer.width, viewer.height);
    // An empty title shows the application name.
    window->setWindowTitle(viewer.title.isEmpty() ? QCoreApplication::applicationName() : viewer.title);
    window->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(window.get());
    // Zero margins let the text box fill the whole window.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *memo = new QPlainTextEdit(window.get());
    memo->setObjectName(QLatin1String(memoName));
    layout->addWidget(memo);

    memo->setLineWrapMode(viewer.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    Qt::ScrollBarPolicy horizontal;
    Qt::ScrollBarPolicy vertical;
    scrollBarPolicies(viewer.scrollBars, horizontal, vertical);
    memo->setHorizontalScrollBarPolicy(horizontal);
    memo->setVerticalScrollBarPolicy(vertical);
    // The fixed font is 10 pt; otherwise the box keeps its default font.
    if (viewer.fixedFont)
        memo->setFont(MonospaceFont::courierNew(10));
    memo->setReadOnly(viewer.readOnly);
    memo->setPlainText(viewer.text);
    return window;
}

// Finds the text box by its object name; gives null for a dialog that has no such child.
QPlainTextEdit *TextViewerWindow::memo(const QDialog &window)
{
    return window.findChild<QPlainTextEdit *>(QLatin1String(memoName));
}
