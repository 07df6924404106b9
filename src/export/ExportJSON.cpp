#include "ExportJSON.h"

#include "ControlsSuspension.h"
#include "Dataset.h"
#include "ExportPomocne.h"
#include "FieldText.h"

#include <cmath>
#include <charconv>
#include <vector>

using namespace ExportPomocne;

namespace {

std::string sestavit(Dataset &dataset)
{
    ControlsSuspension suspension(dataset);
    const ColumnTable &table = dataset.table();
    const RegionalSettings &rs = dataset.settings();
    const std::string casSep = utf8(QString(rs.timeSeparator()));
    const int cols = dataset.fieldCount();
    const int rows = dataset.recordCount();
    std::vector<std::string> nazvy;
    for (int c = 0; c < cols; ++c) {
        std::string n;
        PridatRetezecJSON(n, utf8(dataset.field(c).name));
        nazvy.push_back(n + " : ");
    }

    std::string out(kBom);
    out += '[';
    std::string hodnota;
    const size_t zacatek = out.size();
    for (int r = 0; r < rows; ++r) {
        if (r == kVzorek)
            rezervovat(out, zacatek, r, rows);
        out += r == 0 ? "{ " : ", { ";
        for (int c = 0; c < cols; ++c) {
            if (c > 0)
                out += ", ";
            out += nazvy[size_t(c)];
            const ColumnTable::Column &column = table.column(c);
            if (column.isNull(r)) {
                out += "null";
                continue;
            }
            const FieldType type = table.def(c).type;
            if (isIntegerType(type)) {
                FieldText::appendInt(out, column.intAt(r));
            } else if (type == FieldType::ftBoolean) {
                out += column.intAt(r) ? "true" : "false";
            } else if (isFloatType(type)) {
                PridatCisloJSON(out, column.doubleAt(r));
            } else if (isDecimalType(type)) {
                // Through the decimal text, so the double is the one nearest to the exact value.
                hodnota.clear();
                FieldText::appendDecimal(hodnota, column.intAt(r), table.def(c).scale, ".");
                double d = 0;
                std::from_chars(hodnota.data(), hodnota.data() + hodnota.size(), d);
                PridatCisloJSON(out, d);
            } else {
                hodnota.clear();
                switch (type) {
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
                PridatRetezecJSON(out, hodnota);
            }
        }
        out += " }";
    }
    out += ']';
    dataset.last();
    return out;
}

} // namespace

void PridatRetezecJSON(std::string &out, std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '"';
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
            break;
        }
    }
    out.append(text.data() + start, text.size() - start);
    out += '"';
}

QString RetezecJSON(const QString &text)
{
    std::string out;
    PridatRetezecJSON(out, utf8(text));
    return QString::fromStdString(out);
}

void PridatCisloJSON(std::string &out, double value)
{
    if (!std::isfinite(value)) {
        // JSON has no such numbers.
        out += "null";
        return;
    }
    // to_chars, unlike printf, ignores the C locale's decimal point.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 16);
    const std::string_view s(buf, size_t(r.ptr - buf));
    const size_t e = s.find('e');
    out.append(s.data(), e);
    out += 'E';
    out += s[e + 1];
    const std::string_view exponent = s.substr(e + 2);
    out.append(exponent.size() < 3 ? 3 - exponent.size() : 0, '0');
    out.append(exponent.data(), exponent.size());
}

QString CisloJSON(double value)
{
    std::string out;
    PridatCisloJSON(out, value);
    return QString::fromStdString(out);
}

QByteArray VytvoritJSON(Dataset &dataset)
{
    return naBajty(sestavit(dataset));
}

void UlozitJSON(Dataset &dataset, const QString &file)
{
    ZapsatSoubor(file, sestavit(dataset));
}
