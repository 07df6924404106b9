#include "export/ExportSQL.h"

#include "database/ControlsSuspension.h"
#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportPomocne.h"
#include "export/ZapisovacExportu.h"

using namespace ExportPomocne;

namespace {

bool jeCiselny(FieldType type)
{
    return type == FieldType::ftSmallint || type == FieldType::ftInteger || type == FieldType::ftWord ||
           type == FieldType::ftLargeint || type == FieldType::ftFloat || type == FieldType::ftCurrency ||
           type == FieldType::ftBCD;
}

class ZapisovacSQLImpl : public ZapisovacExportu
{
public:
    ZapisovacSQLImpl(Vystup &vystup, const RegionalSettings &rs, const QString &tabulka)
        : ZapisovacExportu(vystup), m_rs(rs), m_tabulka(utf8(tabulka))
    {
    }

    void zacatek(const QVector<FieldDef> &pole) override
    {
        m_out += "BEGIN TRANSACTION;\r\n\r\n-- Table: tabulka\r\nINSERT INTO ";
        m_out += m_tabulka;
        m_out += " (";
        for (int c = 0; c < pole.size(); ++c) {
            if (c > 0)
                m_out += ", ";
            m_out += utf8(pole[c].name);
        }
        m_out += ") VALUES \r\n";
    }

    void radky(const ColumnTable &tabulka, int od, int po) override
    {
        const int cols = tabulka.columnCount();
        for (int r = od; r < po; ++r) {
            // The row before ends only now: the last one ends the statement.
            m_out += m_radku++ == 0 ? "(" : "),\r\n(";
            for (int c = 0; c < cols; ++c) {
                if (c > 0)
                    m_out += ", ";
                const FieldType type = tabulka.def(c).type;
                if (type == FieldType::ftAutoInc) {
                    m_out += "null";
                    continue;
                }
                if (jeCiselny(type)) {
                    pridatCiselnyLiteral(tabulka, r, c);
                    continue;
                }
                if (tabulka.column(c).isNull(r)) {
                    m_out += "null";
                    continue;
                }
                m_out += '\'';
                const size_t p = m_out.size();
                FieldText::append(m_out, tabulka, r, c, m_rs);
                oriznoutOd(m_out, p);
                const size_t i = m_out.find('\'', p);
                if (i != std::string::npos) {
                    m_pomocny.assign(m_out, i, std::string::npos);
                    m_out.resize(i);
                    for (const char ch : m_pomocny) {
                        if (ch == '\'')
                            m_out += '\'';
                        m_out += ch;
                    }
                }
                m_out += '\'';
            }
            odeslatPlny();
        }
    }

    void konec() override
    {
        if (m_radku > 0)
            m_out += ");\r\n";
        m_out += "\r\nCOMMIT TRANSACTION;\r\n";
        odeslat();
    }

private:
    // The field text without blanks and with a decimal point; null when nothing is left.
    void pridatCiselnyLiteral(const ColumnTable &tabulka, int r, int c)
    {
        const size_t p = m_out.size();
        FieldText::append(m_out, tabulka, r, c, m_rs);
        oriznoutOd(m_out, p);
        size_t w = p;
        for (size_t i = p; i < m_out.size(); ++i) {
            const char ch = m_out[i];
            if (ch == ',')
                m_out[w++] = '.';
            else if (ch != ' ')
                m_out[w++] = ch;
        }
        m_out.resize(w);
        if (w == p)
            m_out += "null";
    }

    const RegionalSettings m_rs;
    const std::string m_tabulka;
    long long m_radku = 0;
};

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

std::unique_ptr<ZapisovacExportu> ZapisovacSQL(Vystup &vystup, const RegionalSettings &rs,
                                               const QString &tabulka)
{
    return std::make_unique<ZapisovacSQLImpl>(vystup, rs, tabulka);
}

QByteArray VytvoritSQL(Dataset &dataset, const QString &file)
{
    PametovyVystup vystup;
    ZapsatDataset(dataset, *ZapisovacSQL(vystup, dataset.settings(), NazevTabulkySQL(file)));
    return std::move(vystup.data);
}

void UlozitSQL(Dataset &dataset, const QString &file)
{
    SouborovyVystup vystup(file);
    ZapsatDataset(dataset, *ZapisovacSQL(vystup, dataset.settings(), NazevTabulkySQL(file)));
    vystup.commit();
}
