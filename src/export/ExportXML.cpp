#include "export/ExportXML.h"

#include "database/ControlsSuspension.h"
#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportPomocne.h"
#include "export/XmlNazvy.h"
#include "export/ZapisovacExportu.h"

#include <vector>

using namespace ExportPomocne;

namespace {

void pridatPrvek(std::string &out, const std::string &nazev, std::string_view hodnota)
{
    const std::string_view t = oriznout(hodnota);
    out += '<';
    out += nazev;
    if (t.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    PridatTextXML(out, t);
    out += "</";
    out += nazev;
    out += '>';
}

const Znaky kEntity("&<>\"");

class ZapisovacXMLImpl : public ZapisovacExportu
{
public:
    ZapisovacXMLImpl(Vystup &vystup, const RegionalSettings &rs)
        : ZapisovacExportu(vystup), m_rs(rs), m_casSep(utf8(QString(rs.timeSeparator())))
    {
    }

    void zacatek(const QVector<FieldDef> &pole) override
    {
        for (const FieldDef &def : pole) {
            const std::string nazev = utf8(ZakodovatNazevXML(def.name));
            m_otevreni.push_back("\r\n    <" + nazev + '>');
            m_zavreni.push_back("</" + nazev + '>');
        }
        m_out += kBom;
        m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>";
    }

    void radky(const ColumnTable &tabulka, int od, int po) override
    {
        const int cols = tabulka.columnCount();
        for (int r = od; r < po; ++r) {
            m_out += "\r\n  <zaznam>";
            for (int c = 0; c < cols; ++c) {
                m_out += m_otevreni[size_t(c)];
                const size_t p = m_out.size();
                const ColumnTable::Column &column = tabulka.column(c);
                if (!column.isNull(r)) {
                    switch (tabulka.def(c).type) {
                    case FieldType::ftDate:
                        pridatDatumISO(m_out, std::int32_t(column.intAt(r)));
                        break;
                    case FieldType::ftTime:
                        pridatCasISO(m_out, std::int32_t(column.intAt(r)), m_casSep);
                        break;
                    case FieldType::ftDateTime:
                        pridatDatumCasISO(m_out, column.intAt(r), m_casSep);
                        break;
                    default:
                        FieldText::append(m_out, tabulka, r, c, m_rs);
                        break;
                    }
                }
                if (!oriznoutOd(m_out, p)) {
                    m_out.back() = '/';
                    m_out += '>';
                    continue;
                }
                const size_t i = kEntity.najit(m_out, p);
                if (i != std::string::npos) {
                    m_pomocny.assign(m_out, i, std::string::npos);
                    m_out.resize(i);
                    PridatTextXML(m_out, m_pomocny);
                }
                m_out += m_zavreni[size_t(c)];
            }
            m_out += "\r\n  </zaznam>";
            odeslatPlny();
        }
    }

    void konec() override
    {
        m_out += "\r\n</data>";
        odeslat();
    }

private:
    const RegionalSettings m_rs;
    const std::string m_casSep;
    std::vector<std::string> m_otevreni; // line break, indent and start tag of each field
    std::vector<std::string> m_zavreni;
};

} // namespace

void PridatTextXML(std::string &out, std::string_view text)
{
    pridatSEntitami(out, text, false);
}

QString PrvekXML(const QString &nazev, const QString &hodnota)
{
    std::string out;
    pridatPrvek(out, utf8(ZakodovatNazevXML(nazev)), utf8(hodnota));
    return QString::fromStdString(out);
}

std::unique_ptr<ZapisovacExportu> ZapisovacXML(Vystup &vystup, const RegionalSettings &rs)
{
    return std::make_unique<ZapisovacXMLImpl>(vystup, rs);
}

QByteArray VytvoritXML(Dataset &dataset)
{
    PametovyVystup vystup;
    ZapsatDataset(dataset, *ZapisovacXML(vystup, dataset.settings()));
    return std::move(vystup.data);
}

void UlozitXML(Dataset &dataset, const QString &file)
{
    SouborovyVystup vystup(file);
    ZapsatDataset(dataset, *ZapisovacXML(vystup, dataset.settings()));
    vystup.commit();
}
