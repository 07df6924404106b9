#include "export/ExportHTML.h"

#include "database/DigitText.h"
#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"

using namespace WriterSupport;

namespace {

const char kStyle[] = "<style type=\"text/css\">\r\n"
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

bool alignsRight(FieldType type)
{
    return type == FieldType::ftInteger || type == FieldType::ftAutoInc || type == FieldType::ftFloat ||
           type == FieldType::ftCurrency || type == FieldType::ftBCD;
}

const ByteSet kEntityBytes("&<>\"'");

class HtmlWriter : public ExportWriter
{
public:
    HtmlWriter(Sink &sink, const RegionalSettings &rs, const QString &title, bool header,
               const QDateTime &stamp)
        : ExportWriter(sink, rs), m_title(utf8(htmlText(title))), m_header(header), m_stamp(stamp)
    {
    }

    void begin(const QVector<FieldDef> &fields) override
    {
        m_out += kBom;
        m_out += "<!DOCTYPE HTML>\r\n<html lang=\"cs-CZ\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>";
        m_out += m_title;
        m_out += "</title>\r\n";
        m_out += kStyle;
        m_out += "</head>\r\n<body>\r\n<h1>";
        m_out += m_title;
        m_out += "</h1>\r\n<table>\r\n<caption>";
        m_out += m_title;
        m_out += "</caption>\r\n<thead>\r\n  <tr>\r\n";
        if (m_header) {
            for (const FieldDef &def : fields) {
                m_out += "    <th>";
                appendHtmlText(m_out, utf8(def.name));
                m_out += "</th>\r\n";
            }
        }
        m_out += "  </tr>\r\n</thead>\r\n  <tbody>\r\n";
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        const int cols = table.columnCount();
        for (int r = from; r < to; ++r) {
            m_out += "  <tr>\r\n";
            for (int c = 0; c < cols; ++c) {
                const size_t cell = m_out.size();
                m_out += alignsRight(table.def(c).type) ? "    <td class=\"doprava\">" : "    <td>";
                const size_t p = m_out.size();
                if (!table.column(c).isNull(r)) {
                    appendExportText(m_out, table, r, c, m_rs);
                    if (holdsText(table, c))
                        checkText(std::string_view(m_out).substr(p), true, m_rows + 1, table.def(c).name,
                                  m_format, table.column(c).knownUtf8());
                }
                if (m_out.size() == p) {
                    m_out.resize(cell);
                    m_out += "    <td>&nbsp;</td>\r\n";
                    continue;
                }
                const size_t i = kEntityBytes.find(m_out, p);
                if (i != std::string::npos)
                    rewriteFrom(i, appendHtmlText);
                m_out += "</td>\r\n";
            }
            m_out += "  </tr>\r\n";
            ++m_rows;
            flushIfFull();
        }
    }

    void finish() override
    {
        m_out += "  </tbody>\r\n</table>\r\n<p><b>Celkem záznamů:</b> ";
        FieldText::appendInt(m_out, m_rows);
        m_out += "</p>\r\n<p>";
        m_out += utf8(htmlStamp(m_stamp.isValid() ? m_stamp : QDateTime::currentDateTime(), m_rs));
        m_out += "</p>\r\n</body>\r\n</html>";
        flush();
    }

private:
    const QString m_format = QStringLiteral("HTML");
    const std::string m_title;
    const bool m_header;
    const QDateTime m_stamp;
    long long m_rows = 0;
};

} // namespace

std::unique_ptr<ExportWriter> createHtmlWriter(Sink &sink, const RegionalSettings &rs, const QString &title,
                                               bool header, const QDateTime &stamp)
{
    return std::make_unique<HtmlWriter>(sink, rs, title, header, stamp);
}

void appendHtmlText(std::string &out, std::string_view text)
{
    appendWithEntities(out, text, Apostrophe);
}

QString htmlText(const QString &text)
{
    std::string out;
    appendHtmlText(out, utf8(text));
    return QString::fromStdString(out);
}

QString htmlStamp(const QDateTime &stamp, const RegionalSettings &rs)
{
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    const std::string sep = utf8(QString(rs.timeSeparator()));
    std::string out;
    appendPadded(out, d.day(), 1);
    out += ". ";
    appendPadded(out, d.month(), 1);
    out += ". ";
    appendPadded(out, d.year(), 4);
    out += ' ';
    appendPadded(out, t.hour(), 2);
    out += sep;
    appendPadded(out, t.minute(), 2);
    out += sep;
    appendPadded(out, t.second(), 2);
    return QString::fromStdString(out);
}

QByteArray VytvoritHTML(Dataset &dataset, const QString &title, bool header, const QDateTime &stamp)
{
    return writeDatasetToMemory(dataset, [&](Sink &sink) {
        return createHtmlWriter(sink, dataset.settings(), title, header, stamp);
    });
}

void UlozitHTML(Dataset &dataset, const QString &file, const QString &title, bool header,
                const QDateTime &stamp)
{
    writeDatasetToFile(dataset, file, [&](Sink &sink) {
        return createHtmlWriter(sink, dataset.settings(), title, header, stamp);
    });
}
