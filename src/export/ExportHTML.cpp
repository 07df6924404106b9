#include "export/ExportHTML.h"

#include "database/ControlsSuspension.h"
#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportPomocne.h"
#include "export/ZapisovacExportu.h"

using namespace ExportPomocne;

namespace {

const char kStyl[] = "<style type=\"text/css\">\r\n"
                     "body {\r\n"
                     "  font-family:  Arial, sans-serif;\r\n"
                     "  font-size: 10pt;\r\n"
                     "  font-style: normal;\r\n"
                     "  padding: 10px;\r\n"
                     "  margin: 0;\r\n"
                     "}\r\n"
                     "h1 {\r\n"
                     "  text-align: left;\r\n"
                     "  font-weight: normal;\r\n"
                     "  font-size: 18pt;\r\n"
                     "  color: rgb(40,80,160);\r\n"
                     "}\r\n"
                     "h2 {\r\n"
                     "  font-size: 11pt;\r\n"
                     "  color: rgb(40,80,160);\r\n"
                     "}\r\n"
                     "caption {\r\n"
                     "  text-align: left;\r\n"
                     "  font-size: 10pt;\r\n"
                     "  font-weight: bold;\r\n"
                     "  color: rgb(40,80,160);\r\n"
                     "  margin-bottom: 6px;\r\n"
                     "}\r\n"
                     "p {\r\n"
                     "  font-size: 10pt;\r\n"
                     "  color: rgb(40, 40, 40);\r\n"
                     "}\r\n"
                     "table, th, td {\r\n"
                     "  border: 1px solid rgb(210, 210, 225);\r\n"
                     "  border-collapse: collapse;\r\n"
                     "}\r\n"
                     "table {\r\n"
                     "  margin-top: 15px;\r\n"
                     "  margin-bottom: 10px;\r\n"
                     "}\r\n"
                     "th {\r\n"
                     "  background: rgb(170, 170, 180);\r\n"
                     "  color: rgb(245, 245, 245)\r\n"
                     "}\r\n"
                     "td {\r\n"
                     "  vertical-align: top;\r\n"
                     "  color: rgb(40, 40, 40);\r\n"
                     "}\r\n"
                     "th, td {\r\n"
                     "  padding: 3px 5px;\r\n"
                     "}\r\n"
                     "  th.doprava, td.doprava {\r\n"
                     "  text-align: right;\r\n"
                     "}\r\n"
                     "@media print {\r\n"
                     "  @page {\r\n"
                     "    margin: 7mm 7mm 10mm 7mm;\r\n"
                     "  }\r\n"
                     "  table thead th {\r\n"
                     "    background: #ffffff !important;\r\n"
                     "    font-weight: normal !important;\r\n"
                     "    color: #000000 !important;\r\n"
                     "  }\r\n"
                     "  table, th, td {\r\n"
                     "    border: 1px solid #000000 !important;\r\n"
                     "  }\r\n"
                     "  thead {\r\n"
                     "    display: table-header-group;\r\n"
                     "  }\r\n"
                     "  body {\r\n"
                     "    background: #ffffff !important;\r\n"
                     "  }\r\n"
                     "  .no-print {\r\n"
                     "    display: none !important;\r\n"
                     "  }\r\n"
                     "}\r\n"
                     "</style>\r\n";

bool doprava(FieldType type)
{
    return type == FieldType::ftInteger || type == FieldType::ftAutoInc || type == FieldType::ftFloat ||
           type == FieldType::ftCurrency || type == FieldType::ftBCD;
}

const Znaky kEntity("&<>\"'");

class ZapisovacHTMLImpl : public ZapisovacExportu
{
public:
    ZapisovacHTMLImpl(Vystup &vystup, const RegionalSettings &rs, const QString &titul, bool hlavicka,
                      const QDateTime &cas)
        : ZapisovacExportu(vystup), m_rs(rs), m_titul(utf8(TextHTML(titul))), m_hlavicka(hlavicka), m_cas(cas)
    {
    }

    void zacatek(const QVector<FieldDef> &pole) override
    {
        m_out += kBom;
        m_out += "<!DOCTYPE HTML>\r\n<html lang=\"cs-CZ\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>";
        m_out += m_titul;
        m_out += "</title>\r\n";
        m_out += kStyl;
        m_out += "</head>\r\n<body>\r\n<h1>";
        m_out += m_titul;
        m_out += "</h1>\r\n<table>\r\n<caption>";
        m_out += m_titul;
        m_out += "</caption>\r\n<thead>\r\n  <tr>\r\n";
        if (m_hlavicka) {
            for (const FieldDef &def : pole) {
                m_out += "    <th>";
                PridatTextHTML(m_out, utf8(def.name));
                m_out += "</th>\r\n";
            }
        }
        m_out += "  </tr>\r\n</thead>\r\n  <tbody>\r\n";
    }

    void radky(const ColumnTable &tabulka, int od, int po) override
    {
        const int cols = tabulka.columnCount();
        for (int r = od; r < po; ++r) {
            m_out += "  <tr>\r\n";
            for (int c = 0; c < cols; ++c) {
                const size_t bunka = m_out.size();
                m_out += doprava(tabulka.def(c).type) ? "    <td class=\"doprava\">" : "    <td>";
                const size_t p = m_out.size();
                FieldText::append(m_out, tabulka, r, c, m_rs);
                if (m_out.size() == p) {
                    m_out.resize(bunka);
                    m_out += "    <td>&nbsp;</td>\r\n";
                    continue;
                }
                const size_t i = kEntity.najit(m_out, p);
                if (i != std::string::npos) {
                    m_pomocny.assign(m_out, i, std::string::npos);
                    m_out.resize(i);
                    PridatTextHTML(m_out, m_pomocny);
                }
                m_out += "</td>\r\n";
            }
            m_out += "  </tr>\r\n";
            ++m_radku;
            odeslatPlny();
        }
    }

    void konec() override
    {
        m_out += "  </tbody>\r\n</table>\r\n<p><b>Celkem záznamů:</b> ";
        FieldText::appendInt(m_out, m_radku);
        m_out += "</p>\r\n<p>";
        m_out += utf8(RazitkoHTML(m_cas.isValid() ? m_cas : QDateTime::currentDateTime(), m_rs));
        m_out += "</p>\r\n</body>\r\n</html>";
        odeslat();
    }

private:
    const RegionalSettings m_rs;
    const std::string m_titul;
    const bool m_hlavicka;
    const QDateTime m_cas;
    long long m_radku = 0;
};

} // namespace

void PridatTextHTML(std::string &out, std::string_view text)
{
    pridatSEntitami(out, text, true);
}

QString TextHTML(const QString &text)
{
    std::string out;
    PridatTextHTML(out, utf8(text));
    return QString::fromStdString(out);
}

QString RazitkoHTML(const QDateTime &cas, const RegionalSettings &rs)
{
    const QDate d = cas.date();
    const QTime t = cas.time();
    const std::string sep = utf8(QString(rs.timeSeparator()));
    std::string out;
    pridatCislo(out, d.day(), 1);
    out += ". ";
    pridatCislo(out, d.month(), 1);
    out += ". ";
    pridatCislo(out, d.year(), 4);
    out += ' ';
    pridatCislo(out, t.hour(), 2);
    out += sep;
    pridatCislo(out, t.minute(), 2);
    out += sep;
    pridatCislo(out, t.second(), 2);
    return QString::fromStdString(out);
}

std::unique_ptr<ZapisovacExportu> ZapisovacHTML(Vystup &vystup, const RegionalSettings &rs,
                                                const QString &titul, bool hlavicka, const QDateTime &cas)
{
    return std::make_unique<ZapisovacHTMLImpl>(vystup, rs, titul, hlavicka, cas);
}

QByteArray VytvoritHTML(Dataset &dataset, const QString &titul, bool hlavicka, const QDateTime &cas)
{
    PametovyVystup vystup;
    ZapsatDataset(dataset, *ZapisovacHTML(vystup, dataset.settings(), titul, hlavicka, cas));
    return std::move(vystup.data);
}

void UlozitHTML(Dataset &dataset, const QString &file, const QString &titul, bool hlavicka,
                const QDateTime &cas)
{
    SouborovyVystup vystup(file);
    ZapsatDataset(dataset, *ZapisovacHTML(vystup, dataset.settings(), titul, hlavicka, cas));
    vystup.commit();
}
