#include "app/Application.h"
#include "app/THlavni.h"
#include "ui/QtPrompts.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    // Qt's own buttons and dialogs speak Czech like the rest of the program.
    QTranslator qtCzech;
    if (qtCzech.load(QLocale(QLocale::Czech), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtCzech);
    QtPrompts prompts;
    THlavni window(prompts);
    app.setErrorHandler([&window](const QString &message) { window.ZobrazitChybu(message); });
    window.show();

    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1) {
        // A file given on the command line opens as if chosen in the open dialog.
        QString file = args.at(1);
        if (QFileInfo::exists(file))
            file = QFileInfo(file).absoluteFilePath();
        QTimer::singleShot(0, &window, [&window, file] { window.OtevritZPrikazoveRadky(file); });
    }
    return app.exec();
}
