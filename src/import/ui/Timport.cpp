/*
 * Dialog that loads records from an XML or tab-separated file into an in-memory table with the
 * chosen database table's columns. The user can edit them in a grid before they are written to the
 * database. Tl_OtevritSouborClick reopens m_tabulka with the target's columns and then loads the
 * file into it. Tl_ImportClick passes the table to ImportovatZaznamy. m_neimportovano says whether
 * loaded or edited records are still unwritten, and done asks before discarding them. The counter
 * and the navigator buttons follow m_tabulka through its dataChanged and currentChanged signals.
 */
#include "import/ui/Timport.h"
#include "ui_Timport.h"

#include <exception>

#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QToolButton>

#include "database/DatabaseError.h"
#include "database/Query.h"
#include "import/LoadError.h"
#include "import/NacitaniSouboru.h"
#include "import/ZapisImportu.h"
#include "import/ui/ColumnBackgroundDelegate.h"
#include "ui/AccessibleLabel.h"
#include "ui/DatasetModel.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"
#include "ui/Zpravy.h"

Timport::Timport(Connection &conn, Query &dotaz, const QStringList &tabulky, Prompts &prompts,
                 QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::Timport>()), m_spojeni(conn), m_dotaz(dotaz),
      m_prompts(prompts), m_pozadi(new ColumnBackgroundDelegate(QColor(230, 230, 230), this))
{
    m_ui->setupUi(this);
    // The navigator shows the same pictures as the main window's record buttons.
    const QPair<QToolButton *, QStyle::StandardPixmap> navigator[] = {
        {m_ui->DBNavigator1_Prvni, QStyle::SP_MediaSkipBackward},
        {m_ui->DBNavigator1_Predchozi, QStyle::SP_ArrowLeft},
        {m_ui->DBNavigator1_Nasledujici, QStyle::SP_ArrowRight},
        {m_ui->DBNavigator1_Posledni, QStyle::SP_MediaSkipForward},
    };
    for (const auto &n : navigator) {
        // The arrow type is cleared so that the tool button shows its icon.
        n.first->setArrowType(Qt::NoArrow);
        n.first->setIcon(style()->standardIcon(n.second));
    }
    setWindowTitle(QStringLiteral("Import záznamů"));
    // Names for screen readers where the controls show no caption of their own.
    m_ui->CB_Tabulky->setAccessibleName(QStringLiteral("Tabulka pro import"));
    m_ui->DBNavigator1_Prvni->setAccessibleName(QStringLiteral("První záznam"));
    m_ui->DBNavigator1_Predchozi->setAccessibleName(QStringLiteral("Předchozí záznam"));
    m_ui->DBNavigator1_Nasledujici->setAccessibleName(QStringLiteral("Následující záznam"));
    m_ui->DBNavigator1_Posledni->setAccessibleName(QStringLiteral("Poslední záznam"));
    m_ui->DBGrid1->setAccessibleName(QStringLiteral("Importované záznamy"));
    m_ui->DBGrid1->setAccessibleDescription(
        QStringLiteral("Záznamy načtené ze souboru; hodnoty lze před importem upravit."));
    m_ui->La_Pocitadlo->setAccessibleName(QStringLiteral("Počítadlo záznamů"));
    m_ui->La_Soubor->setAccessibleName(QStringLiteral("Načtený soubor"));
    // They show changing values: the text stays readable beside the name.
    AccessibleLabel::install(m_ui->La_Pocitadlo);
    AccessibleLabel::install(m_ui->La_Soubor);
    // The counter and file labels start empty. The layout label appears only after a tab-separated
    // load.
    m_ui->La_Pocitadlo->clear();
    m_ui->La_Soubor->clear();
    m_ui->La_Rozlozeni->hide();
    m_ui->CB_Tabulky->clear();
    m_ui->CB_Tabulky->addItems(tabulky);
    // No table is preselected, and Tl_OtevritSouborClick refuses to load until the user picks one.
    m_ui->CB_Tabulky->setCurrentIndex(-1);

    m_ui->DBGrid1->setDataset(&m_tabulka);
    // Grid edits write into m_tabulka, and an edit that is refused comes back through editFailed.
    m_ui->DBGrid1->datasetModel()->setEditable(true);
    connect(m_ui->DBGrid1->datasetModel(), &DatasetModel::editFailed, this,
            [this](const QString &zprava) { ZobrazitChybu(zprava); });
    // The model reports a change of its own only for a value the user typed.
    connect(m_ui->DBGrid1->datasetModel(), &QAbstractItemModel::dataChanged, this,
            [this] { m_neimportovano = true; });

    // Any change to the data or to the current record refreshes the counter and the navigator.
    connect(&m_tabulka, &Dataset::dataChanged, this, &Timport::DataSource1DataChange);
    connect(&m_tabulka, &Dataset::currentChanged, this, &Timport::DataSource1DataChange);
    connect(m_ui->DBNavigator1_Prvni, &QToolButton::clicked, &m_tabulka, &Dataset::first);
    connect(m_ui->DBNavigator1_Predchozi, &QToolButton::clicked, &m_tabulka, &Dataset::prior);
    connect(m_ui->DBNavigator1_Nasledujici, &QToolButton::clicked, &m_tabulka, &Dataset::next);
    connect(m_ui->DBNavigator1_Posledni, &QToolButton::clicked, &m_tabulka, &Dataset::last);
    connect(m_ui->Tl_OtevritSoubor, &QPushButton::clicked, this, &Timport::Tl_OtevritSouborClick);
    connect(m_ui->Tl_Import, &QPushButton::clicked, this, &Timport::Tl_ImportClick);
    // Sets the enabled state of the buttons for the table, which is not yet open. The counter text
    // written here is then cleared, so the window opens with the counter empty.
    DataSource1DataChange();
    m_ui->La_Pocitadlo->clear();
}

Timport::~Timport() = default;

void Timport::done(int result)
{
    // Esc or the close button must not drop loaded or edited records unasked.
    if (m_neimportovano && m_tabulka.isActive() && m_tabulka.recordCount() > 0 &&
        PolozitOtazku(m_prompts, QStringLiteral(" "), QStringLiteral("Pozor"),
                      QStringLiteral("Načtené záznamy nebyly importovány do databáze. Zavřít okno a záznamy "
                                     "zahodit?"),
                      QString(), this) != Prompts::Yes)
        return;
    // Closing the table drops its records. The flag is reset so that nothing is asked again.
    if (m_tabulka.isActive())
        m_tabulka.close();
    m_neimportovano = false;
    QDialog::done(result);
}

void Timport::DataSource1DataChange()
{
    const int k = m_tabulka.recNo();
    const int n = m_tabulka.recordCount();
    // Example: k = 1, n = 5 shows "1 z 5", disables First and Previous, and enables Next and Last.
    m_ui->La_Pocitadlo->setText(QStringLiteral("%1 z %2").arg(k).arg(n));
    m_ui->DBNavigator1_Prvni->setEnabled(k > 1);
    m_ui->DBNavigator1_Predchozi->setEnabled(k > 1);
    m_ui->DBNavigator1_Nasledujici->setEnabled(k < n);
    m_ui->DBNavigator1_Posledni->setEnabled(k < n);
}

void Timport::ZobrazitRozlozeni(const TsvLayout &rozlozeni)
{
    // Nothing was read from the file: no header line, or the file could not be opened.
    if (rozlozeni.fieldOfColumn.isEmpty())
        return;
    // The prefix says whether the fields were matched by header names or by position; describe
    // lists the source of each column.
    m_ui->La_Rozlozeni->setText(
        (rozlozeni.byName ? QStringLiteral("Pole souboru podle názvů v prvním řádku: ")
                          : QStringLiteral("Pole souboru v pořadí (první řádek se přeskakuje): ")) +
        rozlozeni.describe(m_tabulka.fieldDefs()));
    m_ui->La_Rozlozeni->show();
}

void Timport::ZobrazitChybu(const QString &zprava)
{
    ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Chyba"), zprava, QString(), this);
}

void Timport::NastavitSloupceMrizky()
{
    DatasetGrid *mrizka = m_ui->DBGrid1;
    const int sloupcu = mrizka->model()->columnCount();
    // Widths and delegates are reset for every column first, since delegates stay set by column
    // index from an earlier table.
    for (int c = 0; c < sloupcu; ++c) {
        mrizka->setColumnWidth(c, 60);
        mrizka->setItemDelegateForColumn(c, nullptr);
    }
    if (sloupcu > 0) {
        mrizka->setColumnWidth(0, 30);
        mrizka->setItemDelegateForColumn(0, m_pozadi);
    }
}

void Timport::PripravitTabulkuImportu(const QString &tabulka)
{
    // Reopening with the current target's column definitions drops the records of any earlier
    // load, so the file fills an empty table.
    if (m_tabulka.isActive())
        m_tabulka.close();
    m_tabulka.open(DefinicePoliTabulky(m_spojeni, m_dotaz, tabulka));
    NastavitSloupceMrizky();
}

void Timport::Tl_OtevritSouborClick()
{
    // Loading needs a target table, because its columns give the in-memory table its shape.
    if (m_ui->CB_Tabulky->currentIndex() < 0) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Není vybraná tabulka pro import dat."), this);
        m_ui->CB_Tabulky->setFocus();
        return;
    }
    // Labels from the previous load are cleared before the file dialog opens.
    m_ui->La_Soubor->clear();
    m_ui->La_Rozlozeni->clear();
    m_ui->La_Rozlozeni->hide();

    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Vyberte soubor ...");
    dialog.filter = QStringLiteral("Dokument XML|*.xml|Dokument CSV|*.csv");
    // The filter alternates descriptions and patterns: index 1 is the XML pair and 2 the CSV pair,
    // matching the branches below.
    dialog.filterIndex = 1;
    dialog.mustExist = true;
    const Prompts::FileChoice volba = m_prompts.openFile(this, dialog);
    // A cancelled choice returns here, leaving the loaded records and m_neimportovano as they
    // were.
    if (!volba.accepted || volba.fileName.isEmpty())
        return;
    try {
        // A path that is not a regular file is refused before the table is reopened, so the
        // earlier records stay.
        if (!QFileInfo(volba.fileName).isFile())
            throw LoadError(QStringLiteral("Soubor nebyl nalezen."));
        m_ui->La_Soubor->setText(volba.fileName);
        PripravitTabulkuImportu(m_ui->CB_Tabulky->currentText());
        // The filter chosen in the dialog decides the format, not the file's extension.
        if (volba.filterIndex == 1) {
            NacistXML(m_tabulka, volba.fileName);
            ZobrazitInformaci(m_prompts, QStringLiteral("Import"),
                              QStringLiteral("Dokument XMl je zpracován."), this);
        } else if (volba.filterIndex == 2) {
            TsvLayout rozlozeni;
            try {
                NacistCSV(m_tabulka, volba.fileName, &rozlozeni);
            } catch (...) {
                ZobrazitRozlozeni(rozlozeni);
                throw;
            }
            ZobrazitRozlozeni(rozlozeni);
        }
    } catch (const std::exception &) {
        // Any std::exception from checking, reopening or loading is shown. Records stored before
        // the failure stay in the table.
        ZobrazitChybu(currentErrorMessage());
    }
    // Records kept from before a refused one count as loaded too.
    m_neimportovano = m_tabulka.isActive() && m_tabulka.recordCount() > 0;
}

void Timport::Tl_ImportClick()
{
    // An empty or closed table is refused before the user is asked anything.
    if (!m_tabulka.isActive() || m_tabulka.recordCount() == 0) {
        ZobrazitInformaci(m_prompts, QStringLiteral("Import"), QStringLiteral("Tabulka není naplněná daty."),
                          this);
        return;
    }
    const QString tabulka = m_ui->CB_Tabulky->currentText();
    if (PolozitOtazku(m_prompts, QStringLiteral(" "), QStringLiteral("Import do tabulky ") + tabulka,
                      QStringLiteral("Opravdu chcete importovat záznamy v této tabulce do databáze?"),
                      QString(), this) != Prompts::Yes)
        return;
    try {
        {
            // The wait cursor has its own scope, so it is restored before any message appears.
            WaitCursor kurzor;
            // On failure, ImportovatZaznamy undoes its own work and throws, and m_tabulka keeps
            // its records so the user can correct them and try again.
            ImportovatZaznamy(m_spojeni, m_dotaz, m_tabulka, tabulka);
        }
        // Only a completed import clears the flag, so closing the window afterwards asks nothing.
        m_neimportovano = false;
        ZobrazitInformaci(m_prompts, QStringLiteral("Import"), QStringLiteral("Import je dokončen."), this);
    } catch (const std::exception &) {
        ZobrazitChybu(currentErrorMessage());
    }
}
