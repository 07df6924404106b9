#include "import/ZapisImportu.h"

#include "database/Connection.h"
#include "database/ControlsSuspension.h"
#include "database/DatabaseError.h"
#include "database/MemoryDataset.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "import/ImportError.h"
#include "import/NacitaniSouboru.h"

namespace {

const char kSavepoint[] = "VELURION_IMPORT";

void execute(Connection &spojeni, const QString &sql)
{
    Query q(spojeni);
    q.setSql(sql);
    q.execSql();
}

// Undoes a failed import, and only the import: work the transaction held before it stays (see
// savepoint). A second failure must not hide the first one.
void Vratit(Connection &spojeni, Query &cil, bool savepoint)
{
    try {
        if (savepoint && spojeni.transaction().isActive()) {
            execute(spojeni, QStringLiteral("ROLLBACK TO SAVEPOINT ") + QLatin1String(kSavepoint));
            execute(spojeni, QStringLiteral("RELEASE SAVEPOINT ") + QLatin1String(kSavepoint));
        } else if (spojeni.transaction().isActive()) {
            spojeni.transaction().rollback();
        }
    } catch (const DatabaseError &) {
        // The import must not stay half-written: then the whole transaction goes.
        spojeni.transaction().rollbackQuietly();
    }
    try {
        cil.cancelUpdates();
        cil.close();
    } catch (const DatabaseError &) {
    }
}

} // namespace

QVector<FieldDef> DefinicePoliTabulky(Connection &spojeni, Query &dotaz, const QString &tabulka)
{
    dotaz.close();
    // A transaction started only for this read ends with it, so that an active transaction at the
    // import always holds someone's work.
    const bool vlastni = !spojeni.transaction().isActive();
    try {
        dotaz.setSql(QStringLiteral("SELECT * FROM ") + quoteIdentifier(tabulka));
        dotaz.openWithoutRows();
        const QVector<FieldDef> defs = dotaz.fieldDefs();
        dotaz.close();
        if (vlastni && spojeni.transaction().isActive())
            spojeni.transaction().commit();
        return defs;
    } catch (...) {
        dotaz.close();
        if (vlastni)
            spojeni.transaction().rollbackQuietly();
        throw;
    }
}

void ImportovatZaznamy(Connection &spojeni, Query &cil, Dataset &zdroj, const QString &tabulka)
{
    ControlsSuspension zdrojStoji(zdroj);
    int cislo = 0; // the source record being written, 1-based; 0 before and after the copy
    // Work the transaction already holds is not the import's to undo: a savepoint marks where the
    // import begins.
    const bool savepoint = spojeni.transaction().isActive();
    try {
        if (savepoint)
            execute(spojeni, QStringLiteral("SAVEPOINT ") + QLatin1String(kSavepoint));
        cil.close();
        // The records go after those the table holds, which need not be read for it.
        cil.setSql(QStringLiteral("SELECT * FROM ") + quoteIdentifier(tabulka));
        cil.openWithoutRows();
        ControlsSuspension cilStoji(cil);
        if (zdroj.fieldCount() > cil.fieldCount())
            throw ImportError(QStringLiteral("Tabulka %1 má méně sloupců (%2) než importované záznamy (%3). "
                                             "Nic nebylo zapsáno; zvolte tabulku se všemi sloupci.")
                                  .arg(tabulka)
                                  .arg(cil.fieldCount())
                                  .arg(zdroj.fieldCount()),
                              0);
        const int predtim = cil.recordCount();
        const int sloupcu = zdroj.fieldCount();
        const int zaznamu = zdroj.recordCount();
        for (int row = 0; row < zaznamu; ++row) {
            cislo = row + 1;
            const int r = cil.append();
            for (int i = 0; i < sloupcu; ++i)
                cil.setValue(r, i, zdroj.value(row, i));
            cil.post();
        }
        cislo = 0;
        if (!spojeni.transaction().isActive())
            spojeni.transaction().start();
        try {
            cil.applyUpdates();
        } catch (const DatabaseError &) {
            if (cil.failedRow() >= predtim)
                cislo = cil.failedRow() - predtim + 1;
            throw;
        }
        spojeni.transaction().commit();
        cil.close();
    } catch (const DatabaseError &e) {
        Vratit(spojeni, cil, savepoint);
        if (cislo > 0)
            throw ImportError(
                QStringLiteral("Import záznamu č. %1 selhal:\r\n%2").arg(cislo).arg(errorMessage(e)), cislo);
        throw ImportError(QStringLiteral("Import selhal:\r\n%1").arg(errorMessage(e)), 0);
    } catch (...) {
        Vratit(spojeni, cil, savepoint);
        throw;
    }
}

void loadImportFile(MemoryDataset &records, const QString &file, const QString &format)
{
    const QString kind = format.toLower();
    if (kind == QLatin1String("xml"))
        NacistXML(records, file);
    else if (kind == QLatin1String("tsv"))
        NacistCSV(records, file);
    else
        throw ImportError(QStringLiteral("Neznámý formát souboru: %1").arg(format), 0);
}

void ImportovatSoubor(Connection &spojeni, const QString &tabulka, const QString &soubor,
                      const QString &format)
{
    const QString druh = format.toLower();
    if (druh != QLatin1String("xml") && druh != QLatin1String("tsv"))
        throw ImportError(QStringLiteral("Neznámý formát souboru: %1").arg(format), 0);
    Query dotaz(spojeni);
    MemoryDataset tabulkaImportu;
    tabulkaImportu.open(DefinicePoliTabulky(spojeni, dotaz, tabulka));
    loadImportFile(tabulkaImportu, soubor, druh);
    if (tabulkaImportu.recordCount() == 0)
        throw ImportError(QStringLiteral("Tabulka není naplněná daty."), 0);
    ImportovatZaznamy(spojeni, dotaz, tabulkaImportu, tabulka);
}
