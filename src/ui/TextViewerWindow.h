#pragma once

#include "ui/Prompts.h"

#include <memory>

#include <QDialog>

class QPlainTextEdit;

// The plain-text viewer: a fixed-size window holding one text box and nothing else.
class TextViewerWindow
{
public:
    static constexpr const char *memoName = "Memo";

    static std::unique_ptr<QDialog> create(QWidget *parent, const Prompts::TextViewer &viewer);
    static QPlainTextEdit *memo(const QDialog &window);
    // Translates the program's scroll-bar code into the two policies (horizontal, vertical).
    static void scrollBarPolicies(int code, Qt::ScrollBarPolicy &horizontal, Qt::ScrollBarPolicy &vertical);
};
