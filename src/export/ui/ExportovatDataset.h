#pragma once

#include <QString>

class Dataset;
class Prompts;
class QWidget;

// Asks for a file and a format in the save dialog and writes the result in it. The dialog lists
// the table of export formats; the chosen one decides the extension.
void ExportovatDataset(Prompts &prompts, QWidget *owner, Dataset &dataset, const QString &navrh);
