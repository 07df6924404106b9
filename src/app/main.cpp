#include "app/Application.h"
#include "app/THlavni.h"
#include "app/Translations.h"
#include "ui/QtPrompts.h"

#include <QFileInfo>
#include <QTimer>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    installCzechTranslations(app);
    // A file given on the command line opens as if chosen in the open dialog. A relative name is
    // resolved now: the window moves the current folder (to LibraryWin) when it starts.
    const QStringList args = QCoreApplication::arguments();
    QString file;
    if (args.size() > 1) {
        file = args.at(1);
        if (QFileInfo::exists(file))
            file = QFileInfo(file).absoluteFilePath();
    }
    QtPrompts prompts;
    THlavni window(prompts);
    app.setErrorHandler([&window](const QString &message) { window.ZobrazitChybu(message); });
    window.show();
    if (!file.isEmpty())
        QTimer::singleShot(0, &window, [&window, file] { window.OtevritZPrikazoveRadky(file); });
    return app.exec();
}
