#pragma once

#include <QString>

class Prompts;
class QWidget;

// The text viewer: 450 x 250, read-only, word-wrapped.
void ZobrazitText(Prompts &prompts, QWidget *parent, const QString &titul, const QString &text,
                  bool svislyPosuvnik);
// posuvniky: 0 both, 1 horizontal, 2 none, 3 vertical, 4-6 the same shown only when needed.
void ZobrazitTextEx(Prompts &prompts, QWidget *parent, const QString &titul, const QString &text, int sirka,
                    int vyska, bool zalamovani, int posuvniky, bool pismoCourier, bool jenCteni);
