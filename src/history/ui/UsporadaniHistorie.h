#pragma once

#include <QStringList>

class Prompts;
class QWidget;

// Shows the organizer; on "Uložit" takes its rows over into seznam and returns true.
// The caller then saves the history and rebuilds the menu.
bool SpustitUsporadaniHistorie(Prompts &prompts, QWidget *parent, QStringList &seznam);
