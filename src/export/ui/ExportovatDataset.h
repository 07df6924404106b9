#pragma once

#include <QString>

class Dataset;
class Prompts;
class QWidget;

// Asks for a file and a format in the save dialog and writes the result in it.
void ExportovatDataset(Prompts &prompts, QWidget *owner, Dataset &dataset, const QString &navrh);
// The save dialog's filter, "Description (*.ext)|*.ext|..." for the seven formats in order.
QString FiltrExportu();
// ".xml" ... ".dsz" for the type numbers 1 to 7; empty for any other.
QString PriponaExportu(int typ);
// Appends the type's extension, replaces a different one, keeps one that differs only in case.
QString UpravitPriponu(const QString &file, int typ);
