#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

#include "database/Connection.h"
#include "history/Settings.h"
#include "workbench/StatementSession.h"

class AdminTools;
struct DatabaseMetadata;
class MetadataTools;
class Prompts;
class Query;
class ScriptActions;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class ServerConnections;
class SqlEditor;
class TransactionActions;
class GridEditing;

namespace Ui {
class THlavni;
}

// The main window: one connection, one result, four SQL editors, the log and the table listing.
class THlavni : public QMainWindow
{
    Q_OBJECT

public:
    // programFolder: the folder of the settings file and the print report; the executable's by default.
    explicit THlavni(Prompts &prompts, const QString &programFolder = QString(), QWidget *parent = nullptr);
    ~THlavni() override;

    Connection &pripojeni() { return m_IBConnection1; }
    Query &dotaz() { return *m_SQLQuery1; }
    const QStringList &seznamHistorie() const { return m_SeznamHistorie; }
    QString slozkaProgramu() const { return m_SlozkaProgramu; }
    QMenu *menuHistorie() const;
    QMenu *menuVzoru() const { return m_PMenu_SQL; }
    QMenu *menuVypisu() const { return m_PMenu_Vypis; }

    void OtevritDatabazi(const QString &file);
    // Connects at start-up to a file named on the command line, errors reported like any handler's.
    void OtevritZPrikazoveRadky(const QString &file);
    void NastavitStavOvladani();
    // Shows an error that no handler expected; the program goes on.
    void ZobrazitChybu(const QString &message);
    // Whether a statement runs beside the window, and waiting for it to end (its results shown,
    // and the metadata it changed read again).
    bool prikazBezi() const;
    void pockatNaPrikaz();
    StatementSession &session() { return *m_session; }
    TransactionActions &transakce() { return *m_transakce; }

public slots:
    void Akce_KonecProgramuExecute();
    void Akce_NovaDatabazeExecute();
    void Akce_PripojitDatabaziExecute();
    void Akce_UsporadatHistoriiExecute();
    void Akce_OdpojitDatabaziExecute();
    void Akce_VypisTabulekExecute();
    void Akce_SpustitSQLExecute();
    void Akce_NaZacatekExecute();
    void Akce_VzadExecute();
    void Akce_VpredExecute();
    void Akce_NaKonecExecute();
    void Akce_NapovedaOnLineExecute();
    void Akce_DokumExecute();
    void Akce_DomuExecute();
    void Akce_OProgramuExecute();
    void Akce_SirkaPoliMinExecute();
    void Akce_SirkaPoliPodleZahlaviExecute();
    void Akce_ExportExecute();
    void Akce_ImportExecute();
    void Akce_InfoExecute();
    void Akce_VypisSloupceExecute();
    void Akce_VypisRadkuExecute();
    void Akce_VypisMemoExecute();
    void Akce_TiskExecute();
    void Akce_ZastavitExecute();
    void Menu_Hist1Click(QAction *item);
    void MI1Click(QAction *item);
    void Tl_VzorySQLClick();
    void Tl_VypisClick();
    void DataSource1DataChange();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Esc stops a running statement wherever the focus is, the editors included.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void prikazDokoncen(const StatementSession::Result &vysledek);

private:
    void FormCreate();
    void FormClose();
    // The steps after an attachment, for a file and a server alike: file is what the window shows,
    // logs and remembers (a server's "host/port:path").
    void dokoncitPripojeni(const QString &file);
    void NastavitVzorySQL();
    // The table list of the top bar after each reading of the catalogue (a table made or dropped).
    void obnovitSeznamTabulek(const DatabaseMetadata &metadata);
    void propojitAkce();
    void bezpecne(const std::function<void()> &handler);
    SqlEditor *aktivniEditor() const;
    QString souborNastaveni() const;
    void vyprazdnitEditory();
    void vytvoritOvladaniBehu();
    // Asks whether to stop a running statement and stops it; false when the user keeps it running.
    bool zastavitPredUkoncenim();
    void nastavitKurzorBehu(bool bezi);
    void behZahajen();
    // The text of the SQL tabs kept from the last run, and kept for the next one; false when the
    // user keeps the window open after it could not be kept.
    void obnovitEditory();
    bool zachovatEditory();
    void obnovitPrubeh();

    std::unique_ptr<Ui::THlavni> ui;
    Prompts &m_prompts;
    QString m_SlozkaProgramu;
    QStringList m_SeznamHistorie;
    // The settings file could not be read: it is never overwritten, the history lives in memory.
    bool m_nastaveniJenVPameti = false;
    Settings::Account m_ucet{QStringLiteral("SYSDBA"), QStringLiteral("tulipwand")};
    Connection m_IBConnection1;
    Query *m_SQLQuery1 = nullptr;
    ServerConnections *m_servery = nullptr;
    QMenu *m_PMenu_SQL = nullptr;
    QMenu *m_PMenu_Vypis = nullptr;
    // Runs statements beside the window; declared after the connection, so it goes first.
    std::unique_ptr<StatementSession> m_session;
    QAction *m_Akce_Zastavit = nullptr;
    QAction *m_Akce_PlanAStatistiky = nullptr;
    QAction *m_Akce_ZachovatEditory = nullptr;
    QToolButton *m_Tl_Zastavit = nullptr;
    QLabel *m_La_Prubeh = nullptr;
    QTimer *m_casovacPrubehu = nullptr;
    ScriptActions *m_skripty = nullptr;
    TransactionActions *m_transakce = nullptr;
    GridEditing *m_gridEditing = nullptr;
    std::unique_ptr<MetadataTools> m_metadata; // a user of the connection: goes before it
    AdminTools *m_admin = nullptr;             // backup, restore, properties, monitor, users
};
