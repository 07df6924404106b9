#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts the installed catalogues lack: the editor's context menu (QScintilla's catalogue has no
// items for it) and the file types of the file dialog (Qt's catalogue has them under an older
// context).
class MissingTextsTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char * /*disambiguation*/,
                      int /*n*/) const override
    {
        static const char *const texts[][3] = {
            {"QsciScintilla", "&Undo", "&Zpět"},
            {"QsciScintilla", "&Redo", "Z&novu"},
            {"QsciScintilla", "Cu&t", "Vyjmou&t"},
            {"QsciScintilla", "&Copy", "&Kopírovat"},
            {"QsciScintilla", "&Paste", "&Vložit"},
            {"QsciScintilla", "Delete", "&Smazat"},
            {"QsciScintilla", "Select All", "V&ybrat vše"},
            {"QAbstractFileIconProvider", "Folder", "Složka"},
            {"QAbstractFileIconProvider", "Drive", "Disk"},
            {"QAbstractFileIconProvider", "File", "Soubor"},
            {"QAbstractFileIconProvider", "%1 File", "Soubor %1"},
        };
        if (!context || !sourceText)
            return QString();
        for (const auto &text : texts) {
            if (qstrcmp(context, text[0]) == 0 && qstrcmp(sourceText, text[1]) == 0)
                return QString::fromUtf8(text[2]);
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
    app.installTranslator(new MissingTextsTranslator(&app));
    return loaded;
}
