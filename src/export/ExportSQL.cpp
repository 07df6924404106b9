#include "ExportSQL.h"

#include "ControlsSuspension.h"
#include "Dataset.h"
#include "ExportPomocne.h"
#include "FieldText.h"

using namespace ExportPomocne;

namespace {

bool jeCiselny(FieldType type)
{
    return type == FieldType::ftSmallint || type == FieldType::ftInteger || type == FieldType::ftWord ||
           type == FieldType::ftLargeint || type == FieldType::ftFloat || type == FieldType::ftCurrency ||
           type == FieldType::ftBCD;
}

std::string sestavit(Dataset &dataset, const QString &file)
{
    ControlsSuspension suspension(dataset);
    const ColumnTable &table = dataset.table();
    const RegionalSettings &rs = dataset.settings();
    const int cols = dataset.fieldCount();
    const int rows = dataset.recordCount();

    std::string out = "BEGIN TRANSACTION;\r\n\r\n-- Table: tabulka\r\nINSERT INTO ";
    out += utf8(NazevTabulkySQL(file));
    out += " (";
    for (int c = 0; c < cols; ++c) {
        if (c > 0)
            out += ", ";
        out += utf8(dataset.field(c).name);
    }
    out += ") VALUES \r\n";
    std::string text;
    const size_t zacatek = out.size();
    for (int r = 0; r < rows; ++r) {
        if (r == kVzorek)
            rezervovat(out, zacatek, r, rows);
        out += '(';
        for (int c = 0; c < cols; ++c) {
            if (c > 0)
                out += ", ";
            text.clear();
            FieldText::append(text, table, r, c, rs);
            PridatHodnotuSQL(out, text, table.def(c).type, table.column(c).isNull(r));
        }
        out += r + 1 < rows ? "),\r\n" : ");\r\n";
    }
    out += "\r\nCOMMIT TRANSACTION;\r\n";
    dataset.last();
    return out;
}

} // namespace

QString NazevTabulkySQL(const QString &file)
{
    const int slash = int(qMax(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))));
    QString name = file.mid(slash + 1);
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot >= 0)
        name.truncate(dot);
    for (QChar &c : name) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char(','))
            c = QLatin1Char('_');
    }
    return name;
}

void PridatHodnotuSQL(std::string &out, std::string_view text, FieldType type, bool isNull)
{
    if (type == FieldType::ftAutoInc) {
        out += "null";
        return;
    }
    const std::string_view v = oriznout(text);
    if (jeCiselny(type)) {
        const size_t start = out.size();
        for (const char ch : v) {
            if (ch == ',')
                out += '.';
            else if (ch != ' ')
                out += ch;
        }
        if (out.size() == start)
            out += "null";
        return;
    }
    if (isNull) {
        out += "null";
        return;
    }
    out += '\'';
    size_t start = 0;
    for (size_t i = v.find('\''); i != std::string_view::npos; i = v.find('\'', i + 1)) {
        out.append(v.data() + start, i + 1 - start);
        out += '\'';
        start = i + 1;
    }
    out.append(v.data() + start, v.size() - start);
    out += '\'';
}

QString HodnotaSQL(const QString &text, FieldType type, bool isNull)
{
    std::string out;
    PridatHodnotuSQL(out, utf8(text), type, isNull);
    return QString::fromStdString(out);
}

QByteArray VytvoritSQL(Dataset &dataset, const QString &file)
{
    return naBajty(sestavit(dataset, file));
}

void UlozitSQL(Dataset &dataset, const QString &file)
{
    ZapsatSoubor(file, sestavit(dataset, file));
}
