#pragma once

#include <QString>
#include <vector>

class Dataset;
class Prompts;
class QWidget;

// The largest result the print report takes.
constexpr int kLimitTisku = 2000;

// Writes the result as "report.html" into the program's folder and hands it to the browser; given
// an order (the rows of a sorted grid), in that order.
void Tisk(Prompts &prompts, QWidget *owner, Dataset *dataset, const QString &slozkaProgramu,
          const std::vector<int> &order = {});
