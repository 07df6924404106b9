#include "export/ExportJSON.h"

#include "database/ControlsSuspension.h"
#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportPomocne.h"
#include "export/ZapisovacExportu.h"

#include <cmath>
#include <charconv>
#include <vector>

using namespace ExportPomocne;

namespace {

void pridatEscapovane(std::string &out, std::string_view text);

// The control characters, the quotation mark and the backslash.
const Znaky kEscapy(std::string_view("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                                     "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\"\\",
                                     34));

class ZapisovacJSONImpl : public ZapisovacExportu
{
public:
    ZapisovacJSONImpl(Vystup &vystup, const RegionalSettings &rs)
        : ZapisovacExportu(vystup), m_rs(rs), m_casSep(utf8(QString(rs.timeSeparator())))
    {
    }

    void zacatek(const QVector<FieldDef> &pole) override
    {
        for (int c = 0; c < pole.size(); ++c) {
            std::string n = c > 0 ? ", " : "";
            PridatRetezecJSON(n, utf8(pole[c].name));
            m_nazvy.push_back(n + " : ");
        }
        m_out += kBom;
        m_out += '[';
    }

    void radky(const ColumnTable &tabulka, int od, int po) override
    {
        const int cols = tabulka.columnCount();
        for (int r = od; r < po; ++r) {
            m_out += m_radku++ == 0 ? "{ " : ", { ";
            for (int c = 0; c < cols; ++c) {
                m_out += m_nazvy[size_t(c)];
                const ColumnTable::Column &column = tabulka.column(c);
                if (column.isNull(r)) {
                    m_out += "null";
                    continue;
                }
                const FieldType type = tabulka.def(c).type;
                if (isIntegerType(type)) {
                    FieldText::appendInt(m_out, column.intAt(r));
                } else if (type == FieldType::ftBoolean) {
                    m_out += column.intAt(r) ? "true" : "false";
                } else if (isFloatType(type)) {
                    PridatCisloJSON(m_out, column.doubleAt(r));
                } else if (isDecimalType(type)) {
                    // Through the decimal text, so the double is the one nearest to the exact value.
                    const size_t p = m_out.size();
                    FieldText::appendDecimal(m_out, column.intAt(r), tabulka.def(c).scale, m_tecka);
                    double d = 0;
                    std::from_chars(m_out.data() + p, m_out.data() + m_out.size(), d);
                    m_out.resize(p);
                    PridatCisloJSON(m_out, d);
                } else {
                    m_out += '"';
                    const size_t p = m_out.size();
                    switch (type) {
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
                    const size_t i = kEscapy.najit(m_out, p);
                    if (i != std::string::npos) {
                        m_pomocny.assign(m_out, i, std::string::npos);
                        m_out.resize(i);
                        pridatEscapovane(m_out, m_pomocny);
                    }
                    m_out += '"';
                }
            }
            m_out += " }";
            odeslatPlny();
        }
    }

    void konec() override
    {
        m_out += ']';
        odeslat();
    }

private:
    const RegionalSettings m_rs;
    const std::string m_casSep;
    const std::string m_tecka = ".";
    std::vector<std::string> m_nazvy; // separator, quoted name and colon of each field
    long long m_radku = 0;
};

} // namespace

namespace {

void pridatEscapovane(std::string &out, std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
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
}

} // namespace

void PridatRetezecJSON(std::string &out, std::string_view text)
{
    out += '"';
    pridatEscapovane(out, text);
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

std::unique_ptr<ZapisovacExportu> ZapisovacJSON(Vystup &vystup, const RegionalSettings &rs)
{
    return std::make_unique<ZapisovacJSONImpl>(vystup, rs);
}

QByteArray VytvoritJSON(Dataset &dataset)
{
    PametovyVystup vystup;
    ZapsatDataset(dataset, *ZapisovacJSON(vystup, dataset.settings()));
    return std::move(vystup.data);
}

void UlozitJSON(Dataset &dataset, const QString &file)
{
    SouborovyVystup vystup(file);
    ZapsatDataset(dataset, *ZapisovacJSON(vystup, dataset.settings()));
    vystup.commit();
}
