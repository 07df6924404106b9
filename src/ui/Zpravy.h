#pragma once

#include <QString>

class Prompts;
class QWidget;

// The program's message boxes; every message of the program goes through these.
void ZobrazitZpravu(Prompts &prompts, const QString &text, QWidget *parent = nullptr);
void ZobrazitInformaci(Prompts &prompts, const QString &heading, const QString &text,
                       QWidget *parent = nullptr);
void ZobrazitInformaciPodrobne(Prompts &prompts, const QString &caption, const QString &heading,
                               const QString &text, const QString &details, QWidget *parent = nullptr);
void ZobrazitVarovani(Prompts &prompts, const QString &caption, const QString &heading, const QString &text,
                      const QString &details, QWidget *parent = nullptr);
// Returns 6 for Yes; anything else is a refusal.
int PolozitOtazku(Prompts &prompts, const QString &caption, const QString &heading, const QString &text,
                  const QString &details, QWidget *parent = nullptr);
// The question before unsaved text is lost: Prompts::Yes to save ("Uložit"), Prompts::No to go on
// without ("Neukládat"); anything else ("Zrušit", Esc) keeps everything as it is.
int askToSave(Prompts &prompts, const QString &text, QWidget *parent = nullptr);
// The question before an open transaction ends (disconnecting, closing, another database):
// Prompts::Yes commits ("Potvrdit"), Prompts::No rolls back ("Vrátit"); anything else ("Zrušit",
// Esc) keeps the transaction and the window as they are.
int askToEndTransaction(Prompts &prompts, const QString &text, QWidget *parent = nullptr);
