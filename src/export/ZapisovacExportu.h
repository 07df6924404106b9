#pragma once

#include "database/ColumnTable.h"
#include "database/FieldDef.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QSaveFile>
#include <QString>
#include <QVector>
#include <cstddef>
#include <memory>
#include <string>

class Dataset;
class RegionalSettings;

// Receives the bytes of an export, in the order they are written.
class Vystup
{
public:
    virtual ~Vystup();
    virtual void zapsat(const char *data, size_t size) = 0;
};

// Writes into a temporary file beside the target; commit(), called after the writer's konec(),
// syncs it and renames it over the target. Destroyed without commit() (an error on the way), it
// removes the temporary and leaves the old file alone. Every failure throws DatabaseError naming
// the file.
class SouborovyVystup : public Vystup
{
public:
    explicit SouborovyVystup(const QString &file);
    ~SouborovyVystup() override;
    void zapsat(const char *data, size_t size) override;
    void commit();

private:
    void vyprazdnit();

    QString m_file;
    QSaveFile m_out;
    std::string m_buffer; // small writes gather here; big blocks go straight through
};

// Collects the bytes in memory, for the functions that return them and for tests.
class PametovyVystup : public Vystup
{
public:
    void zapsat(const char *data, size_t size) override;
    QByteArray data;
};

// One text export written piece by piece, so records can arrive in chunks as they are fetched.
// Formats into its own buffer and hands it to the output in blocks of about 1 MiB.
class ZapisovacExportu
{
public:
    static constexpr size_t kBlok = size_t(1) << 20;

    explicit ZapisovacExportu(Vystup &vystup);
    virtual ~ZapisovacExportu();
    ZapisovacExportu(const ZapisovacExportu &) = delete;
    ZapisovacExportu &operator=(const ZapisovacExportu &) = delete;

    // Everything before the first record.
    virtual void zacatek(const QVector<FieldDef> &pole) = 0;
    // Records [od, po) of this table, after all records given before; the table may be a new
    // chunk each call, with the columns given to zacatek().
    virtual void radky(const ColumnTable &tabulka, int od, int po) = 0;
    // Everything after the last record; hands the rest of the buffer to the output.
    virtual void konec() = 0;

protected:
    // Hands the buffer over once it has grown past a block.
    void odeslatPlny()
    {
        if (m_out.size() >= kBlok)
            odeslat();
    }
    void odeslat();

    std::string m_out;
    // For the rare value that must be rewritten with escapes.
    std::string m_pomocny;

private:
    Vystup &m_vystup;
};

// The export numbering of the window and the batch tool.
enum TypExportu { TypXML = 1, TypJSON = 2, TypSQL = 3, TypCSV = 4, TypHTML = 5 };

// Options of the formats that have any; the defaults are what the window and the batch tool use.
struct MoznostiExportu
{
    bool hlavicka = true;                      // csv, html: a line of field names
    QChar oddelovac = QLatin1Char('|');        // csv
    QString titul = QStringLiteral("tabulka"); // html
    QDateTime cas;                             // html stamp; invalid: the time konec() runs
};

// The writer of one text format; the SQL table name is derived from souborProNazev. The writer
// keeps its own copy of the settings and options; the output must outlive it.
// Throws DatabaseError for a type that is not a text format.
std::unique_ptr<ZapisovacExportu> VytvoritZapisovac(int typ, Vystup &vystup, const QString &souborProNazev,
                                                    const RegionalSettings &rs,
                                                    const MoznostiExportu &moznosti = {});

// All records of the dataset through the writer, with the controls kept still; leaves the last
// record current.
void ZapsatDataset(Dataset &dataset, ZapisovacExportu &zapisovac);
