/*
 * Runs the export dialog for one dataset. An inactive or empty dataset is refused with a message.
 * Otherwise it asks for a file name and format until the chosen folder exists, applies the
 * format's extension, and asks before overwriting. The chosen ExportFormat then writes the file.
 */
#include "export/ui/ExportovatDataset.h"

#include "database/Dataset.h"
#include "export/ExportFormats.h"
#include "ui/Prompts.h"
#include "ui/Zpravy.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kTitulek = QStringLiteral("Export datasetu");

} // namespace

void ExportovatDataset(Prompts &prompts, QWidget *owner, Dataset &dataset, const QString &navrh)
{
    if (!dataset.isActive()) {
        ZobrazitInformaci(prompts, kTitulek, QStringLiteral("Databáze není aktivní ..."), owner);
        return;
    }
    if (dataset.recordCount() == 0) {
        ZobrazitInformaci(prompts, kTitulek, QStringLiteral("Databáze neobsahuje žádný záznam ..."), owner);
        return;
    }
    Prompts::FileDialog dialog;
    dialog.filter = exportFilter();
    dialog.fileName = navrh;
    dialog.defaultSuffix.clear();
    dialog.filterIndex = 1;
    // The dialog's own overwrite question is off because the name is checked only after
    // withExtension may have changed it.
    dialog.overwritePrompt = false;
    const std::vector<ExportFormat> &formaty = exportFormats();
    Prompts::FileChoice volba;
    for (;;) {
        volba = prompts.saveFile(owner, dialog);
        // filterIndex is 1-based and must name one of the formats; a cancel or any other index
        // ends without writing anything.
        if (!volba.accepted || volba.filterIndex < 1 || volba.filterIndex > int(formaty.size()))
            return;
        // A folder that does not exist would fail only after the dialog is gone: ask again.
        const QFileInfo slozka(QFileInfo(volba.fileName).absolutePath());
        if (slozka.isDir())
            break;
        ZobrazitZpravu(prompts,
                       QStringLiteral("Složka \"%1\" neexistuje. Zvolte jinou složku.")
                           .arg(QDir::toNativeSeparators(slozka.filePath())),
                       owner);
        // The dialog reopens with the rejected name and format already filled in.
        dialog.fileName = volba.fileName;
        dialog.filterIndex = volba.filterIndex;
    }
    const ExportFormat &format = formaty[size_t(volba.filterIndex - 1)];
    const QString file = format.withExtension(volba.fileName);
    if (QFileInfo::exists(file) &&
        PolozitOtazku(
            prompts, kTitulek, QStringLiteral("Pozor"),
            QStringLiteral("Soubor s tímto jménom na určené cestě už existuje. Chcete soubor přepsat?"),
            QString(), owner) != Prompts::Yes)
        return;
    format.save(dataset, file);
}
