#include "export/ExportCSV.h"

#include "database/ControlsSuspension.h"
#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportPomocne.h"
#include "export/ZapisovacExportu.h"

using namespace ExportPomocne;

namespace {

class ZapisovacCSVImpl : public ZapisovacExportu
{
public:
    ZapisovacCSVImpl(Vystup &vystup, const RegionalSettings &rs, bool hlavicka, QChar oddelovac)
        : ZapisovacExportu(vystup), m_rs(rs), m_hlavicka(hlavicka), m_sep(utf8(QString(oddelovac))),
          m_uvozovky(m_sep.size() == 1 ? "\"\r\n" + m_sep : std::string("\"\r\n"))
    {
    }

    void zacatek(const QVector<FieldDef> &pole) override
    {
        m_out += kBom;
        if (!m_hlavicka)
            return;
        for (int c = 0; c < pole.size(); ++c) {
            if (c > 0)
                m_out += m_sep;
            PridatHodnotuCSV(m_out, utf8(pole[c].name), m_sep);
        }
        m_out += "\r\n";
    }

    void radky(const ColumnTable &tabulka, int od, int po) override
    {
        const int cols = tabulka.columnCount();
        const bool dlouhySep = m_sep.size() > 1;
        for (int r = od; r < po; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (c > 0)
                    m_out += m_sep;
                const size_t p = m_out.size();
                FieldText::append(m_out, tabulka, r, c, m_rs);
                if (m_uvozovky.najit(m_out, p) != std::string::npos ||
                    (dlouhySep && m_out.find(m_sep, p) != std::string::npos)) {
                    m_pomocny.assign(m_out, p, std::string::npos);
                    m_out.resize(p);
                    PridatHodnotuCSV(m_out, m_pomocny, m_sep);
                }
            }
            m_out += "\r\n";
            odeslatPlny();
        }
    }

    void konec() override { odeslat(); }

private:
    const RegionalSettings m_rs;
    const bool m_hlavicka;
    const std::string m_sep;
    const Znaky m_uvozovky; // what puts a value in quotation marks; a longer delimiter is looked for apart
};

} // namespace

void PridatHodnotuCSV(std::string &out, std::string_view text, const std::string &oddelovac)
{
    const bool uvozovky = text.find_first_of("\"\r\n") != std::string_view::npos ||
                          (!oddelovac.empty() && text.find(oddelovac) != std::string_view::npos);
    if (!uvozovky) {
        out.append(text.data(), text.size());
        return;
    }
    out += '"';
    for (const char ch : text) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

QString HodnotaCSV(const QString &text, QChar oddelovac)
{
    std::string out;
    PridatHodnotuCSV(out, utf8(text), utf8(QString(oddelovac)));
    return QString::fromStdString(out);
}

std::unique_ptr<ZapisovacExportu> ZapisovacCSV(Vystup &vystup, const RegionalSettings &rs, bool hlavicka,
                                               QChar oddelovac)
{
    return std::make_unique<ZapisovacCSVImpl>(vystup, rs, hlavicka, oddelovac);
}

QByteArray VytvoritCSV(Dataset &dataset, bool hlavicka, QChar oddelovac)
{
    PametovyVystup vystup;
    ZapsatDataset(dataset, *ZapisovacCSV(vystup, dataset.settings(), hlavicka, oddelovac));
    return std::move(vystup.data);
}

void UlozitCSV(Dataset &dataset, const QString &file, bool hlavicka, QChar oddelovac)
{
    SouborovyVystup vystup(file);
    ZapsatDataset(dataset, *ZapisovacCSV(vystup, dataset.settings(), hlavicka, oddelovac));
    vystup.commit();
}
