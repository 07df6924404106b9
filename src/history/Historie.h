#pragma once

#include "database/TextTrim.h"

#include <QString>
#include <QStringList>

#include "history/Settings.h"

// The high index of the history (entries 0..kPosledniIndexHistorie).
inline constexpr int kPosledniIndexHistorie = kHistorySize - 1;

// Text of a free history slot; compared with exact case.
inline const QString kVolnaPolozka = QStringLiteral("none");

// Reads "Hist1".."Hist<high+1>" of section "Historie"; missing or blank values, and values with a
// control character (IniFile::canHold), become "none".
// Throws FileError when an existing file cannot be read.
void NacistHistorii(const QString &iniPath, QStringList &seznam, int high);

// Writes all keys of the history, keeping every other section and key of the file.
// The file is replaced atomically; throws FileError on failure.
void UlozitHistorii(const QString &iniPath, const QStringList &seznam, int high);

// Moves file to the top; returns true when the list changed. A path with a line break or another
// control character is not kept (false, the list unchanged).
bool PridatDoHistorie(const QString &file, QStringList &seznam, int high);

// Takes over the organizer's rows (row i is entry i); blank rows and rows with a control
// character become "none".
void PrevzitHistoriiZeSeznamu(const QStringList &radky, QStringList &seznam, int high);
