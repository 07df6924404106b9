/*
 * Main window of the database client. It owns one connection and one result query shown in the
 * grid, plus a StatementSession that runs statements beside the window and signals start, log
 * lines, stopping and the result. FormCreate builds the session first, then the script,
 * transaction, metadata, admin and grid-editing helpers that share it; it loads history and
 * options with saving held off, then restores the editors' text. Menu and button handlers run
 * through bezpecne(), which turns any exception into an error box. NastavitStavOvladani recomputes
 * every enabled state after each change.
 */
#include "app/THlavni.h"
#include "ui_THlavni.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "about/Adresy.h"
#include "about/OProgramu.h"
#include "admin/ui/AdminTools.h"
#include "app/AccessibleNames.h"
#include "app/ScriptActions.h"
#include "app/ScriptTabs.h"
#include "app/SqlCompleter.h"
#include "app/TextEndCheck.h"
#include "app/ServerConnections.h"
#include "database/DatabaseError.h"
#include "database/DatabaseFileState.h"
#include "database/Error.h"
#include "database/Query.h"
#include "database/Struktura.h"
#include "database/TextTrim.h"
#include "database/Transaction.h"
#include "export/ui/ExportovatDataset.h"
#include "app/GridEditing.h"
#include "export/ui/GridActions.h"
#include "export/ui/Tisk.h"
#include "export/ui/VypisyAkce.h"
#include "history/EditorTabsFile.h"
#include "history/Historie.h"
#include "history/ui/MenuHistorie.h"
#include "history/ui/UsporadaniHistorie.h"
#include "import/ui/SpustitImport.h"
#include "metadata/DatabaseMetadata.h"
#include "metadata/ui/MetadataTools.h"
#include "ui/AccessibleLabel.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetModel.h"
#include "ui/Prohlizec.h"
#include "ui/Mnemonics.h"
#include "ui/Prompts.h"
#include "ui/SqlEditor.h"
#include "ui/Zpravy.h"
#include "workbench/CompletionCatalog.h"
#include "workbench/StatementHistory.h"
#include "workbench/VzorySQL.h"
#include "workbench/ui/ParameterPrompt.h"
#include "workbench/ui/TransactionActions.h"

namespace {
// Index of the last history slot; the history list holds kPosledni + 1 entries.
const int kPosledni = kPosledniIndexHistorie;

QString casovaZnacka()
{
    return StatementSession::timeStamp(QDateTime::currentDateTime());
}

// Settings keys of the two checkable options; both read as true when absent.
const char kVolbaPlanu[] = "PlanAStatistiky";
const char kVolbaEditoru[] = "ZachovatEditory";

} // namespace

THlavni::THlavni(Prompts &prompts, const QString &programFolder, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::THlavni>()), m_prompts(prompts)
{
    // setupUi must come before FormCreate, which uses the ui widgets throughout.
    ui->setupUi(this);
    m_SlozkaProgramu = programFolder;
    FormCreate();
}

THlavni::~THlavni()
{
    // The filter is installed only while a statement runs; removing it here covers a window
    // destroyed mid-run.
    qApp->removeEventFilter(this);
    // The grid's editing listens to the session and guards its runs: it goes first.
    delete std::exchange(m_gridEditing, nullptr);
    // A running statement ends before the connection it runs on goes away.
    m_session.reset();
    // The connection closes while every part of the window is still there: closing it closes the
    // result, whose signals must not reach a window that is half gone.
    disconnect(m_SQLQuery1, nullptr, this, nullptr);
    // MetadataTools was built with the connection, so it is released before the connection closes.
    m_metadata.reset();
    // The destructor must not throw, so a failing close is swallowed.
    try {
        m_IBConnection1.close();
    } catch (...) {
    }
    // The grid's model must not read a dataset that is going away.
    ui->DBGrid1->setDataset(nullptr);
}

QMenu *THlavni::menuHistorie() const
{
    return ui->HMenu_Historie;
}

QString THlavni::souborNastaveni() const
{
    return Settings(m_SlozkaProgramu).path();
}

void THlavni::FormCreate()
{
    // An empty folder falls back to the executable's directory. A trailing separator is added so
    // file names can be appended directly: "C:/Prog" becomes "C:/Prog/".
    if (m_SlozkaProgramu.isEmpty())
        m_SlozkaProgramu = QCoreApplication::applicationDirPath();
    if (!m_SlozkaProgramu.endsWith(QLatin1Char('/')) && !m_SlozkaProgramu.endsWith(QLatin1Char('\\')))
        m_SlozkaProgramu += QLatin1Char('/');
    // A client library placed in LibraryWin is found first; a missing folder is not an error.
    QDir::setCurrent(m_SlozkaProgramu + QStringLiteral("LibraryWin"));

    // The query runs on the window's connection; its three signals all refresh the record counter
    // and the enabled states.
    m_SQLQuery1 = new Query(m_IBConnection1, this);
    ui->DBGrid1->setDataset(m_SQLQuery1);
    connect(m_SQLQuery1, &Dataset::dataChanged, this, &THlavni::DataSource1DataChange);
    connect(m_SQLQuery1, &Dataset::currentChanged, this, &THlavni::DataSource1DataChange);
    connect(m_SQLQuery1, &Dataset::rowsAppended, this, &THlavni::DataSource1DataChange);
    // Creates m_session and m_Tl_Zastavit. ScriptActions, TransactionActions and GridEditing below
    // take these, so this call must come first.
    vytvoritOvladaniBehu();
    m_skripty = new ScriptActions(*this, m_prompts, m_IBConnection1, *m_session,
                                  {ui->PageControlSQL,
                                   {ui->SynEdit1, ui->SynEdit2, ui->SynEdit3, ui->SynEdit4},
                                   ui->HMenu,
                                   ui->Akce_KonecProgramu,
                                   ui->HMenu_Nastroje,
                                   ui->Akce_SpustitSQL,
                                   ui->Akce_VypisTabulek,
                                   ui->layoutPanel1,
                                   ui->Tl_SpustitSQL});
    m_transakce = new TransactionActions(*this, m_prompts, *m_session,
                                         {ui->HMenu_Nastroje,
                                          ui->layoutPanel1,
                                          m_Tl_Zastavit,
                                          ui->layoutPanel3,
                                          {ui->SynEdit1, ui->SynEdit2, ui->SynEdit3, ui->SynEdit4},
                                          m_SlozkaProgramu});
    m_metadata = std::make_unique<MetadataTools>(this, m_IBConnection1, m_prompts, m_SlozkaProgramu,
                                                 ui->PageControlSQL);
    // One reading of the catalogue, beside the window, serves the object tree and completion.
    connect(m_metadata.get(), &MetadataTools::metadataLoaded, this,
            [this](const std::shared_ptr<const DatabaseMetadata> &metadata) {
                // The same metadata snapshot rebuilds the completion catalogue and, while
                // connected, the table combo.
                m_skripty->completer().setCatalog(CompletionCatalog::fromMetadata(*metadata));
                obnovitSeznamTabulek(*metadata);
            });
    // When the session reports a metadata change, the catalogue is read again, which refreshes
    // completion and the table list.
    connect(m_session.get(), &StatementSession::metadataChanged, m_metadata.get(), &MetadataTools::refresh);
    // Output lines of the admin tools go into the log editor.
    m_admin =
        new AdminTools(this, m_IBConnection1, m_prompts, m_SlozkaProgramu, [this](const QStringList &lines) {
            for (const QString &line : lines)
                ui->SynEdit_log->appendLine(line);
        });
    new GridActions(ui->DBGrid1, m_prompts);
    // Kept so the destructor can delete it before the session it listens to.
    m_gridEditing = new GridEditing(ui->DBGrid1, *m_session, *m_SQLQuery1, m_prompts, this);
    describeMainWindow(this);

    // Initial heights of the two panes; only the first one grows when the window is resized.
    ui->Splitter1->setSizes({300, 247});
    ui->Splitter1->setStretchFactor(0, 1);
    ui->Splitter1->setStretchFactor(1, 0);

    // Icons: the desktop theme where it has them, the style's own otherwise.
    struct Ikona
    {
        QAction *action;
        const char *theme;
        QStyle::StandardPixmap fallback;
    };
    const Ikona ikony[] = {
        {ui->Akce_PripojitDatabazi, "network-connect", QStyle::SP_DialogOpenButton},
        {ui->Akce_OdpojitDatabazi, "network-disconnect", QStyle::SP_DialogCloseButton},
        {ui->Akce_NovaDatabaze, "document-new", QStyle::SP_FileIcon},
        {ui->Akce_SpustitSQL, "media-playback-start", QStyle::SP_MediaPlay},
        {ui->Akce_NaZacatek, "go-first", QStyle::SP_MediaSkipBackward},
        {ui->Akce_Vzad, "go-previous", QStyle::SP_ArrowLeft},
        {ui->Akce_Vpred, "go-next", QStyle::SP_ArrowRight},
        {ui->Akce_NaKonec, "go-last", QStyle::SP_MediaSkipForward},
        {ui->Akce_Export, "document-save-as", QStyle::SP_DialogSaveButton},
        {ui->Akce_Tisk, "document-print", QStyle::SP_FileDialogDetailedView},
        {ui->Akce_KonecProgramu, "application-exit", QStyle::SP_DialogCloseButton},
        {ui->Akce_OProgramu, "help-about", QStyle::SP_MessageBoxInformation},
        {ui->Akce_NapovedaOnLine, "help-contents", QStyle::SP_DialogHelpButton},
        {ui->Akce_Import, "document-import", QStyle::SP_ArrowDown},
        {ui->Akce_SirkaPoliMin, "format-justify-fill", QStyle::SP_ToolBarHorizontalExtensionButton},
        {ui->Akce_SirkaPoliPodleZahlavi, "format-justify-left", QStyle::SP_ToolBarHorizontalExtensionButton},
    };
    // fromTheme returns the style's pixmap when the desktop theme has no icon of that name.
    for (const Ikona &i : ikony)
        i.action->setIcon(QIcon::fromTheme(QString::fromLatin1(i.theme), style()->standardIcon(i.fallback)));
    ui->Tl_VzorySQL->setIcon(QIcon::fromTheme(QStringLiteral("insert-text"),
                                              style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    ui->Tl_VzorySQL->setAccessibleName(QStringLiteral("Základní SQL příkazy"));

    // Buttons show their action's caption, hint and image.
    const QPair<QToolButton *, QAction *> tlacitka[] = {
        {ui->Tl_PripojitDatabazi, ui->Akce_PripojitDatabazi},
        {ui->Tl_OdpojitDatabazi, ui->Akce_OdpojitDatabazi},
        {ui->Tl_SpustitSQL, ui->Akce_SpustitSQL},
        {ui->Tl_NaZacatek, ui->Akce_NaZacatek},
        {ui->Tl_Vzad, ui->Akce_Vzad},
        {ui->Tl_Vpred, ui->Akce_Vpred},
        {ui->Tl_NaKonec, ui->Akce_NaKonec},
        {ui->Tl_SirkaPoliMin, ui->Akce_SirkaPoliMin},
        {ui->Tl_SirkaPoliPodleZahlavi, ui->Akce_SirkaPoliPodleZahlavi},
        {ui->Tl_Export, ui->Akce_Export},
        {ui->Tl_Tisk, ui->Akce_Tisk},
    };
    // With a default action the button follows the action's enabled state, so NastavitStavOvladani
    // only has to set the actions.
    for (const auto &t : tlacitka)
        t.first->setDefaultAction(t.second);

    // The twenty history items; captions and visibility come from the history.
    for (int n = 1; n <= 20; ++n) {
        auto *item = ui->HMenu_Historie->addAction(QStringLiteral("Menu_Hist%1").arg(n));
        item->setObjectName(QStringLiteral("Menu_Hist%1").arg(n));
        item->setData(n);
        connect(item, &QAction::triggered, this, [this, item] { bezpecne([&] { Menu_Hist1Click(item); }); });
    }
    ui->HMenu_Historie->setIcon(
        QIcon::fromTheme(QStringLiteral("document-open-recent"), style()->standardIcon(QStyle::SP_DirIcon)));

    m_PMenu_SQL = new QMenu(this);
    m_PMenu_SQL->setObjectName(QStringLiteral("PMenu_SQL"));
    // NastavitVzorySQL finds these items again by their object names MI1..MIn, so the names must
    // not change.
    for (int k = 1; k <= VzorySQL::kPocet; ++k) {
        auto *item = m_PMenu_SQL->addAction(QStringLiteral("MI%1").arg(k));
        item->setObjectName(QStringLiteral("MI%1").arg(k));
        connect(item, &QAction::triggered, this, [this, item] { bezpecne([&] { MI1Click(item); }); });
    }
    m_PMenu_Vypis = new QMenu(this);
    m_PMenu_Vypis->setObjectName(QStringLiteral("PMenu_Vypis"));
    m_PMenu_Vypis->addAction(ui->Akce_Info);
    m_PMenu_Vypis->addAction(ui->Akce_VypisSloupce);
    m_PMenu_Vypis->addAction(ui->Akce_VypisRadku);
    m_PMenu_Vypis->addAction(ui->Akce_VypisMemo);
    m_PMenu_Vypis->setToolTipsVisible(true);

    propojitAkce();

    ui->CB_Tabulky->clear();
    vyprazdnitEditory();

    // Every slot is first filled with the free placeholder, so the list has kPosledni + 1 entries
    // even if loading finds fewer.
    m_SeznamHistorie.clear();
    for (int i = 0; i <= kPosledni; ++i)
        m_SeznamHistorie << kVolnaPolozka;
    // While the flag is set, option toggles do not write to the settings file. If loading throws,
    // the flag stays set, and later changes in this session are kept only in memory.
    bezpecne([&] {
        m_nastaveniJenVPameti = true;
        NacistHistorii(souborNastaveni(), m_SeznamHistorie, kPosledni);
        m_ucet = Settings(m_SlozkaProgramu).account();
        m_nastaveniJenVPameti = false;
    });
    // Constructed after the account is loaded, because it takes its user name. A successful server
    // attachment goes through dokoncitPripojeni, just as a local file does.
    m_servery = new ServerConnections(m_IBConnection1, m_prompts, souborNastaveni(), m_ucet.user, this,
                                      [this](const QString &name) { dokoncitPripojeni(name); });
    m_servery->addToMenu(ui->HMenu, ui->Akce_PripojitDatabazi);
    {
        // Blocked so that applying the stored value does not write it back through the toggled
        // handler. setMeasure is called explicitly below.
        const QSignalBlocker tiseji(m_Akce_PlanAStatistiky);
        m_Akce_PlanAStatistiky->setChecked(Settings(m_SlozkaProgramu).option(kVolbaPlanu, true));
    }
    {
        const QSignalBlocker tiseji(m_Akce_ZachovatEditory);
        m_Akce_ZachovatEditory->setChecked(Settings(m_SlozkaProgramu).option(kVolbaEditoru, true));
    }
    m_session->setMeasure(m_Akce_PlanAStatistiky->isChecked());
    // The transaction options are told whether the settings file may be written.
    m_transakce->loadOptions(!m_nastaveniJenVPameti);
    m_session->setHistoryPath(StatementHistory::defaultPath(m_SlozkaProgramu));
    ObnovitMenuHistorie(ui->HMenu_Historie, m_SeznamHistorie, kPosledni);
    NastavitVzorySQL();
    NastavitStavOvladani();
    ui->PageControlSQL->setCurrentIndex(0);
    ui->PageControlTAB->setCurrentIndex(0);
    ui->La_Soubor->clear();
    // Editor text is restored only when the keep option is on; a failure becomes an error box and
    // the window still opens.
    if (m_Akce_ZachovatEditory->isChecked())
        bezpecne([&] { obnovitEditory(); });
    // Every menu from the keyboard: access keys, F10 and Alt.
    Mnemonics::keepAssigned(ui->MainMenu1);
    for (QMenu *popup : {m_PMenu_SQL, m_PMenu_Vypis})
        Mnemonics::keepAssigned(popup);
    Mnemonics::installMenuKeys(this);
}

void THlavni::propojitAkce()
{
    const QPair<QAction *, void (THlavni::*)()> akce[] = {
        {ui->Akce_KonecProgramu, &THlavni::Akce_KonecProgramuExecute},
        {ui->Akce_NovaDatabaze, &THlavni::Akce_NovaDatabazeExecute},
        {ui->Akce_PripojitDatabazi, &THlavni::Akce_PripojitDatabaziExecute},
        {ui->Akce_UsporadatHistorii, &THlavni::Akce_UsporadatHistoriiExecute},
        {ui->Akce_OdpojitDatabazi, &THlavni::Akce_OdpojitDatabaziExecute},
        {ui->Akce_VypisTabulek, &THlavni::Akce_VypisTabulekExecute},
        {ui->Akce_SpustitSQL, &THlavni::Akce_SpustitSQLExecute},
        {ui->Akce_NaZacatek, &THlavni::Akce_NaZacatekExecute},
        {ui->Akce_Vzad, &THlavni::Akce_VzadExecute},
        {ui->Akce_Vpred, &THlavni::Akce_VpredExecute},
        {ui->Akce_NaKonec, &THlavni::Akce_NaKonecExecute},
        {ui->Akce_NapovedaOnLine, &THlavni::Akce_NapovedaOnLineExecute},
        {ui->Akce_Dokum, &THlavni::Akce_DokumExecute},
        {ui->Akce_Domu, &THlavni::Akce_DomuExecute},
        {ui->Akce_OProgramu, &THlavni::Akce_OProgramuExecute},
        {ui->Akce_SirkaPoliMin, &THlavni::Akce_SirkaPoliMinExecute},
        {ui->Akce_SirkaPoliPodleZahlavi, &THlavni::Akce_SirkaPoliPodleZahlaviExecute},
        {ui->Akce_Export, &THlavni::Akce_ExportExecute},
        {ui->Akce_Import, &THlavni::Akce_ImportExecute},
        {ui->Akce_Info, &THlavni::Akce_InfoExecute},
        {ui->Akce_VypisSloupce, &THlavni::Akce_VypisSloupceExecute},
        {ui->Akce_VypisRadku, &THlavni::Akce_VypisRadkuExecute},
        {ui->Akce_VypisMemo, &THlavni::Akce_VypisMemoExecute},
        {ui->Akce_Tisk, &THlavni::Akce_TiskExecute},
    };
    // Each entry pairs an action with a member-function pointer; the lambda calls it inside
    // bezpecne. Adding the action to the window makes its shortcut work even when it is reached
    // only through a menu.
    for (const auto &a : akce) {
        auto handler = a.second;
        connect(a.first, &QAction::triggered, this,
                [this, handler] { bezpecne([&] { (this->*handler)(); }); });
        // Shortcuts work wherever the focus is in the window.
        a.first->setShortcutContext(Qt::WindowShortcut);
        addAction(a.first);
    }
    connect(ui->Tl_VzorySQL, &QToolButton::clicked, this, [this] { bezpecne([&] { Tl_VzorySQLClick(); }); });
    connect(ui->Tl_Vypis, &QToolButton::clicked, this, [this] { bezpecne([&] { Tl_VypisClick(); }); });
}

// Catches every exception type and shows currentErrorMessage(). An exception caught by an inner
// bezpecne never reaches an outer one.
void THlavni::bezpecne(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        ZobrazitChybu(currentErrorMessage());
    }
}

void THlavni::ZobrazitChybu(const QString &message)
{
    ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Chyba"), message, QString(), this);
}

// Only the first four SQL tabs hold editors; any other index gives nullptr, which callers check.
SqlEditor *THlavni::aktivniEditor() const
{
    switch (ui->PageControlSQL->currentIndex()) {
    case 0:
        return ui->SynEdit1;
    case 1:
        return ui->SynEdit2;
    case 2:
        return ui->SynEdit3;
    case 3:
        return ui->SynEdit4;
    default:
        return nullptr;
    }
}

void THlavni::vyprazdnitEditory()
{
    for (SqlEditor *e :
         {ui->SynEdit1, ui->SynEdit2, ui->SynEdit3, ui->SynEdit4, ui->SynEdit_log, ui->SynEdit_tab})
        e->clearLines();
}

// Caption and data come from VzorySQL, with data as the zero-based template index. The icon cycles
// through ten standard pixmaps from SP_FileIcon: item 12 gets SP_FileIcon + 1.
void THlavni::NastavitVzorySQL()
{
    for (int k = 1; k <= VzorySQL::kPocet; ++k) {
        auto *item = m_PMenu_SQL->findChild<QAction *>(QStringLiteral("MI%1").arg(k));
        item->setText(VzorySQL::popisek(k - 1));
        item->setData(k - 1);
        item->setIcon(
            m_PMenu_SQL->style()->standardIcon(QStyle::StandardPixmap(QStyle::SP_FileIcon + (k - 1) % 10)));
    }
}

void THlavni::NastavitStavOvladani()
{
    // While a statement runs, nothing that would touch the connection or the result is offered.
    const bool bezi = prikazBezi();
    const bool zastavuje = bezi && m_session->isStopping();
    const bool connected = m_IBConnection1.isOpen() && !bezi;
    const bool open = m_SQLQuery1->isActive() && !bezi;
    // Without an open result both are zero, so every navigation action below is disabled.
    const int recNo = open ? m_SQLQuery1->recNo() : 0;
    const int count = open ? m_SQLQuery1->recordCount() : 0;

    const bool disconnected = !m_IBConnection1.isOpen() && !bezi;
    ui->Akce_NovaDatabaze->setEnabled(disconnected);
    ui->Akce_PripojitDatabazi->setEnabled(disconnected);
    ui->HMenu_Historie->setEnabled(disconnected);
    ui->HMenu_Historie->menuAction()->setEnabled(disconnected);
    for (QAction *a : {ui->Akce_VypisTabulek, ui->Akce_SpustitSQL, ui->Akce_Import})
        a->setEnabled(connected);
    // Disconnecting stays possible while a statement runs: it asks to stop it first.
    ui->Akce_OdpojitDatabazi->setEnabled(m_IBConnection1.isOpen());
    // A stop is asked once; the engine then stops and undoes the work.
    m_Akce_Zastavit->setEnabled(bezi && !zastavuje);
    // Scripts are written before a database is open and while a statement runs; the templates
    // insert text too. Only the table list needs the connection.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->SynEdit1, ui->SynEdit2, ui->SynEdit3, ui->SynEdit4,
                                                       ui->Tl_VzorySQL})
        w->setEnabled(true);
    ui->CB_Tabulky->setEnabled(m_IBConnection1.isOpen());
    // Example: record 1 of 5 disables back and enables forward; record 5 of 5 does the reverse; a
    // single record disables both.
    const bool back = open && recNo > 1;
    ui->Akce_NaZacatek->setEnabled(back);
    ui->Akce_Vzad->setEnabled(back);
    const bool forward = open && recNo < count && count > 0;
    ui->Akce_Vpred->setEnabled(forward);
    ui->Akce_NaKonec->setEnabled(forward);
    for (QAction *a : {ui->Akce_SirkaPoliPodleZahlavi, ui->Akce_SirkaPoliMin, ui->Akce_Export, ui->Akce_Tisk,
                       ui->Akce_Info, ui->Akce_VypisSloupce, ui->Akce_VypisRadku, ui->Akce_VypisMemo})
        a->setEnabled(open);
    ui->Tl_Vypis->setEnabled(open);
    // The query's signals are connected before these helpers are created, so they may still be
    // null on an early call.
    if (m_skripty)
        m_skripty->updateState(m_IBConnection1.isOpen(), bezi);
    if (m_transakce)
        m_transakce->updateState(m_IBConnection1.isOpen(), bezi);
    if (m_metadata)
        m_metadata->followConnection();
    if (m_admin)
        m_admin->followConnection();
}

// The combo is rebuilt only when the sorted names differ from what it already lists, which leaves
// the user's choice alone on an unchanged refresh.
void THlavni::obnovitSeznamTabulek(const DatabaseMetadata &metadata)
{
    if (!m_IBConnection1.isOpen())
        return;
    // The relations as the connection listed them: tables and views, in the engine's order of names.
    QStringList tabulky;
    for (const RelationDef &r : metadata.relations)
        tabulky << r.name;
    std::sort(tabulky.begin(), tabulky.end());
    QStringList dosud;
    for (int i = 0; i < ui->CB_Tabulky->count(); ++i)
        dosud << ui->CB_Tabulky->itemText(i);
    if (tabulky == dosud)
        return;
    // The chosen table stays chosen while it exists.
    const QString zvolena = ui->CB_Tabulky->currentText();
    ui->CB_Tabulky->clear();
    ui->CB_Tabulky->addItems(tabulky);
    // Case-sensitive because quoted names can differ only in case. If the old table is gone, the
    // first name is chosen, or none when the list is empty.
    const int i = ui->CB_Tabulky->findText(zvolena, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ui->CB_Tabulky->setCurrentIndex(i >= 0 ? i : (tabulky.isEmpty() ? -1 : 0));
}

void THlavni::DataSource1DataChange()
{
    // A negative record number (no current record) shows as 0, for example "0 z 0".
    int k = m_SQLQuery1->recNo();
    if (k < 0)
        k = 0;
    ui->La_Pocitadlo->setText(QStringLiteral("%1 z %2").arg(k).arg(m_SQLQuery1->recordCount()));
    NastavitStavOvladani();
}

// A running statement, pending grid edits and the open transaction are settled in that order; any
// refusal keeps the current database open. A failed open shows the engine's message and leaves the
// window disconnected.
void THlavni::OtevritDatabazi(const QString &file)
{
    if (m_IBConnection1.isOpen()) {
        if (!zastavitPredUkoncenim() || !m_gridEditing->settlePending() || !m_transakce->endBeforeLeaving())
            return;
        m_IBConnection1.close();
        m_transakce->databaseClosed();
    }
    m_IBConnection1.setDatabaseName(file);
    m_IBConnection1.setUserName(m_ucet.user);
    m_IBConnection1.setPassword(m_ucet.password);
    m_IBConnection1.resetLoginOptions();
    try {
        m_IBConnection1.open();
    } catch (const DatabaseError &e) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Chyba připojení k databázi.\r\n") + errorMessage(e), this);
        NastavitStavOvladani();
        return;
    }
    dokoncitPripojeni(file);
}

// Each step after the attachment still runs when an earlier one fails; the errors are collected
// and shown only at the end, after the window is in its connected state.
void THlavni::dokoncitPripojeni(const QString &file)
{
    ui->La_Soubor->setText(file);

    // A failure after the attachment is reported, but the connection steps all finish.
    QStringList chyby;
    QStringList tabulky;
    try {
        tabulky = tableNames(m_IBConnection1);
    } catch (const DatabaseError &e) {
        chyby << errorMessage(e);
    }
    ui->SynEdit_log->appendLine(casovaZnacka() + QStringLiteral(" Připojeno k databázi - ") + file);
    ui->SynEdit_log->appendLine(QString());
    ui->SynEdit_log->appendLine(QString());
    // The table text is built only when the names were read; otherwise it would describe no
    // tables.
    if (chyby.isEmpty()) {
        try {
            const QStringList lines = TextTabulek(m_IBConnection1, file, tabulky);
            for (const QString &line : lines)
                ui->SynEdit_tab->appendLine(line);
        } catch (const DatabaseError &e) {
            chyby << errorMessage(e);
        }
    }
    // The catalogue was read in the connection's transaction: nothing is kept open behind the window.
    try {
        // If the commit fails the transaction is rolled back quietly, so no transaction stays open
        // after connecting.
        m_IBConnection1.transaction().commit();
    } catch (const DatabaseError &e) {
        m_IBConnection1.transaction().rollbackQuietly();
        chyby << e.message();
    }
    m_transakce->databaseOpened(file);
    ui->CB_Tabulky->clear();
    ui->CB_Tabulky->addItems(tabulky);
    try {
        // The menu is rebuilt and the file saved only when PridatDoHistorie reports a change, and
        // saving is skipped while settings are memory-only.
        if (PridatDoHistorie(file, m_SeznamHistorie, kPosledni)) {
            ObnovitMenuHistorie(ui->HMenu_Historie, m_SeznamHistorie, kPosledni);
            if (!m_nastaveniJenVPameti)
                UlozitHistorii(souborNastaveni(), m_SeznamHistorie, kPosledni);
        }
    } catch (const std::exception &e) {
        chyby << QString::fromUtf8(e.what());
    }
    if (ui->CB_Tabulky->count() > 0)
        ui->CB_Tabulky->setCurrentIndex(0);
    NastavitStavOvladani();
    ui->PageControlSQL->setCurrentIndex(0);
    ui->PageControlTAB->setCurrentIndex(0);
    ui->SynEdit1->setFocus();
    for (const QString &chyba : chyby)
        ZobrazitChybu(chyba);
}

// A server address is attached by m_servery; anything else is opened as a local file. Errors
// become an error box.
void THlavni::OtevritZPrikazoveRadky(const QString &file)
{
    bezpecne([&] {
        if (!m_servery->openAddress(file))
            OtevritDatabazi(file);
    });
}

// The filter holds description|pattern pairs, and filterIndex 1 selects the first pair.
void THlavni::Akce_PripojitDatabaziExecute()
{
    Prompts::FileDialog d;
    d.title = QStringLiteral("Vyberte soubor databáze");
    d.directory = m_SlozkaProgramu;
    d.filter =
        QStringLiteral("Soubor databáze Firebird (*.fdb)|*.fdb|Soubor databáze Firebird (*.FDB)|*.FDB");
    d.filterIndex = 1;
    d.mustExist = true;
    const Prompts::FileChoice choice = m_prompts.openFile(this, d);
    if (choice.accepted)
        OtevritDatabazi(choice.fileName);
}

// Slot n is stored at index n - 1. Data outside the list is ignored. A server address is tried
// before the file check, so it is never reported as a missing file.
void THlavni::Menu_Hist1Click(QAction *item)
{
    const int n = item->data().toInt();
    if (n < 1 || n > m_SeznamHistorie.size())
        return;
    const QString file = m_SeznamHistorie.at(n - 1);
    if (m_servery->openAddress(file))
        return;
    if (QFileInfo::exists(file))
        OtevritDatabazi(file);
    else
        ZobrazitInformaciPodrobne(m_prompts, QStringLiteral(" "), QStringLiteral("Upozornění"),
                                  QStringLiteral("Soubor \"") + file +
                                      QStringLiteral("\" neexistuje nebo je poškozený."),
                                  QString(), this);
}

// The same three guards as for opening, then the script files are closed; any refusal keeps the
// database connected. The editors and the table combo are then emptied.
void THlavni::Akce_OdpojitDatabaziExecute()
{
    if (!zastavitPredUkoncenim() || !m_gridEditing->settlePending() || !m_transakce->endBeforeLeaving() ||
        !m_skripty->closeFiles())
        return;
    if (m_IBConnection1.isOpen())
        m_IBConnection1.close();
    m_transakce->databaseClosed();
    ui->La_Soubor->clear();
    vyprazdnitEditory();
    ui->CB_Tabulky->clear();
    ui->PageControlSQL->setCurrentIndex(0);
    ui->PageControlTAB->setCurrentIndex(0);
    NastavitStavOvladani();
}

void THlavni::Akce_NovaDatabazeExecute()
{
    Prompts::FileDialog d;
    d.filter = QStringLiteral("Velurion|*.fdb");
    d.fileName = QStringLiteral("nova_databaze");
    d.defaultSuffix = QStringLiteral("fdb");
    d.filterIndex = 1;
    d.overwritePrompt = true;
    const Prompts::FileChoice choice = m_prompts.saveFile(this, d);
    if (!choice.accepted || choice.fileName.isEmpty())
        return;
    // A name typed without a suffix gets ".fdb": "test" becomes "test.fdb".
    QString file = choice.fileName;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".fdb");

    // Linux lets a file be deleted under the program that has it open: only a file nobody holds goes.
    if (QFileInfo::exists(file) &&
        (databaseFileState(file, m_ucet.user, m_ucet.password) == DatabaseFileState::InUse ||
         !QFile::remove(file))) {
        ZobrazitZpravu(m_prompts,
                       QStringLiteral("Soubor \"") + QFileInfo(file).fileName() +
                           QStringLiteral("\" existuje. Nový soubor databáze nelze založit.\r\n\r\n"
                                          "Zvolte jiný název nebo stávající soubor odstraňte."),
                       this);
        return;
    }
    if (m_IBConnection1.isOpen())
        m_IBConnection1.close();
    m_IBConnection1.setDatabaseName(file);
    m_IBConnection1.setUserName(m_ucet.user);
    m_IBConnection1.setPassword(m_ucet.password);
    m_IBConnection1.resetLoginOptions();
    try {
        m_IBConnection1.createDatabase();
        m_IBConnection1.open();
        m_IBConnection1.transaction().commit();
    } catch (const DatabaseError &e) {
        ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Pozor"),
                         QStringLiteral("Soubor databaze se nepodarilo zalozit.\r\n") + errorMessage(e),
                         QString(), this);
    }
    // The connection is closed whether creation succeeded or not; whether the file now exists
    // decides between the open question and the failure notice.
    if (m_IBConnection1.isOpen())
        m_IBConnection1.close();
    if (QFileInfo::exists(file)) {
        if (PolozitOtazku(m_prompts, Mnemonics::plain(ui->Akce_NovaDatabaze->text()),
                          QStringLiteral("Soubor databáze byl vytvořen"),
                          QStringLiteral("Chcete soubor otevřít?"), QString(), this) == Prompts::Yes)
            OtevritDatabazi(file);
    } else {
        ZobrazitInformaci(m_prompts, QStringLiteral("Chyba"),
                          QStringLiteral("Soubor databáze se nepodařilo vytvořit."), this);
    }
}

// The history file is written before the menu is rebuilt from the arranged list.
void THlavni::Akce_UsporadatHistoriiExecute()
{
    if (SpustitUsporadaniHistorie(m_prompts, this, m_SeznamHistorie)) {
        if (!m_nastaveniJenVPameti)
            UlozitHistorii(souborNastaveni(), m_SeznamHistorie, kPosledni);
        ObnovitMenuHistorie(ui->HMenu_Historie, m_SeznamHistorie, kPosledni);
    }
}

void THlavni::Akce_VypisTabulekExecute()
{
    ZobrazitText(m_prompts, this, QStringLiteral("Výpis tabulek"), ui->CB_Tabulky->currentText(), false);
}

void THlavni::Akce_SpustitSQLExecute()
{
    // Input that arrives while a statement runs never starts another.
    if (prikazBezi())
        return;
    QString sql;
    SqlText::Position od;
    if (SqlEditor *editor = aktivniEditor()) {
        // A selection runs alone, and its start is passed on with it; without one the whole editor
        // text runs and od stays default.
        sql = editor->selectedTextCrLf();
        if (!sql.isEmpty())
            od = editorPosition(editor, editor->SendScintilla(SqlEditor::SCI_GETSELECTIONSTART));
        else
            sql = editor->textCrLf();
    }
    if (refuseTextEndingEarly(m_prompts, this, sql, od))
        return;
    // Text made only of blanks or control characters is refused before any parameter is asked for.
    if (trimControlChars(sql).isEmpty()) {
        ZobrazitZpravu(m_prompts, QStringLiteral("Není zadán SQL dotaz."), this);
        return;
    }
    // An empty optional means the parameter dialog was cancelled, and nothing runs.
    const std::optional<ParameterValues> parametry = askStatementParameters(m_prompts, this, *m_session, sql);
    if (!parametry)
        return;
    // The session can still find nothing to run in the text, which gets the same message.
    if (m_session->runStatement(sql, *parametry) == StatementSession::Start::Empty)
        ZobrazitZpravu(m_prompts, QStringLiteral("Není zadán SQL dotaz."), this);
}

// Runs on the session's started signal. Progress is shown at once, then refreshed every 200 ms by
// the timer.
void THlavni::behZahajen()
{
    nastavitKurzorBehu(true);
    // Esc stops the run from every part of the window while it runs.
    qApp->installEventFilter(this);
    obnovitPrubeh();
    m_casovacPrubehu->start();
    NastavitStavOvladani();
}

// Runs on finished. Only a failed single statement that was not stopped gets a box here; scripts
// and stopped runs report through the log.
void THlavni::prikazDokoncen(const StatementSession::Result &vysledek)
{
    qApp->removeEventFilter(this);
    m_casovacPrubehu->stop();
    m_La_Prubeh->clear();
    nastavitKurzorBehu(false);
    // The window shows itself idle before any box is shown.
    NastavitStavOvladani();
    if (!vysledek.script && !vysledek.ok && !vysledek.stopped)
        ZobrazitVarovani(m_prompts, QStringLiteral(" "), QStringLiteral("Chyba"),
                         QStringLiteral("Chyba: ") + vysledek.error, QString(), this);
}

// Only plain Esc is claimed. Esc with modifiers, keys while idle, and widgets in other top-level
// windows pass through unchanged.
bool THlavni::eventFilter(QObject *watched, QEvent *event)
{
    // Widgets that keep Esc for themselves (the editors) claim it before the window's shortcut
    // sees it; while a statement runs, the stop comes first. Not in dialogs over the window.
    if (event->type() == QEvent::ShortcutOverride && prikazBezi() && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            return true; // not accepted: the shortcut of "Zastavit" takes the key
    }
    return QMainWindow::eventFilter(watched, event);
}

void THlavni::vytvoritOvladaniBehu()
{
    // The session runs statements on the window's connection and puts their results into the
    // grid's query.
    m_session = std::make_unique<StatementSession>(m_IBConnection1, *m_SQLQuery1);
    connect(m_session.get(), &StatementSession::started, this, [this] { bezpecne([&] { behZahajen(); }); });
    // Each new result starts with the grid's default column widths.
    connect(m_session.get(), &StatementSession::resultStarted, this,
            [this] { ui->DBGrid1->SirkaPoliVychozi(); });
    connect(m_session.get(), &StatementSession::logLines, this, [this](const QStringList &radky) {
        for (const QString &radek : radky)
            ui->SynEdit_log->appendLine(radek);
    });
    // A record written from the grid ran beside the window without the run's own signals.
    connect(m_session.get(), &StatementSession::recordsWritten, this,
            [this] { bezpecne([&] { NastavitStavOvladani(); }); });
    connect(m_session.get(), &StatementSession::stopping, this, [this] {
        // Heard at once; undoing a large change may take the engine a while.
        m_La_Prubeh->setText(QStringLiteral("Zastavuji… vracím změny"));
        NastavitStavOvladani();
    });
    connect(
        m_session.get(), &StatementSession::finished, this,
        [this](const StatementSession::Result &vysledek) { bezpecne([&] { prikazDokoncen(vysledek); }); });

    m_Akce_Zastavit = new QAction(QStringLiteral("Zastavit"), this);
    m_Akce_Zastavit->setObjectName(QStringLiteral("Akce_Zastavit"));
    m_Akce_Zastavit->setToolTip(QStringLiteral("Zastavit běžící příkaz (Esc)"));
    m_Akce_Zastavit->setStatusTip(QStringLiteral("Zastavit běžící příkaz"));
    m_Akce_Zastavit->setShortcut(QKeySequence(Qt::Key_Escape));
    m_Akce_Zastavit->setShortcutContext(Qt::WindowShortcut);
    m_Akce_Zastavit->setIcon(
        QIcon::fromTheme(QStringLiteral("process-stop"), style()->standardIcon(QStyle::SP_BrowserStop)));
    m_Akce_Zastavit->setEnabled(false);
    // The action starts disabled; NastavitStavOvladani enables it only while a statement runs and
    // no stop has been asked for yet.
    connect(m_Akce_Zastavit, &QAction::triggered, this,
            [this] { bezpecne([&] { Akce_ZastavitExecute(); }); });
    addAction(m_Akce_Zastavit);
    // Placed in the tools menu just before the table listing.
    ui->HMenu_Nastroje->insertAction(ui->Akce_VypisTabulek, m_Akce_Zastavit);

    m_Tl_Zastavit = new QToolButton(ui->Panel1);
    m_Tl_Zastavit->setObjectName(QStringLiteral("Tl_Zastavit"));
    m_Tl_Zastavit->setDefaultAction(m_Akce_Zastavit);
    m_Tl_Zastavit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_Tl_Zastavit->setAutoRaise(true);
    m_Tl_Zastavit->setAccessibleName(QStringLiteral("Zastavit"));
    // The stop button sits right after the run button; TransactionActions also receives it.
    ui->layoutPanel1->insertWidget(ui->layoutPanel1->indexOf(ui->Tl_SpustitSQL) + 1, m_Tl_Zastavit);

    m_Akce_PlanAStatistiky = new QAction(QStringLiteral("Plán a statistiky v logu"), this);
    m_Akce_PlanAStatistiky->setObjectName(QStringLiteral("Akce_PlanAStatistiky"));
    m_Akce_PlanAStatistiky->setToolTip(
        QStringLiteral("Za každým příkazem zapsat do logu jeho plán, počet záznamů a čtení stránek"));
    m_Akce_PlanAStatistiky->setCheckable(true);
    m_Akce_PlanAStatistiky->setChecked(true);
    // Each toggle switches measuring in the session at once and writes the option unless settings
    // are memory-only.
    connect(m_Akce_PlanAStatistiky, &QAction::toggled, this, [this](bool zapnuto) {
        m_session->setMeasure(zapnuto);
        if (!m_nastaveniJenVPameti)
            bezpecne([&] { Settings(m_SlozkaProgramu).setOption(kVolbaPlanu, zapnuto); });
    });
    ui->HMenu_Nastroje->addSeparator();
    ui->HMenu_Nastroje->addAction(m_Akce_PlanAStatistiky);

    m_Akce_ZachovatEditory = new QAction(QStringLiteral("Zachovat text záložek SQL"), this);
    m_Akce_ZachovatEditory->setObjectName(QStringLiteral("Akce_ZachovatEditory"));
    m_Akce_ZachovatEditory->setToolTip(
        QStringLiteral("Při ukončení uložit text všech záložek SQL a při dalším spuštění jej obnovit"));
    m_Akce_ZachovatEditory->setStatusTip(m_Akce_ZachovatEditory->toolTip());
    m_Akce_ZachovatEditory->setCheckable(true);
    m_Akce_ZachovatEditory->setChecked(true);
    connect(m_Akce_ZachovatEditory, &QAction::toggled, this, [this](bool zapnuto) {
        if (!m_nastaveniJenVPameti)
            bezpecne([&] { Settings(m_SlozkaProgramu).setOption(kVolbaEditoru, zapnuto); });
    });
    ui->HMenu_Nastroje->addAction(m_Akce_ZachovatEditory);

    // The counter always has room for seven-digit numbers, with a gap of two blanks on either side
    // so that they never touch the buttons beside it, at any scale.
    const QFontMetrics metriky = ui->La_Pocitadlo->fontMetrics();
    const int mezera = metriky.horizontalAdvance(QStringLiteral("  "));
    ui->La_Pocitadlo->setContentsMargins(mezera, 0, mezera, 0);
    // Example: if the sample text measures 110 px and two blanks 6 px, the width is 110 + 12 + 12
    // = 134; 89 applies only to narrower fonts. Equal minimum and maximum keep the label from
    // resizing as the numbers change.
    const int sirka = metriky.horizontalAdvance(QStringLiteral("9999999 z 9999999")) + 2 * mezera + 12;
    ui->La_Pocitadlo->setMinimumWidth(qMax(89, sirka));
    ui->La_Pocitadlo->setMaximumWidth(qMax(89, sirka));

    m_La_Prubeh = new QLabel(ui->Panel3);
    m_La_Prubeh->setObjectName(QStringLiteral("La_Prubeh"));
    m_La_Prubeh->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_La_Prubeh->setAccessibleName(QStringLiteral("Průběh příkazu"));
    // The changing text ("Příkaz běží 2,4 s…") is what a screen reader must read, beside the name.
    AccessibleLabel::install(m_La_Prubeh);
    ui->layoutPanel3->addWidget(m_La_Prubeh);
    m_casovacPrubehu = new QTimer(this);
    m_casovacPrubehu->setInterval(200);
    // Each tick rewrites the label, e.g. "Příkaz běží 2,4 s, načteno záznamů: 150", with the
    // decimal sign taken from the locale.
    connect(m_casovacPrubehu, &QTimer::timeout, this, &THlavni::obnovitPrubeh);
}

void THlavni::obnovitPrubeh()
{
    // While stopping, the label keeps the stopping text set by the session's stopping handler.
    if (m_session->isStopping())
        return;
    const double sekundy = double(m_session->elapsedMs()) / 1000.0;
    m_La_Prubeh->setText(QStringLiteral("Příkaz běží %1 s, načteno záznamů: %2")
                             .arg(QLocale().toString(sekundy, 'f', 1))
                             .arg(m_session->rowsSoFar()));
}

void THlavni::nastavitKurzorBehu(bool bezi)
{
    // The wait cursor only where the result will appear; the rest of the window stays usable.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->SynEdit1, ui->SynEdit2, ui->SynEdit3, ui->SynEdit4,
                                                       ui->DBGrid1}) {
        // The wait cursor applies only to the editors and the grid and is removed again when the
        // run finishes.
        if (bezi)
            w->setCursor(Qt::WaitCursor);
        else
            w->unsetCursor();
    }
}

bool THlavni::prikazBezi() const
{
    // m_session is null until vytvoritOvladaniBehu runs, so this reports no run then.
    return m_session && m_session->isRunning();
}

void THlavni::pockatNaPrikaz()
{
    // Also waits for a metadata load in progress, so neither is still working when the caller goes
    // on.
    m_session->waitForFinished();
    if (m_metadata)
        m_metadata->waitForLoaded();
}

void THlavni::Akce_ZastavitExecute()
{
    m_session->stop();
}

// Returns true at once when nothing runs. Otherwise it asks; on Yes it stops and waits until the
// run has finished, so the caller continues with no statement running.
bool THlavni::zastavitPredUkoncenim()
{
    if (!prikazBezi())
        return true;
    if (PolozitOtazku(m_prompts, QStringLiteral(" "), QStringLiteral("Pozor"),
                      QStringLiteral("Příkaz stále běží. Zastavit jej?"), QString(), this) != Prompts::Yes)
        return false;
    m_session->stop();
    m_session->waitForFinished();
    return true;
}

void THlavni::Akce_NaZacatekExecute()
{
    m_SQLQuery1->first();
}

void THlavni::Akce_VzadExecute()
{
    m_SQLQuery1->prior();
}

// Moving past the last record sets eof; last() then brings the cursor back to the final record.
void THlavni::Akce_VpredExecute()
{
    m_SQLQuery1->next();
    if (m_SQLQuery1->eof())
        m_SQLQuery1->last();
}

void THlavni::Akce_NaKonecExecute()
{
    m_SQLQuery1->last();
}

void THlavni::Akce_NapovedaOnLineExecute()
{
    m_prompts.openUrl(QUrl(QString::fromLatin1(kDomovskaStranka)));
}

void THlavni::Akce_DokumExecute()
{
    m_prompts.openUrl(QUrl(QString::fromLatin1(kDokumentaceFirebird)));
}

void THlavni::Akce_DomuExecute()
{
    m_prompts.openUrl(QUrl(QString::fromLatin1(kDomovskaStranka)));
}

void THlavni::Akce_OProgramuExecute()
{
    ZobrazitOProgramu(m_prompts, this, QStringLiteral("Velurion"), VerzeProgramu(),
                      QStringLiteral("freeware"));
}

void THlavni::Akce_SirkaPoliMinExecute()
{
    ui->DBGrid1->SirkaPoliVychozi();
}

void THlavni::Akce_SirkaPoliPodleZahlaviExecute()
{
    ui->DBGrid1->SirkaPoliPodleZahlavi();
}

// The grid's current row order is passed, so the export follows what the grid shows.
void THlavni::Akce_ExportExecute()
{
    if (!m_SQLQuery1->isActive()) {
        ZobrazitInformaci(m_prompts, Mnemonics::plain(ui->Akce_Export->text()),
                          QStringLiteral("Není otevřený dataset..."), this);
        return;
    }
    ExportovatDataset(m_prompts, this, *m_SQLQuery1, ui->CB_Tabulky->currentText(),
                      ui->DBGrid1->datasetModel()->rowOrder());
}

// The import chooses its target among the table names currently in the combo.
void THlavni::Akce_ImportExecute()
{
    QStringList tabulky;
    for (int i = 0; i < ui->CB_Tabulky->count(); ++i)
        tabulky << ui->CB_Tabulky->itemText(i);
    // Writing the records commits the transaction, one the user kept open included.
    SpustitImport(m_IBConnection1, *m_SQLQuery1, tabulky, m_prompts, this);
    NastavitStavOvladani();
}

void THlavni::Akce_InfoExecute()
{
    VypisInfo(m_prompts, this, m_SQLQuery1);
}

void THlavni::Akce_VypisSloupceExecute()
{
    VypisSloupce(m_prompts, this, m_SQLQuery1, ui->DBGrid1->selectedColumn());
}

void THlavni::Akce_VypisRadkuExecute()
{
    VypisRadku(m_prompts, this, m_SQLQuery1);
}

void THlavni::Akce_VypisMemoExecute()
{
    VypisMemo(m_prompts, this, m_SQLQuery1, ui->DBGrid1->selectedColumn());
}

void THlavni::Akce_TiskExecute()
{
    Tisk(m_prompts, this, m_SQLQuery1, m_SlozkaProgramu, ui->DBGrid1->datasetModel()->rowOrder());
}

// The stored index selects the template; the caption without its access-key marks and the chosen
// table fill it in. With no active editor nothing is inserted.
void THlavni::MI1Click(QAction *item)
{
    const QString text = VzorySQL::TextVzoru(item->data().toInt(), Mnemonics::plain(item->text()),
                                             ui->CB_Tabulky->currentText());
    if (SqlEditor *editor = aktivniEditor())
        editor->insertAtCaret(text);
}

void THlavni::Tl_VzorySQLClick()
{
    // The popup opens at the button's lower-left corner, just below it.
    m_PMenu_SQL->popup(ui->Tl_VzorySQL->mapToGlobal(QPoint(0, ui->Tl_VzorySQL->height())));
}

void THlavni::Tl_VypisClick()
{
    m_PMenu_Vypis->popup(ui->Tl_Vypis->mapToGlobal(QPoint(0, ui->Tl_Vypis->height())));
}

// A failed commit is reported, but the connection is still closed.
void THlavni::FormClose()
{
    m_SQLQuery1->close();
    try {
        m_IBConnection1.transaction().commit();
    } catch (const DatabaseError &e) {
        ZobrazitChybu(errorMessage(e));
    }
    m_IBConnection1.close();
}

// A missing file means nothing to restore. A file that cannot be read is moved aside, so the text
// written at the end does not replace it.
void THlavni::obnovitEditory()
{
    const EditorTabsFile soubor(EditorTabsFile::defaultPath(m_SlozkaProgramu));
    if (!soubor.exists())
        return;
    QStringList chyby;
    try {
        chyby = m_skripty->files().restore(soubor.read());
    } catch (const Error &e) {
        // Empty tabs, and the damaged file kept aside rather than written over at the end.
        const QString stranou = soubor.moveAside();
        chyby << e.message() + (stranou.isEmpty() ? QString()
                                                  : QStringLiteral("\r\nSoubor je uschován jako \"%1\".")
                                                        .arg(QDir::toNativeSeparators(stranou)));
    }
    if (!chyby.isEmpty())
        ZobrazitChybu(chyby.join(QStringLiteral("\r\n")));
}

// Writes the tabs' state when keeping is on, or removes the file otherwise. On failure the user
// decides: Yes lets the window close without the kept text.
bool THlavni::zachovatEditory()
{
    const EditorTabsFile soubor(EditorTabsFile::defaultPath(m_SlozkaProgramu));
    try {
        if (m_Akce_ZachovatEditory->isChecked())
            soubor.write(m_skripty->files().state());
        else
            soubor.remove();
        return true;
    } catch (const Error &e) {
        return PolozitOtazku(m_prompts, QStringLiteral(" "), QStringLiteral("Pozor"),
                             e.message() + QStringLiteral("\r\nText záložek SQL se při příštím spuštění "
                                                          "neobnoví. Přesto ukončit?"),
                             QString(), this) == Prompts::Yes;
    }
}

// Closes only when every check agrees; FormClose then runs inside bezpecne, so an error there is
// shown and the window still closes.
void THlavni::closeEvent(QCloseEvent *event)
{
    // Kept text needs no question; without keeping, the text of untitled tabs is asked about too.
    // The questions show their tabs; the tab the user left is the one kept.
    const int zalozka = ui->PageControlSQL->currentIndex();
    // The && chain stops at the first refusal, so later questions are not asked.
    const bool lzeZavrit = zastavitPredUkoncenim() && m_gridEditing->settlePending() &&
                           m_transakce->endBeforeLeaving() &&
                           m_skripty->saveBeforeClosing(!m_Akce_ZachovatEditory->isChecked());
    // The questions may switch tabs to show their text; the user's tab is put back.
    ui->PageControlSQL->setCurrentIndex(zalozka);
    if (!lzeZavrit || !m_admin->mayClose() || !zachovatEditory()) {
        event->ignore();
        return;
    }
    bezpecne([&] { FormClose(); });
    event->accept();
}

void THlavni::Akce_KonecProgramuExecute()
{
    // close() goes through closeEvent, so quitting from the menu runs all the same checks.
    close();
}
