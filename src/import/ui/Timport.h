#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

#include "database/MemoryDataset.h"

class Connection;
class ColumnBackgroundDelegate;
class Prompts;
class Query;
struct TsvLayout;

namespace Ui {
class Timport;
}

// The import window: loads records for a chosen table from a file into an editable in-memory
// table and writes them into the database through the main window's query.
class Timport : public QDialog
{
    Q_OBJECT

public:
    Timport(Connection &conn, Query &dotaz, const QStringList &tabulky, Prompts &prompts,
            QWidget *parent = nullptr);
    ~Timport() override;

    MemoryDataset &MDataset1() { return m_tabulka; }

    void Tl_OtevritSouborClick();
    void Tl_ImportClick();
    void PripravitTabulkuImportu(const QString &tabulka);
    void NastavitSloupceMrizky();

    // FormClose: the loaded records are dropped with the window, after asking when they were
    // loaded or edited and not imported since.
    void done(int result) override;

private:
    void DataSource1DataChange();
    void ZobrazitChybu(const QString &zprava);
    // Which field of the tab-separated file went to which column.
    void ZobrazitRozlozeni(const TsvLayout &rozlozeni);

    std::unique_ptr<Ui::Timport> m_ui;
    Connection &m_spojeni;
    Query &m_dotaz;
    Prompts &m_prompts;
    MemoryDataset m_tabulka;
    ColumnBackgroundDelegate *m_pozadi;
    bool m_neimportovano = false; // records loaded or edited and not imported since
};
