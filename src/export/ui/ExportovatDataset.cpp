#include "export/ui/ExportovatDataset.h"

#include "database/Dataset.h"
#include "export/ExportCSV.h"
#include "export/ExportDataset.h"
#include "export/ExportHTML.h"
#include "export/ExportJSON.h"
#include "export/ExportSQL.h"
#include "export/ExportXML.h"
#include "ui/Prompts.h"
#include "ui/Zpravy.h"

#include <QFileInfo>

namespace {

struct Format
{
    const char *popis;
    const char *pripona;
};

const Format kFormaty[] = {
    {"Dokument XML", ".xml"},
    {"Format JSON", ".json"},
    {"Výpis SQL", ".sql"},
    {"Database CSV", ".csv"},
    {"Dokument HTML", ".html"},
    {"Formát Dataset Lazarus", ".ds"},
    {"Formát Dataset Compress", ".dsz"},
};
const int kPocetFormatu = int(sizeof kFormaty / sizeof kFormaty[0]);

const QString kTitulek = QStringLiteral("Export datasetu");

void zapsat(Dataset &dataset, const QString &file, int typ)
{
    switch (typ) {
    case 1:
        UlozitXML(dataset, file);
        break;
    case 2:
        UlozitJSON(dataset, file);
        break;
    case 3:
        UlozitSQL(dataset, file);
        break;
    case 4:
        UlozitCSV(dataset, file, true, QLatin1Char('|'));
        break;
    case 5:
        UlozitHTML(dataset, file, QStringLiteral("tabulka"), true);
        break;
    case 6:
        UlozitDataset(dataset, file);
        break;
    case 7:
        UlozitDatasetKomprimovany(dataset, file);
        break;
    default:
        break;
    }
}

} // namespace

QString FiltrExportu()
{
    QStringList parts;
    for (const Format &f : kFormaty) {
        const QString pripona = QString::fromLatin1(f.pripona);
        parts << QString::fromUtf8(f.popis) + QStringLiteral(" (*") + pripona + QStringLiteral(")|*") +
                     pripona;
    }
    return parts.join(QLatin1Char('|'));
}

QString PriponaExportu(int typ)
{
    if (typ < 1 || typ > kPocetFormatu)
        return QString();
    return QString::fromLatin1(kFormaty[typ - 1].pripona);
}

QString UpravitPriponu(const QString &file, int typ)
{
    const QString x = PriponaExportu(typ);
    const qsizetype slozka = qMax(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    const qsizetype tecka = file.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the last component (".profile") does not begin an extension.
    if (tecka <= slozka + 1)
        return file + x;
    QString pripona = file.mid(tecka);
    for (QChar &c : pripona) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    if (pripona != x)
        return file.left(tecka) + x;
    return file;
}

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
    dialog.filter = FiltrExportu();
    dialog.fileName = navrh;
    dialog.defaultSuffix.clear();
    dialog.filterIndex = 1;
    dialog.overwritePrompt = false;
    const Prompts::FileChoice volba = prompts.saveFile(owner, dialog);
    if (!volba.accepted || volba.filterIndex < 1 || volba.filterIndex > kPocetFormatu)
        return;
    const QString file = UpravitPriponu(volba.fileName, volba.filterIndex);
    if (QFileInfo::exists(file) &&
        PolozitOtazku(
            prompts, kTitulek, QStringLiteral("Pozor"),
            QStringLiteral("Soubor s tímto jménom na určené cestě už existuje. Chcete soubor přepsat?"),
            QString(), owner) != Prompts::Yes)
        return;
    zapsat(dataset, file, volba.filterIndex);
}
