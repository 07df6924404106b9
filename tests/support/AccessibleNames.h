#pragma once

#include <QStringList>

class QWidget;

namespace TestSupport {

// The controls under root (root too) that a screen reader would find without a name: buttons,
// boxes, edits, lists, trees, tables, tabs and labels that are shown, each as its object name and
// class. Empty when every one is named.
QStringList controlsWithoutName(QWidget *root);

} // namespace TestSupport
