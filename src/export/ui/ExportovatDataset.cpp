#include "export/ui/ExportovatDataset.h"

#include "database/Dataset.h"
#include "export/ExportFormats.h"
#include "ui/Prompts.h"
#include "ui/Zpravy.h"

#include <QFileInfo>

namespace {

const QString kTitulek = QStringLiteral("Export datasetu");

} // namespace

void ExportovatDataset(Prompts &prompts, QWidget *owner, Dataset &dataset, const QString &navrh,
                       const std::vector<int> &order)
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
    dialog.overwritePrompt = false;
    const Prompts::FileChoice volba = prompts.saveFile(owner, dialog);
    const std::vector<ExportFormat> &formaty = exportFormats();
    if (!volba.accepted || volba.filterIndex < 1 || volba.filterIndex > int(formaty.size()))
        return;
    const ExportFormat &format = formaty[size_t(volba.filterIndex - 1)];
    const QString file = format.withExtension(volba.fileName);
    if (QFileInfo::exists(file) &&
        PolozitOtazku(
            prompts, kTitulek, QStringLiteral("Pozor"),
            QStringLiteral("Soubor s tímto jménom na určené cestě už existuje. Chcete soubor přepsat?"),
            QString(), owner) != Prompts::Yes)
        return;
    format.save(dataset, file, ExportOptions(), order);
}
