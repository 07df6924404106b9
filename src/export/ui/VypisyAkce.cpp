/*
 * Opens four text listings of a dataset in the Prompts text viewer: its properties, one column,
 * the current row and one memo value. Each public function checks its preconditions first. A
 * failed check is answered with a message, or silently for a bad column index. The text and title
 * come from the Vypisy functions, and ukazat shows them in an unwrapped, fixed-font, editable
 * viewer.
 */
#include "export/ui/VypisyAkce.h"

#include "database/Dataset.h"
#include "export/Vypisy.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"
#include "ui/Zpravy.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

void ukazat(Prompts &prompts, QWidget *owner, const QString &titul, const QString &text, int width,
            int height)
{
    Prompts::TextViewer viewer;
    viewer.title = titul;
    viewer.text = text;
    viewer.width = width;
    viewer.height = height;
    viewer.wordWrap = false;
    viewer.scrollBars = 3;
    viewer.fixedFont = true;
    viewer.readOnly = false;
    prompts.showText(owner, viewer);
}

// The column, row and memo listings need an open result with at least one record.
bool maZaznamy(Prompts &prompts, QWidget *owner, Dataset *dataset)
{
    if (!dataset || !dataset->isActive()) {
        ZobrazitZpravu(prompts, QStringLiteral("Dataset není otevřený."), owner);
        return false;
    }
    if (dataset->recordCount() == 0) {
        ZobrazitZpravu(prompts, QStringLiteral("Dataset neobsahuje ani jeden záznam."), owner);
        return false;
    }
    return true;
}

} // namespace

void VypisInfo(Prompts &prompts, QWidget *owner, Dataset *dataset)
{
    // Properties need only an open dataset; an empty result is still described.
    if (!dataset || !dataset->isActive()) {
        ZobrazitZpravu(prompts, QStringLiteral("Není otevřený žádný DataSet..."), owner);
        return;
    }
    ukazat(prompts, owner, TitulVlastnosti(), TextVlastnostiDatasetu(*dataset), 600, 500);
}

void VypisSloupce(Prompts &prompts, QWidget *owner, Dataset *dataset, int selectedColumn)
{
    if (!maZaznamy(prompts, owner, dataset))
        return;
    // Without a selected column there is nothing to list.
    if (selectedColumn < 0 || selectedColumn >= dataset->fieldCount())
        return;
    QString text;
    {
        // The wait cursor covers only building the text and is restored before the viewer shows.
        WaitCursor cursor;
        text = TextSloupce(*dataset, selectedColumn);
    }
    ukazat(prompts, owner, TitulSloupce(dataset->field(selectedColumn).name), text, 600, 600);
}

void VypisRadku(Prompts &prompts, QWidget *owner, Dataset *dataset)
{
    if (!maZaznamy(prompts, owner, dataset))
        return;
    // With no current row the first record is used; the title counts from 1, so row 0 shows as 1.
    const int row = dataset->currentRow() >= 0 ? dataset->currentRow() : 0;
    ukazat(prompts, owner, TitulRadku(row + 1), TextRadku(*dataset, row, dataset->settings()), 600, 600);
}

void VypisMemo(Prompts &prompts, QWidget *owner, Dataset *dataset, int selectedColumn)
{
    if (!maZaznamy(prompts, owner, dataset))
        return;
    // An out-of-range column returns without a message, as in VypisSloupce.
    if (selectedColumn < 0 || selectedColumn >= dataset->fieldCount())
        return;
    const int row = dataset->currentRow() >= 0 ? dataset->currentRow() : 0;
    ukazat(prompts, owner, TitulMemo(dataset->field(selectedColumn).name, row + 1),
           TextMemo(*dataset, row, selectedColumn), 600, 600);
}
