#include "ExportCSV.h"

#include "ControlsSuspension.h"
#include "Dataset.h"
#include "ExportPomocne.h"
#include "FieldText.h"

using namespace ExportPomocne;

namespace {

std::string sestavit(Dataset &dataset, bool hlavicka, QChar oddelovac)
{
    ControlsSuspension suspension(dataset);
    const ColumnTable &table = dataset.table();
    const RegionalSettings &rs = dataset.settings();
    const std::string sep = utf8(QString(oddelovac));
    const int cols = dataset.fieldCount();
    const int rows = dataset.recordCount();

    std::string out(kBom);
    if (hlavicka) {
        for (int c = 0; c < cols; ++c) {
            if (c > 0)
                out += sep;
            PridatHodnotuCSV(out, utf8(dataset.field(c).name), sep);
        }
        out += "\r\n";
    }
    std::string text;
    const size_t zacatek = out.size();
    for (int r = 0; r < rows; ++r) {
        if (r == kVzorek)
            rezervovat(out, zacatek, r, rows);
        for (int c = 0; c < cols; ++c) {
            if (c > 0)
                out += sep;
            text.clear();
            FieldText::append(text, table, r, c, rs);
            PridatHodnotuCSV(out, text, sep);
        }
        out += "\r\n";
    }
    dataset.last();
    return out;
}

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

QByteArray VytvoritCSV(Dataset &dataset, bool hlavicka, QChar oddelovac)
{
    return naBajty(sestavit(dataset, hlavicka, oddelovac));
}

void UlozitCSV(Dataset &dataset, const QString &file, bool hlavicka, QChar oddelovac)
{
    ZapsatSoubor(file, sestavit(dataset, hlavicka, oddelovac));
}
