#pragma once

#include <memory>

#include <QString>

class Prompts;
class QDialog;
class QWidget;

// Version of the running program as "major.minor.release"; empty when it cannot be read.
QString VerzeProgramu();

// "1.2.3.4" -> "1.2.3"; anything that is not four numbers gives the empty text.
QString FormatovatVerzi(const QString &fourPartVersion);

// Rights text of the About box for the given current year.
QString TextAutorskychPrav(int rok);

// Builds the About window without showing it.
std::unique_ptr<QDialog> VytvoritOProgramu(Prompts &prompts, QWidget *parent, const QString &titul,
                                           const QString &verze, const QString &licence);

// Builds the About window, shows it modally and frees it.
void ZobrazitOProgramu(Prompts &prompts, QWidget *parent, const QString &titul, const QString &verze,
                       const QString &licence);
