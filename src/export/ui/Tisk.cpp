/*
 * Writes a dataset of at most kLimitTisku records as report.html in the given folder, then asks
 * Prompts to open it as a local URL. With an empty order it uses UlozitHTML. Otherwise it uses
 * writeDatasetToFile with an HTML writer, so the records follow the given order.
 */
#include "export/ui/Tisk.h"

#include "database/Dataset.h"
#include "export/ExportHTML.h"
#include "export/ExportOptions.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "ui/Prompts.h"
#include "ui/Zpravy.h"

#include <QDateTime>
#include <QFile>
#include <QUrl>

void Tisk(Prompts &prompts, QWidget *owner, Dataset *dataset, const QString &slozkaProgramu,
          const std::vector<int> &order)
{
    if (!dataset || !dataset->isActive()) {
        ZobrazitZpravu(prompts, QStringLiteral("Dataset není otevřený."), owner);
        return;
    }
    if (dataset->recordCount() == 0) {
        ZobrazitZpravu(prompts, QStringLiteral("Dataset neobsahuje ani jeden záznam."), owner);
        return;
    }
    // The limit itself is allowed: 2000 records pass, 2001 are refused.
    if (dataset->recordCount() > kLimitTisku) {
        ZobrazitZpravu(prompts,
                       QStringLiteral("Dataset obsahuje více záznamů než je povoleno pro výstup do HTML.\r\n"
                                      "Omezte výsledný dataset příkazem LIMIT případně ve spojení s úříkazem "
                                      "OFFSET."),
                       owner);
        return;
    }
    QString slozka = slozkaProgramu;
    // A folder without a trailing separator gets '/', so "prog" gives "prog/report.html"; an empty
    // folder leaves the bare name, relative to the working directory.
    if (!slozka.isEmpty() && !slozka.endsWith(QLatin1Char('/')) && !slozka.endsWith(QLatin1Char('\\')))
        slozka += QLatin1Char('/');
    const QString path = slozka + QStringLiteral("report.html");
    // Removing the old report first lets the final exists check stand for this call's output, as
    // long as the removal succeeds.
    if (QFile::exists(path))
        QFile::remove(path);
    const ExportOptions options;
    if (order.empty()) {
        UlozitHTML(*dataset, path, options.title, options.header);
    } else {
        // Taken once before writing, so the whole report carries a single time stamp.
        const QDateTime stamp = QDateTime::currentDateTime();
        writeDatasetToFile(
            *dataset, path,
            [&](Sink &sink) {
                return createHtmlWriter(sink, dataset->settings(), options.title, options.header, stamp);
            },
            order);
    }
    if (QFile::exists(path))
        prompts.openUrl(QUrl::fromLocalFile(path));
}
