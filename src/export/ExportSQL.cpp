#include "export/ExportSQL.h"

#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"

using namespace WriterSupport;

namespace {

bool isNumeric(FieldType type)
{
    return type == FieldType::ftSmallint || type == FieldType::ftInteger || type == FieldType::ftWord ||
           type == FieldType::ftLargeint || type == FieldType::ftFloat || type == FieldType::ftCurrency ||
           type == FieldType::ftBCD;
}

void appendDoubledApostrophes(std::string &out, std::string_view text)
{
    size_t start = 0;
    for (size_t i = text.find('\''); i != std::string_view::npos; i = text.find('\'', i + 1)) {
        out.append(text.data() + start, i + 1 - start);
        out += '\'';
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}

class SqlWriter : public ExportWriter
{
public:
    SqlWriter(Sink &sink, const RegionalSettings &rs, const QString &table)
        : ExportWriter(sink, rs), m_table(utf8(table))
    {
    }

    void begin(const QVector<FieldDef> &fields) override
    {
        m_out += "BEGIN TRANSACTION;\r\n\r\n-- Table: tabulka\r\nINSERT INTO ";
        m_out += m_table;
        m_out += " (";
        for (int c = 0; c < fields.size(); ++c) {
            if (c > 0)
                m_out += ", ";
            m_out += utf8(fields[c].name);
        }
        m_out += ") VALUES \r\n";
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        const int cols = table.columnCount();
        for (int r = from; r < to; ++r) {
            // The row before ends only now: the last one ends the statement.
            m_out += m_rows++ == 0 ? "(" : "),\r\n(";
            for (int c = 0; c < cols; ++c) {
                if (c > 0)
                    m_out += ", ";
                const FieldType type = table.def(c).type;
                if (type == FieldType::ftAutoInc) {
                    m_out += "null";
                    continue;
                }
                if (isNumeric(type)) {
                    appendNumericLiteral(table, r, c);
                    continue;
                }
                if (table.column(c).isNull(r)) {
                    m_out += "null";
                    continue;
                }
                m_out += '\'';
                const size_t p = m_out.size();
                FieldText::append(m_out, table, r, c, m_rs);
                trimFrom(m_out, p);
                const size_t i = m_out.find('\'', p);
                if (i != std::string::npos)
                    rewriteFrom(i, appendDoubledApostrophes);
                m_out += '\'';
            }
            flushIfFull();
        }
    }

    void finish() override
    {
        if (m_rows > 0)
            m_out += ");\r\n";
        m_out += "\r\nCOMMIT TRANSACTION;\r\n";
        flush();
    }

private:
    // The field text without blanks and with a decimal point; null when nothing is left.
    void appendNumericLiteral(const ColumnTable &table, int r, int c)
    {
        const size_t p = m_out.size();
        FieldText::append(m_out, table, r, c, m_rs);
        trimFrom(m_out, p);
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

    const std::string m_table;
    long long m_rows = 0;
};

} // namespace

std::unique_ptr<ExportWriter> createSqlWriter(Sink &sink, const RegionalSettings &rs, const QString &table)
{
    return std::make_unique<SqlWriter>(sink, rs, table);
}

QString sqlTableName(const QString &file)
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

void appendSqlValue(std::string &out, std::string_view text, FieldType type, bool isNull)
{
    if (type == FieldType::ftAutoInc) {
        out += "null";
        return;
    }
    const std::string_view v = trimmed(text);
    if (isNumeric(type)) {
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
    appendDoubledApostrophes(out, v);
    out += '\'';
}

QString HodnotaSQL(const QString &text, FieldType type, bool isNull)
{
    std::string out;
    appendSqlValue(out, utf8(text), type, isNull);
    return QString::fromStdString(out);
}

QByteArray VytvoritSQL(Dataset &dataset, const QString &file)
{
    return writeDatasetToMemory(
        dataset, [&](Sink &sink) { return createSqlWriter(sink, dataset.settings(), sqlTableName(file)); });
}

void UlozitSQL(Dataset &dataset, const QString &file)
{
    writeDatasetToFile(dataset, file, [&](Sink &sink) {
        return createSqlWriter(sink, dataset.settings(), sqlTableName(file));
    });
}
