#pragma once

#include <QString>

class Dataset;
class Prompts;
class QWidget;

// The largest result the print report takes.
constexpr int kLimitTisku = 2000;

// Writes the result as "report.html" into the program's folder and hands it to the browser.
void Tisk(Prompts &prompts, QWidget *owner, Dataset *dataset, const QString &slozkaProgramu);
