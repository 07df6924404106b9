#pragma once

#include <QStringList>

class QCoreApplication;

// Qt's own texts (file dialogs, standard buttons, the editor's context menu) in Czech, like the
// rest of the program, from the translations installed with Qt: qtbase and QScintilla's. Returns
// the catalogues it loaded; one that is missing leaves those texts in English.
QStringList installCzechTranslations(QCoreApplication &app);
