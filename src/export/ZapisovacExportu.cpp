/*
 * Holds the byte sinks of the text exports and the shared base of the format writers. A writer
 * formats into its own buffer and hands it through odeslat to a Vystup. SouborovyVystup gathers
 * small pieces and writes to a QSaveFile that replaces the target only on commit(), while
 * PametovyVystup keeps everything in a QByteArray. VytvoritZapisovac picks the writer by export
 * type, and ZapsatDataset drives one through zacatek, radky and konec in that order.
 */
#include "export/ZapisovacExportu.h"

#include "database/ControlsSuspension.h"
#include "database/Error.h"
#include "database/Dataset.h"
#include "export/ExportCSV.h"
#include "export/ExportHTML.h"
#include "export/ExportJSON.h"
#include "export/ExportSQL.h"
#include "export/ExportXML.h"

Vystup::~Vystup() = default;

SouborovyVystup::SouborovyVystup(const QString &file) : m_file(file), m_out(file)
{
    if (!m_out.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Soubor \"%1\" nelze vytvořit: %2").arg(file, m_out.errorString()),
                        file);
}

// QSaveFile removes its temporary when destroyed uncommitted.
SouborovyVystup::~SouborovyVystup() = default;

void SouborovyVystup::zapsat(const char *data, size_t size)
{
    // A block-sized write with nothing pending skips the copy into m_buffer; when bytes are
    // pending it is appended behind them instead, so output order stays as written.
    if (m_buffer.empty() && size >= ZapisovacExportu::kBlok) {
        if (m_out.write(data, qint64(size)) != qint64(size)) {
            const QString why = m_out.errorString();
            // cancelWriting makes the later commit() fail, so a file cut off midway never replaces
            // the target.
            m_out.cancelWriting();
            throw FileError(QStringLiteral("Do souboru \"%1\" nelze zapisovat: %2").arg(m_file, why), m_file);
        }
        return;
    }
    m_buffer.append(data, size);
    if (m_buffer.size() >= ZapisovacExportu::kBlok)
        vyprazdnit();
}

void SouborovyVystup::vyprazdnit()
{
    const qint64 size = qint64(m_buffer.size());
    if (size > 0 && m_out.write(m_buffer.data(), size) != size) {
        const QString why = m_out.errorString();
        m_out.cancelWriting();
        throw FileError(QStringLiteral("Do souboru \"%1\" nelze zapisovat: %2").arg(m_file, why), m_file);
    }
    m_buffer.clear();
}

void SouborovyVystup::commit()
{
    // Pending bytes must reach the temporary file before commit() renames it over the target.
    vyprazdnit();
    if (!m_out.commit())
        throw FileError(QStringLiteral("Soubor \"%1\" nelze uložit: %2").arg(m_file, m_out.errorString()),
                        m_file);
}

void PametovyVystup::zapsat(const char *data, size_t size)
{
    this->data.append(data, qsizetype(size));
}

ZapisovacExportu::ZapisovacExportu(Vystup &vystup) : m_vystup(vystup)
{
    // Room for one block plus a quarter, since the buffer is handed over only after it has reached
    // kBlok, usually with part of the last value past that mark.
    m_out.reserve(kBlok + kBlok / 4);
}

ZapisovacExportu::~ZapisovacExportu() = default;

void ZapisovacExportu::odeslat()
{
    // An empty buffer is not passed on, so the output never receives a zero-length write from
    // here.
    if (m_out.empty())
        return;
    m_vystup.zapsat(m_out.data(), m_out.size());
    m_out.clear();
}

std::unique_ptr<ZapisovacExportu> VytvoritZapisovac(int typ, Vystup &vystup, const QString &souborProNazev,
                                                    const RegionalSettings &rs,
                                                    const MoznostiExportu &moznosti)
{
    switch (typ) {
    case TypXML:
        return ZapisovacXML(vystup, rs);
    case TypJSON:
        return ZapisovacJSON(vystup, rs);
    case TypSQL:
        return ZapisovacSQL(vystup, rs, NazevTabulkySQL(souborProNazev));
    case TypCSV:
        return ZapisovacCSV(vystup, rs, moznosti.hlavicka, moznosti.oddelovac);
    case TypHTML:
        return ZapisovacHTML(vystup, rs, moznosti.titul, moznosti.hlavicka, moznosti.cas);
    default:
        throw Error(QStringLiteral("Neznámý typ exportu %1.").arg(typ));
    }
}

void ZapsatDataset(Dataset &dataset, ZapisovacExportu &zapisovac)
{
    ControlsSuspension suspension(dataset);
    zapisovac.zacatek(dataset.fieldDefs());
    zapisovac.radky(dataset.table(), 0, dataset.recordCount());
    zapisovac.konec();
    // Moves to the last record after konec(); the controls stay suspended until the function
    // returns and suspension is destroyed.
    dataset.last();
}
