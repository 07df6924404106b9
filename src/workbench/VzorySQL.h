#pragma once

#include <QString>

// The twenty ready-made statements offered in the template menu.
namespace VzorySQL {
constexpr int kPocet = 20;
QString popisek(int tag); // menu caption of template tag 0..19
QString text(int tag);    // statement text of template tag 0..19
// The text to insert: the template (or the caption for an unknown tag) with every "tabulka1",
// in any letter case, replaced by the chosen table name when one is chosen.
QString TextVzoru(int tag, const QString &caption, const QString &chosenTable);
} // namespace VzorySQL
