#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The editor's context menu: the catalogue Debian ships with QScintilla lacks its items.
class EditorMenuTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char * /*disambiguation*/,
                      int /*n*/) const override
    {
        static const char *const items[][2] = {
            {"&Undo", "&Zpět"},
            {"&Redo", "Z&novu"},
            {"Cu&t", "Vyjmou&t"},
            {"&Copy", "&Kopírovat"},
            {"&Paste", "&Vložit"},
            {"Delete", "&Smazat"},
            {"Select All", "V&ybrat vše"},
        };
        if (qstrcmp(context, "QsciScintilla") != 0 || !sourceText)
            return QString();
        for (const auto &item : items) {
            if (qstrcmp(sourceText, item[0]) == 0)
                return QString::fromUtf8(item[1]);
        }
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

QStringList installCzechTranslations(QCoreApplication &app)
{
    QStringList loaded;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The program speaks Czech whatever the system's language, so Qt's texts do too.
    for (const char *catalogue : {"qtbase", "qscintilla"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QLocale(QLocale::Czech, QLocale::Czechia), QString::fromLatin1(catalogue),
                             QStringLiteral("_"), folder) &&
            app.installTranslator(translator)) {
            loaded << QString::fromLatin1(catalogue);
        } else {
            delete translator;
        }
    }
    // Installed last, so it is asked first.
    app.installTranslator(new EditorMenuTranslator(&app));
    return loaded;
}
