#pragma once

#include <QString>
#include <vector>

class Dataset;
class Prompts;
class QWidget;

// Asks for a file and a format in the save dialog and writes the result in it. The dialog lists
// the table of export formats; the chosen one decides the extension. Given an order (the rows of
// a sorted grid), the records are written in it.
void ExportovatDataset(Prompts &prompts, QWidget *owner, Dataset &dataset, const QString &navrh,
                       const std::vector<int> &order = {});
