#include "ExportXML.h"

#include "ControlsSuspension.h"
#include "Dataset.h"
#include "ExportPomocne.h"
#include "FieldText.h"
#include "XmlNazvy.h"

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

std::string sestavit(Dataset &dataset)
{
    ControlsSuspension suspension(dataset);
    const ColumnTable &table = dataset.table();
    const RegionalSettings &rs = dataset.settings();
    const std::string casSep = utf8(QString(rs.timeSeparator()));
    const int cols = dataset.fieldCount();
    const int rows = dataset.recordCount();
    std::vector<std::string> nazvy;
    for (int c = 0; c < cols; ++c)
        nazvy.push_back(utf8(ZakodovatNazevXML(dataset.field(c).name)));

    std::string out(kBom);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>";
    std::string hodnota;
    const size_t zacatek = out.size();
    for (int r = 0; r < rows; ++r) {
        if (r == kVzorek)
            rezervovat(out, zacatek, r, rows);
        out += "\r\n  <zaznam>";
        for (int c = 0; c < cols; ++c) {
            hodnota.clear();
            const ColumnTable::Column &column = table.column(c);
            if (!column.isNull(r)) {
                switch (table.def(c).type) {
                case FieldType::ftDate:
                    pridatDatumISO(hodnota, std::int32_t(column.intAt(r)));
                    break;
                case FieldType::ftTime:
                    pridatCasISO(hodnota, std::int32_t(column.intAt(r)), casSep);
                    break;
                case FieldType::ftDateTime:
                    pridatDatumCasISO(hodnota, column.intAt(r), casSep);
                    break;
                default:
                    FieldText::append(hodnota, table, r, c, rs);
                    break;
                }
            }
            out += "\r\n    ";
            pridatPrvek(out, nazvy[size_t(c)], hodnota);
        }
        out += "\r\n  </zaznam>";
    }
    out += "\r\n</data>";
    dataset.last();
    return out;
}

} // namespace

void PridatTextXML(std::string &out, std::string_view text)
{
    // The runs between characters that need an entity are copied in one piece.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char *entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        out.append(text.data() + start, i - start);
        out += entity;
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}

QString PrvekXML(const QString &nazev, const QString &hodnota)
{
    std::string out;
    pridatPrvek(out, utf8(ZakodovatNazevXML(nazev)), utf8(hodnota));
    return QString::fromStdString(out);
}

QByteArray VytvoritXML(Dataset &dataset)
{
    return naBajty(sestavit(dataset));
}

void UlozitXML(Dataset &dataset, const QString &file)
{
    ZapsatSoubor(file, sestavit(dataset));
}
