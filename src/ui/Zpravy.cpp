/*
 * Convenience functions that fill a Prompts::Message and show it through the given Prompts,
 * returning the result where the caller needs an answer. The plain ones go through show, which can
 * set at most the yes/no buttons. The save and transaction questions fill their own message to
 * pick their three-button sets.
 */
#include "ui/Zpravy.h"

#include "ui/Prompts.h"

namespace {
int show(Prompts &prompts, QWidget *parent, const QString &caption, const QString &heading,
         const QString &text, const QString &details, Prompts::Icon icon, bool yesNo)
{
    Prompts::Message m;
    m.caption = caption;
    m.heading = heading;
    m.text = text;
    m.details = details;
    m.icon = icon;
    m.yesNo = yesNo;
    return prompts.message(parent, m);
}
} // namespace

void ZobrazitZpravu(Prompts &prompts, const QString &text, QWidget *parent)
{
    // With no heading and a caption of one space, QtPrompts names the box "Zpráva" for screen
    // readers.
    show(prompts, parent, QStringLiteral(" "), QString(), text, QString(), Prompts::Icon::None, false);
}

void ZobrazitInformaci(Prompts &prompts, const QString &heading, const QString &text, QWidget *parent)
{
    // An empty heading becomes "Informace".
    show(prompts, parent, QStringLiteral(" "), heading.isEmpty() ? QStringLiteral("Informace") : heading,
         text, QString(), Prompts::Icon::Information, false);
}

void ZobrazitInformaciPodrobne(Prompts &prompts, const QString &caption, const QString &heading,
                               const QString &text, const QString &details, QWidget *parent)
{
    show(prompts, parent, caption, heading, text, details, Prompts::Icon::Information, false);
}

void ZobrazitVarovani(Prompts &prompts, const QString &caption, const QString &heading, const QString &text,
                      const QString &details, QWidget *parent)
{
    show(prompts, parent, caption, heading, text, details, Prompts::Icon::Warning, false);
}

int PolozitOtazku(Prompts &prompts, const QString &caption, const QString &heading, const QString &text,
                  const QString &details, QWidget *parent)
{
    // No is the default button and the Esc answer, so Enter or Esc gives 7 under QtPrompts.
    return show(prompts, parent, caption, heading, text, details, Prompts::Icon::Question, true);
}

// Under QtPrompts this gives 6 for Uložit, 7 for Neukládat and 2 for Zrušit, Esc or the close box.
int askToSave(Prompts &prompts, const QString &text, QWidget *parent)
{
    Prompts::Message m;
    m.caption = QStringLiteral(" ");
    m.heading = QStringLiteral("Pozor");
    m.text = text;
    m.icon = Prompts::Icon::Question;
    m.saveDiscardCancel = true;
    return prompts.message(parent, m);
}

// Cancel is the default, so Enter returns 2 under QtPrompts rather than committing or rolling
// back.
int askToEndTransaction(Prompts &prompts, const QString &text, QWidget *parent)
{
    Prompts::Message m;
    m.caption = QStringLiteral(" ");
    m.heading = QStringLiteral("Transakce je otevřená");
    m.text = text;
    m.icon = Prompts::Icon::Question;
    m.commitRollbackCancel = true;
    return prompts.message(parent, m);
}
