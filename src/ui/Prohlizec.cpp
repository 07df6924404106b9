/*
 * Two wrappers that fill a Prompts::TextViewer and hand it to Prompts::showText. The short one
 * fixes size, wrapping, proportional font and read-only, and lets the caller choose only whether a
 * vertical scroll bar shows.
 */
#include "ui/Prohlizec.h"

#include "ui/Prompts.h"

void ZobrazitText(Prompts &prompts, QWidget *parent, const QString &titul, const QString &text,
                  bool svislyPosuvnik)
{
    Prompts::TextViewer v;
    v.title = titul;
    v.text = text;
    v.width = 450;
    v.height = 250;
    v.wordWrap = true;
    // true gives code 3 (vertical always on) and false gives code 2 (no bars), in the numbering
    // TextViewerWindow::scrollBarPolicies reads.
    v.scrollBars = svislyPosuvnik ? 3 : 2;
    v.fixedFont = false;
    v.readOnly = true;
    prompts.showText(parent, v);
}

void ZobrazitTextEx(Prompts &prompts, QWidget *parent, const QString &titul, const QString &text, int sirka,
                    int vyska, bool zalamovani, int posuvniky, bool pismoCourier, bool jenCteni)
{
    Prompts::TextViewer v;
    v.title = titul;
    v.text = text;
    v.width = sirka;
    v.height = vyska;
    v.wordWrap = zalamovani;
    v.scrollBars = posuvniky;
    v.fixedFont = pismoCourier;
    v.readOnly = jenCteni;
    prompts.showText(parent, v);
}
